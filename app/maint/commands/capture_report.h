// What rd prints about a packet that the relay has captured.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace gw::maint {

enum class PayloadKind { kEsp, kEncapsulatedEsp, kRtp, kRtcp };

// From the text of relay_dump: the bytes, the time and, given a kind, the headers as far as they were captured.
// None while the text holds no packet.
[[nodiscard]] std::optional<std::string> capture_report(std::string_view text, std::optional<PayloadKind> decoding);

}  // namespace gw::maint
