#include "app/callctl/board/isdn_commands.h"

#include "app/callctl/gwlnk/sender.h"
#include "app/callctl/hooks.h"

namespace gw::callctl {
namespace {

constexpr uint8_t kMoreDataFollows = 1;

// By line: the fixed TEI is asked for only once.
std::array<bool, core::kMaxLines> g_oL2TeiModeFlag;

}  // namespace

std::array<std::atomic<TeiMode>, core::kMaxLines> g_oL2TeiMode{TeiMode::kNotSet, TeiMode::kNotSet, TeiMode::kNotSet,
                                                               TeiMode::kNotSet};
std::atomic<bool> G_link_est_start;
std::atomic<bool> g_oLedControl;
std::atomic<Port> g_PPPch;

void Cmd_Led_Flash(Bytes body) {
    ByteReader reader{body};
    reader.skip(1);
    const uint8_t flash = reader.u8();
    if (reader.ok()) g_oLedControl = flash != 0;
}

void Cmd_Line_Attributes(Port circuit, IeList ies) {
    ISDB_SetLineAttributes(circuit, ies);
    G_link_est_start = true;

    const uint8_t line = circuit / 2;
    if (circuit % 2 == 0 && g_oL2TeiMode[line] == TeiMode::kFixed && !g_oL2TeiModeFlag[line]) {
        L2_FixedTEIAssignment(line);
        g_oL2TeiModeFlag[line] = true;
    }
}

void Cmd_Bch_Available(Port circuit) {
    ISDB_SendEventToKORP(circuit, ISDB_BchannelIsAvailable(circuit) ? GWS_EVT_BCH_AVAILABLE : GWS_EVT_BCH_UNAVAILABLE);
}

void Cmd_Ppp_Enable(Port circuit) {
    ppp_enable(circuit);
    g_PPPch = circuit;
}

// A command without its flag says nothing, so a first part that is being kept waits for the rest.
void Cmd_Bch_Data(Port circuit, Bytes body) {
    ByteReader reader{body};
    const uint8_t continuation = reader.u8();
    if (!reader.ok()) return;
    if (continuation == kMoreDataFollows) {
        ppp_store_data_to_tmpbuf(circuit, reader.rest());
    } else {
        ppp_xferdata(circuit, reader.rest());
    }
}

}  // namespace gw::callctl
