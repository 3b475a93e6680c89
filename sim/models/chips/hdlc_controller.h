// One of the two HDLC controllers of the PEB 3086 model, with its end of the line. Frames move at the channel's rate,
// a millisecond's worth at each tick. Freestanding.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "common/bytes.h"

namespace gw::sim {

class HdlcController {
public:
    // What the byte counter can still express. Of a longer frame the rest is lost.
    static constexpr size_t kLongestFrame = 4094;

    // Each happens once, to the next frame, except the last.
    struct Faults {
        bool bad_crc = false;
        bool overflow = false;  // RFO in place of the frame's end
        bool repeat = false;    // it is received twice
        bool underrun = false;  // XDU after the next piece sent
        bool stuck = false;     // the transmit FIFO is never free
    };
    Faults faults;

    constexpr HdlcController(uint8_t pool_size, uint8_t bytes_per_tick)
        : pool_size_(pool_size), bytes_per_tick_(bytes_per_tick) {}

    void reset();

    // ---- The registers

    [[nodiscard]] uint8_t read_fifo();
    void write_fifo(uint8_t byte);
    [[nodiscard]] uint8_t read_causes();
    void write_mask(uint8_t mask) { mask_ = mask; }
    [[nodiscard]] uint8_t status() const;
    void command(uint8_t bits);
    [[nodiscard]] uint16_t byte_count() const { return byte_count_; }
    [[nodiscard]] uint8_t frame_status() const { return frame_status_; }

    [[nodiscard]] bool wants_service() const { return (causes_ & ~mask_) != 0; }

    // ---- The line

    // While it is not connected, what the controller sends vanishes.
    void connect(bool connected);

    // The line holds one frame at a time. False: offer it again later.
    [[nodiscard]] bool offer(Bytes frame);
    [[nodiscard]] bool receiving() const { return incoming_size_ != 0; }

    // The far end has gone. A host that has been shown a part of the frame is told of an overflow.
    void cut_off_incoming_frame();

    void tick_receiver();

    // Gives a frame whose closing flag has left. It stays valid until the next call.
    [[nodiscard]] std::optional<Bytes> tick_transmitter();

private:
    static constexpr size_t kTransmitFifoSize = 32;

    void lose_incoming_frame();
    void offer_pool();
    void release_pool();
    void start_piece(bool last);
    void finish_piece();
    void reset_transmitter();
    [[nodiscard]] bool transmit_fifo_free() const { return line_time_left_ == 0 && !faults.stuck; }

    uint8_t pool_size_;
    uint8_t bytes_per_tick_;
    uint8_t causes_ = 0;
    uint8_t mask_ = 0xFF;
    bool connected_ = false;

    // A frame on its way in, with its status byte. The pool is the part of it that the FIFO shows.
    std::array<uint8_t, kLongestFrame + 1> incoming_{};
    size_t incoming_size_ = 0;
    size_t arrived_ = 0;
    size_t pool_next_ = 0;
    size_t pool_end_ = 0;
    bool pool_offered_ = false;
    uint16_t byte_count_ = 0;
    uint8_t frame_status_ = 0;

    std::array<uint8_t, kTransmitFifoSize> fifo_{};
    size_t fifo_size_ = 0;
    size_t line_time_left_ = 0;  // in bytes, of the piece being sent
    bool last_piece_ = false;
    bool overwritten_ = false;
    bool pool_ready_ = false;

    // What the far end has got so far of the frame on its way out.
    std::array<uint8_t, kLongestFrame> outgoing_{};
    size_t outgoing_size_ = 0;
    bool spoiled_ = false;
};

}  // namespace gw::sim
