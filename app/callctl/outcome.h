#pragma once

#include <cstdint>

namespace gw::callctl {

// Whether the main loop goes on. Whoever asks for a restart has committed what the next start must find.
enum class [[nodiscard]] Outcome : uint8_t{kCarryOn, kRestartBoard};

}  // namespace gw::callctl
