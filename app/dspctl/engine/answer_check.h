// Whether a message is the answer to a request, and what it says.
#pragma once

#include "app/dspctl/message.h"

namespace gw::dspctl {

// The boot loader knows no channels, and answers every command with this type.
inline constexpr uint16_t kBootChannel = 0;
inline constexpr uint8_t kBootAnswer = 0x14;

// Judges the first command: 0, DCTL_ERR_UNEXPECTED_RESPONSE, or the negated status word of a refusal.
[[nodiscard]] int VCORE_CheckStatus(const GtlMsg& answer, uint16_t channel, uint8_t cmdclass, uint8_t cmdtype,
                                    uint16_t function);

// The same for each command that was sent, as far as the answer goes; on a supervisor only for the first.
[[nodiscard]] int VCORE_CheckStatusMulti(const GtlMsg& sent, const GtlMsg& answer);

}  // namespace gw::dspctl
