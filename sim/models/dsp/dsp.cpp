/*
 * Puts locks, a clock, faults and the outside connections around one Device. receive_message logs
 * and answers the host's commands, while pass runs the device in 5 ms steps up to the present and
 * hands on the frames and samples made. mutex_ guards the device, the log, the faults and the
 * delayed answers; pass_mutex_ guards the Ethernet and slot sinks and is taken first where both
 * are needed. The host's sink is called with mutex_ held, the other two without it.
 */
#include "sim/models/dsp/dsp.h"

#include <algorithm>
#include <utility>

namespace gw::sim::dsp {
namespace {

using std::chrono::milliseconds;

constexpr milliseconds kFrameTime{5};
constexpr size_t kFrameSamples = kFrameTime.count() * audio::kSamplesPerMs;

// After a longer halt, of the PC or of a test's clock, the time before this is left out.
constexpr std::chrono::seconds kLongestCatchUp{10};

}  // namespace

void Dsp::connect_host(MessageSink sink) {
    const std::lock_guard lock{mutex_};
    to_host_ = std::move(sink);
}

void Dsp::connect_ethernet(FrameSink sink) {
    const std::lock_guard lock{pass_mutex_};
    to_ethernet_ = std::move(sink);
}

void Dsp::connect_slots(SampleSink sink) {
    const std::lock_guard lock{pass_mutex_};
    to_slots_ = std::move(sink);
}

void Dsp::receive_message(const Message& message) {
    const std::lock_guard lock{mutex_};
    // Logging comes before the faults, so a message that gets no answer still shows. A full log
    // loses its oldest entry.
    if (log_.size() == kLogSize) log_.pop_front();
    log_.push_back(message);

    Message answer{message.channel, {}};
    std::optional<clock::Duration> delay;
    bool repeated = false;
    for (const Command& command : message.commands) {
        if (command.command_class == Class::kBoot) answer.channel = BootLoader::kChannel;
        const auto fault = script_.strike(command);
        const auto struck = [&fault](Fault::Kind kind) { return fault && fault->kind == kind; };
        // Silence drops the answer to the whole message. Earlier commands in it stay carried out,
        // later ones are not reached, and new indications wait for the next delivery.
        if (struck(Fault::kSilence)) return;
        if (struck(Fault::kDelay)) delay = fault->delay;
        if (struck(Fault::kRepeat)) repeated = true;

        // A refused command does not reach the device; its answer carries just the fault's status.
        Words result = struck(Fault::kRefuse) ? Words{fault->status} : device_.execute(message.channel, command);
        if (auto answered = answer_to(command, std::move(result))) answer.commands.push_back(std::move(*answered));
    }

    if (rewrite_ && !answer.commands.empty()) rewrite_(answer);
    for (int copies = repeated ? 2 : 1; copies > 0; --copies) {
        if (delay) {
            delayed_.emplace(clock::now() + *delay, answer);
        } else {
            deliver(answer);
        }
    }
    // Indications follow the answer to the command that caused them, but overtake it when it is
    // delayed.
    deliver_indications();
}

void Dsp::receive_frame(Bytes frame) {
    const std::lock_guard lock{mutex_};
    device_.receive_frame(frame);
}

void Dsp::receive_samples(uint16_t slot, Bytes samples) {
    const std::lock_guard lock{mutex_};
    device_.receive_samples(slot, samples);
}

void Dsp::pass() {
    const std::lock_guard lock{pass_mutex_};
    // catch_up has released mutex_ by the time the sinks run, so other threads can feed the device
    // meanwhile. pass_mutex_ stays held and keeps the output of two passes in order.
    const Device::Output output = catch_up();
    if (to_ethernet_) {
        for (const Octets& frame : output.frames) to_ethernet_(frame);
    }
    if (to_slots_) {
        for (const SlotSamples& piece : output.to_slots) to_slots_(piece.slot, piece.samples);
    }
}

Device::Output Dsp::catch_up() {
    const std::lock_guard lock{mutex_};
    const clock::Duration now = clock::now();
    while (!delayed_.empty() && delayed_.begin()->first <= now) deliver(delayed_.extract(delayed_.begin()).mapped());

    Device::Output output;
    // After a halt of 60 s just the last 10 s are run, in 2000 steps. If the clock has gone back,
    // reached_ is pulled back with it; otherwise the device would stand still until the old time
    // came round.
    reached_ = std::clamp<clock::Duration>(reached_, now - kLongestCatchUp, now);
    // Only whole steps are run: after 12 ms there are two, and the remaining 2 ms count towards
    // the next pass.
    for (; reached_ + kFrameTime <= now; reached_ += kFrameTime) device_.run(kFrameSamples, output);
    deliver_indications();
    return output;
}

// The caller holds mutex_. Without a sink the message is lost, not kept. An answer without
// commands, as when the host sent nothing but an indication, is not sent.
void Dsp::deliver(const Message& message) {
    if (to_host_ && !message.commands.empty()) to_host_(message);
}

void Dsp::deliver_indications() {
    for (const Message& indication : device_.take_indications()) deliver(indication);
}

void Dsp::add_fault(const Fault& fault) {
    const std::lock_guard lock{mutex_};
    script_.add(fault);
}

// Answers already delayed stay queued and are still delivered.
void Dsp::clear_faults() {
    const std::lock_guard lock{mutex_};
    script_.clear();
    rewrite_ = nullptr;
}

void Dsp::rewrite_answers(std::function<void(Message&)> rewrite) {
    const std::lock_guard lock{mutex_};
    rewrite_ = std::move(rewrite);
}

// Goes straight to the host, past the log, the faults and the rewriting.
void Dsp::send(const Message& message) {
    const std::lock_guard lock{mutex_};
    deliver(message);
}

void Dsp::set_version(std::string version) {
    const std::lock_guard lock{mutex_};
    device_.set_version(std::move(version));
}

void Dsp::plug_lan(bool plugged) {
    const std::lock_guard lock{mutex_};
    device_.plug_lan(plugged);
    deliver_indications();
}

void Dsp::raise_alert(uint16_t code) {
    const std::lock_guard lock{mutex_};
    device_.raise_alert(code);
    deliver_indications();
}

bool Dsp::pretend_tone(uint16_t slot, Detected tone, milliseconds length) {
    const std::lock_guard lock{mutex_};
    const bool found = device_.pretend_tone(slot, tone, static_cast<size_t>(length.count()) * audio::kSamplesPerMs);
    deliver_indications();
    return found;
}

std::vector<Message> Dsp::log() const {
    const std::lock_guard lock{mutex_};
    return {log_.begin(), log_.end()};
}

std::vector<std::string> Dsp::log_lines() const {
    std::vector<std::string> lines;
    for (const Message& message : log()) {
        for (const Command& command : message.commands) lines.push_back(to_text(command));
    }
    return lines;
}

void Dsp::clear_log() {
    const std::lock_guard lock{mutex_};
    log_.clear();
}

std::vector<ChannelState> Dsp::channels() const {
    const std::lock_guard lock{mutex_};
    return device_.channels();
}

// Ended and open calls are read under one lock, so a channel destroyed meanwhile is neither missed
// nor counted twice. Counters other than sent and received stay zero.
Counters Dsp::totals(uint16_t slot) const {
    const std::lock_guard lock{mutex_};
    const auto ended = device_.ended_calls().find(slot);
    Counters sum = ended == device_.ended_calls().end() ? Counters{} : ended->second;
    for (const ChannelState& channel : device_.channels()) {
        if (channel.slot != slot) continue;
        sum.sent += channel.counters.sent;
        sum.received += channel.counters.received;
    }
    return sum;
}

}  // namespace gw::sim::dsp
