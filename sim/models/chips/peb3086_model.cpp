/*
 * Maps register offsets onto two HDLC controllers and the layer 1 model, and moves all three on by
 * a millisecond at each tick. Writes are stored as well as acted on, so that a register without a
 * meaning of its own reads back what was written. The line's state and the stored choice of a data
 * channel decide together which controllers are connected; this is worked out anew after a reset,
 * a new choice and each step of layer 1.
 */
#include "sim/models/chips/peb3086_model.h"

namespace gw::sim {
namespace {

constexpr uint32_t kDFifo = 0x00;
constexpr uint32_t kBFifo = 0x7A;
constexpr uint32_t kCommandIndication = 0x2E;
constexpr uint32_t kTransceiverMode = 0x3A;
constexpr uint32_t kDataChannelChoice = 0x51;
constexpr uint32_t kInterrupts = 0x60;

// Each controller has these at its base.
constexpr uint32_t kDBase = 0x20;
constexpr uint32_t kBBase = 0x70;
constexpr uint32_t kCauses = 0;
constexpr uint32_t kStatusCommand = 1;
constexpr uint32_t kCountLow = 6;
constexpr uint32_t kCountHigh = 7;
constexpr uint32_t kFrameStatus = 8;

constexpr uint8_t kNetworkSideMode = 3;

// No value means that the register is not one of these, and read() falls back on what was last
// written.
std::optional<uint8_t> read_controller(HdlcController& controller, uint32_t which) {
    switch (which) {
        case kCauses: return controller.read_causes();
        case kStatusCommand: return controller.status();
        case kCountLow: return static_cast<uint8_t>(controller.byte_count());
        case kCountHigh: return static_cast<uint8_t>(controller.byte_count() >> 8);
        case kFrameStatus: return controller.frame_status();
        default: return std::nullopt;
    }
}

}  // namespace

void Peb3086Model::reset() {
    written_ = {};
    mask_ = 0xFF;
    layer1.reset();
    d_controller.reset();
    b_controller.reset();
    connect_controllers();
}

uint8_t Peb3086Model::read(uint32_t offset) {
    switch (offset) {
        case kDFifo: return d_controller.read_fifo();
        case kBFifo: return b_controller.read_fifo();
        case kCommandIndication: return layer1.read_indication();
        case kInterrupts: return interrupt_status();
        default: break;
    }
    // Below kDBase the unsigned subtraction wraps round: 0x08 - 0x20 is a huge number, matches no
    // case and ends in the fallback.
    const auto value = offset < kBBase ? read_controller(d_controller, offset - kDBase)
                                       : read_controller(b_controller, offset - kBBase);
    return value.value_or(last_written(offset));
}

void Peb3086Model::write(uint32_t offset, uint8_t value) {
    // This comes before the switch because connect_controllers() takes the choice of channel from
    // here.
    written_[offset % written_.size()] = value;
    switch (offset) {
        case kDFifo: d_controller.write_fifo(value); break;
        case kBFifo: b_controller.write_fifo(value); break;
        case kDBase + kCauses: d_controller.write_mask(value); break;
        case kBBase + kCauses: b_controller.write_mask(value); break;
        case kDBase + kStatusCommand: d_controller.command(value); break;
        case kBBase + kStatusCommand: b_controller.command(value); break;
        case kCommandIndication: layer1.write_command(value); break;
        case kTransceiverMode: layer1.set_network_side(value == kNetworkSideMode); break;
        case kDataChannelChoice: connect_controllers(); break;
        case kInterrupts: mask_ = value; break;
        default: break;
    }
}

uint8_t Peb3086Model::interrupt_status() const {
    return (b_controller.wants_service() ? 0x80 : 0) | (layer1.indication_changed() ? 0x10 : 0) |
           (d_controller.wants_service() ? 0x01 : 0);
}

std::optional<Peb3086Model::Channel> Peb3086Model::data_channel() const {
    switch (written_[kDataChannelChoice]) {
        case 0x08: return Channel::kB1;
        case 0x10: return Channel::kB2;
        default: return std::nullopt;
    }
}

void Peb3086Model::connect_controllers() {
    d_controller.connect(layer1.active());
    b_controller.connect(layer1.active() && data_channel());
}

void Peb3086Model::set_plugged(bool plugged) {
    layer1.set_plugged(plugged);
    if (plugged) return;
    d_controller.cut_off_incoming_frame();
    b_controller.cut_off_incoming_frame();
}

bool Peb3086Model::offer(Channel channel, Bytes frame) {
    if (channel == Channel::kD) return d_controller.offer(frame);
    // With no data channel chosen, both B channels differ from the empty optional, so their frames
    // are accepted and dropped.
    return channel != data_channel() || b_controller.offer(frame);
}

Peb3086Model::SentFrames Peb3086Model::tick() {
    // A frame waiting in either controller makes the far end ask for the line. Layer 1 moves
    // first, so that the controllers see a line that went up or down in this same tick.
    layer1.tick(d_controller.receiving() || b_controller.receiving());
    connect_controllers();
    if (layer1.far_end_may_send()) {
        d_controller.tick_receiver();
        b_controller.tick_receiver();
    }

    SentFrames sent;
    sent[raw(Channel::kD)] = d_controller.tick_transmitter();
    // The transmitter runs on even when no data channel is chosen, or a piece already on the line
    // would never finish and free the FIFO.
    const auto data = b_controller.tick_transmitter();
    if (const auto channel = data_channel()) sent[raw(*channel)] = data;
    return sent;
}

}  // namespace gw::sim
