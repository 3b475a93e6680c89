// The system link's NAT test, as registration uses it. Where the link runs without STUN, none of these does anything.
#pragma once

#include <cstdint>
#include <optional>

namespace gw::callctl {

// The board as the KORB sees it, in host order.
struct NatMapping {
    uint32_t address = 0;
    uint16_t port = 0;
    bool korb_behind_nat = false;
};

enum class NatTest : uint8_t { kOff, kIdle, kRunning, kDone, kFailed };

// Towards the KORB. A test that is running goes on instead.
void start_nat_test();

// The state of the test. One that is done gives the mapping, and one that has failed takes it away.
NatTest collect_nat_test();

// Any thread.
[[nodiscard]] std::optional<NatMapping> nat_mapping();

}  // namespace gw::callctl
