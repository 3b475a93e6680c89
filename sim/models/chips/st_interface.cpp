/*
 * Steps the activation of the line through its phases, once per tick, from the host's last
 * command, the presence of a far end and its wish to send. Each change of phase goes through
 * enter(), which posts an indication; the next step waits until the host has read it and a delay
 * has passed. The user side and the network side share the phases but follow rules of their own.
 */
#include "sim/models/chips/st_interface.h"

#include <utility>

namespace gw::sim {
namespace {

// The upper four bits of the command register.
constexpr uint8_t kCommandTiming = 0x0;
constexpr uint8_t kCommandReset = 0x1;
constexpr uint8_t kCommandActivate = 0x8;

// The upper four bits of the indication register, in place.
constexpr uint8_t kDeactivationRequest = 0x00;
constexpr uint8_t kNoSignal = 0x10;
constexpr uint8_t kActivationRequest = 0x80;
constexpr uint8_t kActivated = 0xC0;
constexpr uint8_t kDeactivated = 0xF0;
constexpr uint8_t kChanged = 0x08;

}  // namespace

void StInterface::reset() {
    phase_ = Phase::kPoweredUp;
    network_side_ = command_is_new_ = sending_info2_ = changed_ = false;
    command_ = code_ = 0;
}

// But for a reset, a command is a level that the next tick samples.
void StInterface::write_command(uint8_t value) {
    command_ = value >> 4;
    command_is_new_ = true;
    // A reset takes hold at once, without waiting for a tick or for an unread indication.
    if (command_ == kCommandReset) phase_ = Phase::kInReset;
}

// The change bit shows in one read only, and that read is what lets tick() go on.
uint8_t StInterface::read_indication() { return code_ | (std::exchange(changed_, false) ? kChanged : 0); }

void StInterface::set_plugged(bool plugged) {
    plugged_ = plugged;
    // The loss is remembered, so a line unplugged and plugged in again between two steps still
    // goes down.
    if (!plugged) signal_lost_ = true;
}

void StInterface::indicate(uint8_t code) {
    code_ = code & 0xF0;
    changed_ = true;
    wait_ms_ = faults.delay_ms;
}

void StInterface::enter(Phase phase, uint8_t code) {
    phase_ = phase;
    signal_lost_ = false;
    active_ms_ = 0;
    indicate(code);
}

// Nothing moves on until the host has read the last indication.
void StInterface::tick(bool far_end_wants_line) {
    if (changed_) return;
    if (active_ms_ < kSettleMs) ++active_ms_;
    // With a delay of 4, four ticks after the read only count down, and the fifth takes the step.
    if (wait_ms_ != 0) {
        --wait_ms_;
        return;
    }
    const bool signal = plugged_ && !faults.refuse;
    network_side_ ? step_network_side(signal, far_end_wants_line) : step_user_side(signal, far_end_wants_line);
}

void StInterface::step_user_side(bool signal, bool far_end_wants_line) {
    switch (phase_) {
        // Only a reset command leads out of this phase on the user side.
        case Phase::kPoweredUp: break;
        case Phase::kInReset:
            if (command_ != kCommandReset) enter(Phase::kIdle, kDeactivated);
            break;
        case Phase::kIdle:
            if (signal && (far_end_wants_line || command_ == kCommandActivate)) {
                enter(Phase::kSynchronising, kActivationRequest);
            }
            break;
        case Phase::kSynchronising:
            signal ? enter(Phase::kActive, kActivated) : enter(Phase::kDeactivating, kDeactivationRequest);
            break;
        case Phase::kActive:
            if (!signal || signal_lost_) enter(Phase::kDeactivating, kDeactivationRequest);
            break;
        case Phase::kDeactivating:  // a request to activate does not count here
            if (command_ == kCommandTiming) {
                enter(Phase::kIdle, kDeactivated);
            } else if (signal && far_end_wants_line) {
                enter(Phase::kSynchronising, kActivationRequest);
            }
            break;
    }
}

void StInterface::step_network_side(bool signal, bool far_end_wants_line) {
    // A command counts once, when new. Otherwise an old one would undo the activation that the far
    // end starts below, which sets the same flag.
    if (std::exchange(command_is_new_, false)) sending_info2_ = command_ == kCommandActivate;

    if (active()) {
        if (!signal || signal_lost_ || !sending_info2_) enter(Phase::kIdle, kNoSignal);
    } else if (signal && sending_info2_) {
        enter(Phase::kActive, kActivated);
    } else if (signal && far_end_wants_line) {
        sending_info2_ = true;
        enter(Phase::kSynchronising, kActivationRequest);
    }
}

}  // namespace gw::sim
