/*
 * Connects one chip model per line to the simulated bus and carries frames between the chips and
 * the far ends. Incoming frames queue by channel until a tick finds the chip willing to take them.
 * A tick collects what the chips have sent inside with_bus, hands it to the sender afterwards and
 * then raises the interrupt while a chip still asks for it. Register accesses and ticks both
 * refresh the request bits in the GPIO model.
 */
#include "sim/platform/transceiver_bank.h"

#include "sim/kernel/machine.h"

namespace gw::sim {
namespace {

constexpr unsigned kIrq = 33;
constexpr uint8_t kChannels = std::tuple_size_v<Peb3086Model::SentFrames>;

// A handler that does not end a request gets further chances at the next tick.
constexpr unsigned kInterruptsPerTick = 8;

// A far end that sends faster than its line loses the rest.
constexpr size_t kMaxWaitingFrames = 4096;

// The numbers are used interchangeably: raw(kind) picks a queue in receive(), and
// LineRecord{channel} names a sent frame in tick_line().
static_assert(raw(LineRecord::kDFrame) == raw(Peb3086Model::Channel::kD) &&
              raw(LineRecord::kB1Frame) == raw(Peb3086Model::Channel::kB1) &&
              raw(LineRecord::kB2Frame) == raw(Peb3086Model::Channel::kB2));

// A fault named without a number is switched on: "bad-crc" sets its flag and "stuck 0" clears one.
// An empty string means done, nullopt that the words were not understood.
std::optional<std::string> control_controller(HdlcController::Faults& faults, control::Words words) {
    const std::pair<const char*, bool*> kFaults[] = {{"bad-crc", &faults.bad_crc},
                                                     {"overflow", &faults.overflow},
                                                     {"repeat", &faults.repeat},
                                                     {"underrun", &faults.underrun},
                                                     {"stuck", &faults.stuck}};
    for (const auto& [name, flag] : kFaults) {
        if (words.empty() || words[0] != name) continue;
        *flag = control::number(words, 1).value_or(1) != 0;
        return "";
    }
    return std::nullopt;
}

// The caller makes sure that there is at least one word. The words that work without a number come
// first, because everything after them is rejected if the number is missing.
std::optional<std::string> control_chip(Peb3086Model& chip, control::Words words) {
    if (words[0] == "d") return control_controller(chip.d_controller.faults, words.subspan(1));
    if (words[0] == "b") return control_controller(chip.b_controller.faults, words.subspan(1));
    if (words[0] == "active") return chip.layer1.active() ? "1" : "0";
    if (words[0] == "deactivate") {
        chip.layer1.deactivate();
        return "";
    }

    const auto value = control::number(words, 1);
    if (!value) return std::nullopt;
    if (words[0] == "register") return std::to_string(chip.last_written(*value));
    if (words[0] == "refuse") {
        chip.layer1.faults.refuse = *value != 0;
    } else if (words[0] == "delay") {
        chip.layer1.faults.delay_ms = static_cast<uint16_t>(*value);
    } else if (words[0] == "silent") {
        chip.silent = *value != 0;
    } else if (words[0] == "indicate") {
        chip.layer1.indicate(static_cast<uint8_t>(*value));
    } else {
        return std::nullopt;
    }
    return "";
}

}  // namespace

TransceiverBank::TransceiverBank(GpioModel& gpio, LineSender send) : gpio_(gpio), send_(std::move(send)) {
    for (unsigned number = 0; number < kLineCount; ++number) {
        Peb3086Model& chip = lines_[number].chip;
        // The callbacks hold this bank and a chip inside lines_. Both stay in place, since the
        // bank cannot be copied and the array does not move its elements; the destructor detaches
        // the callbacks before the chips go.
        const auto read = [this, &chip](uint32_t offset) -> uint32_t {
            const uint8_t value = chip.read(offset);
            // A read may change what the chip requests, so the bits are refreshed here as they are
            // after a write.
            update_requests();
            return value;
        };
        const auto write = [this, &chip](uint32_t offset, uint32_t value) {
            chip.write(offset, static_cast<uint8_t>(value));
            // Only writes count as activity; reads alone leave take_activity() false.
            active_ = true;
            update_requests();
        };
        kernel::attach_registers(Peb3086Model::kPhysicalAddresses[number], {read, write});
    }
}

TransceiverBank::~TransceiverBank() {
    for (const uint32_t address : Peb3086Model::kPhysicalAddresses) kernel::detach_registers(address);
}

void TransceiverBank::update_requests() {
    gpio_.interrupt_requests = 0;
    for (unsigned number = 0; number < kLineCount; ++number) {
        if (lines_[number].chip.wants_interrupt()) gpio_.interrupt_requests |= 1U << number;
    }
}

void TransceiverBank::receive(unsigned line, LineRecord kind, Bytes data) {
    // Lets through the three frame kinds, whose numbers then serve as queue indices, and the plug
    // record.
    if (line >= kLineCount || (kind > LineRecord::kB2Frame && kind != LineRecord::kPlugs)) return;
    Line& to = lines_[line];
    active_ = true;
    kernel::with_bus([&] {
        if (kind == LineRecord::kPlugs) {
            const bool plugged = ByteReader{data}.u8() != 0;
            to.chip.set_plugged(plugged);
            // Frames that had not reached the chip are lost with the cable.
            if (!plugged) to.waiting = {};
        } else if (auto& waiting = to.waiting[raw(kind)]; waiting.size() < kMaxWaitingFrames) {
            waiting.emplace_back(data.begin(), data.end());
        }
    });
}

void TransceiverBank::tick_line(unsigned number, std::vector<Record>& sent) {
    Line& line = lines_[number];
    if (gpio_.transceivers_in_reset()) line.chip.reset();
    if (line.network_side != line.chip.layer1.network_side()) {
        // The two differ here, so inverting the stored side makes it equal to the chip's. It
        // starts as false, so a line that begins on the network side is reported at its first
        // tick.
        line.network_side = !line.network_side;
        sent.push_back({number, LineRecord::kSide, {static_cast<uint8_t>(line.network_side)}});
    }

    for (uint8_t channel = 0; channel < kChannels; ++channel) {
        auto& waiting = line.waiting[channel];
        // A frame leaves the queue only once the chip has accepted it. At most one per channel is
        // offered in a tick, which keeps their order.
        if (!waiting.empty() && line.chip.offer(Peb3086Model::Channel{channel}, waiting.front())) waiting.pop_front();
    }
    const Peb3086Model::SentFrames frames = line.chip.tick();
    for (uint8_t channel = 0; channel < kChannels; ++channel) {
        if (const auto& frame = frames[channel]) {
            // The chip gives only a view of the frame; the bytes are copied because they are sent
            // after with_bus has ended.
            sent.push_back({number, LineRecord{channel}, {frame->begin(), frame->end()}});
        }
    }
}

void TransceiverBank::tick() {
    std::vector<Record> sent;
    bool requested = false;
    kernel::with_bus([&] {
        for (unsigned number = 0; number < kLineCount; ++number) tick_line(number, sent);
        update_requests();
        requested = gpio_.interrupt_requests != 0;
    });
    for (const Record& record : sent) send_(record.line, record.kind, record.data);

    // The handler's register accesses refresh the requests through the callbacks, so they are read
    // again after each round. The loop also ends when raise_irq returns false.
    for (unsigned count = 0; requested && count < kInterruptsPerTick && kernel::raise_irq(kIrq); ++count) {
        kernel::with_bus([&] { requested = gpio_.interrupt_requests != 0; });
    }
}

std::optional<std::string> TransceiverBank::control(control::Words words) {
    const auto line = control::number(words, 0);
    if (!line || *line >= kLineCount || words.size() < 2) return std::nullopt;
    std::optional<std::string> answer;
    kernel::with_bus([&] { answer = control_chip(lines_[*line].chip, words.subspan(1)); });
    return answer;
}

}  // namespace gw::sim
