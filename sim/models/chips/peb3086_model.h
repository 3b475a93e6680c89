// The PEB 3086 S/T transceiver at register level, as far as a driver can observe it, and the line behind it.
//
// Freestanding, and without a lock: its user keeps accesses apart, calls tick() every millisecond, and after each tick
// runs the interrupt handler for as long as wants_interrupt() holds. Voice does not pass here.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "sim/models/chips/hdlc_controller.h"
#include "sim/models/chips/st_interface.h"

namespace gw::sim {

class Peb3086Model {
public:
    static constexpr std::array<uint32_t, 4> kPhysicalAddresses{0x11400000, 0x11480000, 0x11500000, 0x11580000};

    enum class Channel : uint8_t { kD, kB1, kB2 };

    // By Channel. The frames stay valid until the next tick.
    using SentFrames = std::array<std::optional<Bytes>, 3>;

    // Their faults are for anyone to set.
    StInterface layer1;
    HdlcController d_controller{32, 2};
    HdlcController b_controller{16, 8};
    bool silent = false;  // the interrupt request never shows

    // As the reset pin does. The far end stays plugged in.
    void reset();

    [[nodiscard]] uint8_t read(uint32_t offset);
    void write(uint32_t offset, uint8_t value);
    [[nodiscard]] uint8_t last_written(uint32_t offset) const { return written_[offset % written_.size()]; }

    // A level.
    [[nodiscard]] bool wants_interrupt() const { return !silent && (interrupt_status() & ~mask_) != 0; }

    // Whether the line has a far end.
    void set_plugged(bool plugged);

    // The far end sends a frame, from the address on and without FCS; it activates the line first where needed.
    // False while the channel is taken by the last one. A frame on a B channel that nothing listens to vanishes.
    [[nodiscard]] bool offer(Channel channel, Bytes frame);

    // A millisecond. Gives the frames that the far end has received in it.
    [[nodiscard]] SentFrames tick();

private:
    [[nodiscard]] uint8_t interrupt_status() const;
    [[nodiscard]] std::optional<Channel> data_channel() const;
    void connect_controllers();

    std::array<uint8_t, 512> written_{};
    uint8_t mask_ = 0xFF;
};

}  // namespace gw::sim
