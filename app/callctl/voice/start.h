// Start-up of the voice calls, on the main thread and in this order.
#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gw::callctl {

// Every port's call state at its start values.
void reset_call_state();

// Takes the media keys from the board's settings.
void load_media_keys();

// Opens the DSP and the relay and sets both up. Never returns if the DSP has no valid firmware version.
void Dctl_Init_Dev();

// The relay's control device; negative while it is not open.
extern std::atomic<int> g_fdIpFilter;

// The DSP's firmware version; none when it does not answer.
[[nodiscard]] std::optional<std::string> dctl_getSpuCodeVersion();

// The same, but none also unless the text has the form NAME_a_b_c with three numbers other than 0.
[[nodiscard]] std::optional<std::string> va_veryfySpuCodeVersion();

// The field behind the delimiter number `n`, counting from 0; empty when there is none.
[[nodiscard]] std::string_view dctl_btVersionDelimiter(std::string_view text, char delimiter, size_t n);

// The first 17 words between spaces, each cut to 254 characters.
[[nodiscard]] std::vector<std::string_view> ParseStr(std::string_view text);

}  // namespace gw::callctl
