// Commands that go straight to the DSP's transport, past the library's queues, and the hook that takes their answers.
// Any thread but the DSP's receive thread may call; a call waits for at most 2 s.
#pragma once

#include <optional>
#include <vector>

#include "app/callctl/voice/templates.h"

namespace gw::callctl {

// The answering command, from its header to its last parameter.
using DspAnswer = std::vector<uint8_t>;

inline constexpr uint32_t kAnswerTimeMs = 2000;

// None when the transport refuses the command or no answer comes in time, which a caller may make shorter.
[[nodiscard]] std::optional<DspAnswer> dctl_sendPassThruData(uint32_t device, uint16_t channel,
                                                             const DspCommand& command,
                                                             uint32_t wait_ms = kAnswerTimeMs);

[[nodiscard]] std::optional<uint16_t> dctl_getRespondedPara(Bytes answer, size_t parameter);

// The Ethernet counters of one of the DSP's network interfaces, 0 to 5.
using EthernetCounters = std::array<uint32_t, 50>;
[[nodiscard]] std::optional<EthernetCounters> dctl_statNIF(uint32_t interface);

// Prints them.
void va_StatisticsNIF(uint32_t interface);

}  // namespace gw::callctl
