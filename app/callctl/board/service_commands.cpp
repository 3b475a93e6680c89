#include "app/callctl/board/service_commands.h"

#include <algorithm>

#include "app/callctl/voice/gain.h"
#include "app/core/ut/log.h"

namespace gw::callctl {
namespace {

constexpr uint8_t kReceiveLevelIe = 5;
constexpr size_t kTransmitLevelOffset = 2;

}  // namespace

size_t PSTN_ToneRingCmdSvc(IeList ies) {
    size_t size = 0;
    for (const T_GWLNK_IE& ie : ies) size = ie.size();
    return size;
}

void Cur_Voicetone_Level(Port port, IeList ies) {
    if (const auto level = ies.u8(kReceiveLevelIe)) {
        Set_PassThru_Gain(port, *level);
    } else if (ies.bytes().size() > kTransmitLevelOffset) {
        Set_PassThru_TxGain(port, ies.bytes()[kTransmitLevelOffset], false);
    }
}

void SetUserDefinedTraceStep(uint8_t level) {
    std::fill_n(core::aucSeverity_g.begin(), raw(core::LogModule::kApp), level);
}

}  // namespace gw::callctl
