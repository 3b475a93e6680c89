// The body of the KORB's connect command, which sets up one direction of one leg.
#pragma once

#include <optional>

#include "app/callctl/gwlnk/ies.h"
#include "app/callctl/voice/media_keys.h"
#include "app/callctl/voice/port.h"

namespace gw::callctl {

struct ConnectCommand {
    Stream stream;
    Endpoint far_party;
    MacAddress far_mac{};  // all zero when it is not known
    uint8_t gain_level = 0;
    uint8_t codec = 0;
    uint8_t interval = 0;  // ms
    uint32_t ssrc = 0;     // the far party's for receive, the board's for transmit; 0 for none
    std::optional<uint8_t> dtmf_mode;
    Protection protection;

    [[nodiscard]] bool transmits() const { return stream.direction == Direction::kTransmit; }

    // The SSRC, if it is one by which packets can be told apart.
    [[nodiscard]] std::optional<uint32_t> known_ssrc() const;

    // The far party is a paging group, or another port of this board.
    [[nodiscard]] bool is_paging() const;
    [[nodiscard]] bool is_loop_back() const;
};

// Every per-leg table is indexed by this, so anything but legs 1 and 2 and a single direction is refused here.
[[nodiscard]] std::optional<Stream> parse_stream(IeList ies);

// None without a stream or the far party's address.
[[nodiscard]] std::optional<ConnectCommand> parse_connect(IeList ies);

}  // namespace gw::callctl
