// Layer 1 of the PEB 3086 model (I.430 6.2), and that of the far end with it: what the host sees of both is the
// command that it writes and the indications that it reads. Freestanding.
//
// A far end activates the line when it has something to send, and answers the board's activation whenever it is
// plugged in.
#pragma once

#include <cstdint>

namespace gw::sim {

class StInterface {
public:
    struct Faults {
        bool refuse = false;    // the far end gives no signal
        uint16_t delay_ms = 4;  // between two indications
    };
    Faults faults;

    void reset();

    // ---- The registers

    void set_network_side(bool network_side) { network_side_ = network_side; }
    void write_command(uint8_t value);
    [[nodiscard]] uint8_t read_indication();
    [[nodiscard]] bool indication_changed() const { return changed_; }

    // ---- The line

    void set_plugged(bool plugged);

    // The far end takes an active line down, and stays plugged in.
    void deactivate() { signal_lost_ = true; }

    // Shows any code, whatever the line is doing.
    void indicate(uint8_t code);

    void tick(bool far_end_wants_line);

    [[nodiscard]] bool network_side() const { return network_side_; }
    [[nodiscard]] bool active() const { return phase_ == Phase::kActive; }

    // The far end waits a little before it uses a new activation, as its own layer 2 would.
    [[nodiscard]] bool far_end_may_send() const { return active() && active_ms_ >= kSettleMs; }

private:
    static constexpr uint16_t kSettleMs = 30;

    enum class Phase : uint8_t { kPoweredUp, kInReset, kIdle, kSynchronising, kActive, kDeactivating };

    void enter(Phase phase, uint8_t code);
    void step_user_side(bool signal, bool far_end_wants_line);
    void step_network_side(bool signal, bool far_end_wants_line);

    bool network_side_ = false;
    bool plugged_ = false;
    bool signal_lost_ = false;  // since the line became active, if only for a moment

    Phase phase_ = Phase::kPoweredUp;
    uint8_t command_ = 0;
    bool command_is_new_ = false;
    bool sending_info2_ = false;

    uint8_t code_ = 0;
    bool changed_ = false;
    uint16_t wait_ms_ = 0;
    uint16_t active_ms_ = 0;
};

}  // namespace gw::sim
