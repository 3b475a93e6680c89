/*
 * Models a controller between a host that works through registers and a line that moves a fixed
 * number of bytes at each tick. Inward, an offered frame is stored whole, arrives over several
 * ticks and is shown to the host one pool at a time, the next only after the last is released.
 * Outward, the host fills the FIFO and commands a transmission; when the piece's line time has run
 * out, its bytes join the outgoing frame, which is given away with its last piece. Both directions
 * report through the same cause bits.
 */
#include "sim/models/chips/hdlc_controller.h"

#include <algorithm>
#include <utility>

namespace gw::sim {
namespace {

// Causes.
constexpr uint8_t kMessageEnd = 0x80;
constexpr uint8_t kPoolFull = 0x40;
constexpr uint8_t kOverflow = 0x20;
constexpr uint8_t kPoolReady = 0x10;
constexpr uint8_t kUnderrun = 0x04;

// Commands.
constexpr uint8_t kReleasePool = 0x80;
constexpr uint8_t kResetReceiver = 0x40;
constexpr uint8_t kTransmit = 0x08;
constexpr uint8_t kEndFrame = 0x02;
constexpr uint8_t kResetTransmitter = 0x01;

// Status.
constexpr uint8_t kOverwritten = 0x80;
constexpr uint8_t kFifoFree = 0x40;
constexpr uint8_t kTransmitterActive = 0x02;

constexpr uint8_t kValidFrame = 0x80;
constexpr uint8_t kGoodCrc = 0x20;

// The FCS and a flag take their time on the line too.
constexpr size_t kFramingBytes = 3;

}  // namespace

void HdlcController::reset() {
    lose_incoming_frame();
    reset_transmitter();
    causes_ = 0;
    mask_ = 0xFF;
}

uint8_t HdlcController::read_fifo() { return pool_offered_ && pool_next_ < pool_end_ ? incoming_[pool_next_++] : 0; }

void HdlcController::write_fifo(uint8_t byte) {
    if (transmit_fifo_free() && fifo_size_ < fifo_.size()) {
        fifo_[fifo_size_++] = byte;
    } else {
        overwritten_ = spoiled_ = true;
    }
}

// A masked cause is neither shown nor cleared: it stays pending until the mask lets it through.
uint8_t HdlcController::read_causes() {
    const uint8_t shown = causes_ & ~mask_;
    causes_ &= mask_;
    return shown;
}

uint8_t HdlcController::status() const {
    return (overwritten_ ? kOverwritten : 0) | (transmit_fifo_free() ? kFifoFree : 0) |
           (pool_ready_ ? kTransmitterActive : 0);
}

void HdlcController::command(uint8_t bits) {
    if ((bits & kReleasePool) != 0) release_pool();
    // A frame that was offered but of which nothing has arrived yet survives the reset.
    if ((bits & kResetReceiver) != 0 && arrived_ != 0) lose_incoming_frame();
    // The reset comes before the transmission, or it would throw away the piece that the same
    // write starts.
    if ((bits & kResetTransmitter) != 0) reset_transmitter();
    if ((bits & kTransmit) != 0) start_piece((bits & kEndFrame) != 0);
}

void HdlcController::connect(bool connected) {
    connected_ = connected;
    if (!connected && (outgoing_size_ != 0 || line_time_left_ != 0)) spoiled_ = true;
}

// ---- Receiving

bool HdlcController::offer(Bytes frame) {
    if (receiving()) return false;
    // The extra byte is for the frame status, so even an empty frame has a size of 1 and counts as
    // receiving.
    incoming_size_ = copy_bytes(MutableBytes{incoming_}.first(kLongestFrame), frame) + 1;
    return true;
}

void HdlcController::lose_incoming_frame() {
    incoming_size_ = arrived_ = pool_next_ = pool_end_ = 0;
    pool_offered_ = false;
    causes_ &= ~(kMessageEnd | kPoolFull | kOverflow);
}

void HdlcController::cut_off_incoming_frame() {
    const bool begun = pool_end_ != 0;
    lose_incoming_frame();
    if (begun) causes_ |= kOverflow;
}

// A host that is slow holds the line up: the FIFO overflows only when it is told to.
void HdlcController::tick_receiver() {
    if (!receiving()) return;
    arrived_ = std::min(arrived_ + bytes_per_tick_, incoming_size_ - 1 + kFramingBytes);
    if (!pool_offered_) offer_pool();
}

void HdlcController::offer_pool() {
    const size_t end = std::min(pool_end_ + pool_size_, incoming_size_);
    const bool last = end == incoming_size_;
    // With pools of 32, a frame of 40 bytes has a size of 41: the first pool needs 32 bytes
    // arrived, the last 40 + 3 = 43.
    if (arrived_ < (last ? end - 1 + kFramingBytes : end)) return;

    pool_next_ = std::exchange(pool_end_, end);
    pool_offered_ = true;
    if (!last) {
        causes_ |= kPoolFull;
        return;
    }
    frame_status_ = std::exchange(faults.bad_crc, false) ? kValidFrame : kValidFrame | kGoodCrc;
    incoming_[end - 1] = frame_status_;
    byte_count_ = static_cast<uint16_t>(incoming_size_);
    causes_ |= std::exchange(faults.overflow, false) ? kOverflow : kMessageEnd;
}

void HdlcController::release_pool() {
    if (!std::exchange(pool_offered_, false) || pool_end_ != incoming_size_) return;
    arrived_ = pool_next_ = pool_end_ = 0;
    // With the size kept, the same frame arrives again from its first byte.
    if (!std::exchange(faults.repeat, false)) incoming_size_ = 0;
}

// ---- Sending

void HdlcController::start_piece(bool last) {
    if (!transmit_fifo_free()) {
        spoiled_ = true;
        return;
    }
    pool_ready_ = false;
    last_piece_ = last;
    // A last piece of 32 bytes takes 35 on the line, so 18 ticks at 2 bytes each. Unconnected, it
    // takes none and is finished at once.
    line_time_left_ = connected_ ? fifo_size_ + (last ? kFramingBytes : 0) : 0;
    spoiled_ = spoiled_ || !connected_;
    if (line_time_left_ == 0) finish_piece();
}

void HdlcController::finish_piece() {
    fifo_size_ = 0;
    pool_ready_ = true;
    causes_ |= kPoolReady;
    // A spoiled piece spoils its whole frame: the mark goes only with the last piece.
    if (!last_piece_) return;
    outgoing_size_ = 0;
    spoiled_ = false;
}

void HdlcController::reset_transmitter() {
    line_time_left_ = 0;
    overwritten_ = false;
    last_piece_ = true;
    finish_piece();
}

std::optional<Bytes> HdlcController::tick_transmitter() {
    if (line_time_left_ == 0) return std::nullopt;
    line_time_left_ -= std::min<size_t>(line_time_left_, bytes_per_tick_);
    if (line_time_left_ != 0) return std::nullopt;

    if (std::exchange(faults.underrun, false)) {
        spoiled_ = true;
        causes_ |= kUnderrun;
        return std::nullopt;
    }
    outgoing_size_ += copy_bytes(MutableBytes{outgoing_}.subspan(outgoing_size_), Bytes{fifo_}.first(fifo_size_));
    const Bytes frame = Bytes{outgoing_}.first(outgoing_size_);
    const bool complete = last_piece_ && !spoiled_;
    // This empties the outgoing frame by its size alone, so the view taken above still shows the
    // bytes.
    finish_piece();
    return complete ? std::optional{frame} : std::nullopt;
}

}  // namespace gw::sim
