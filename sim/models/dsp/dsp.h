// The model of the board's DSP, already booted. docs/dsp-model.md tells what it does and what it leaves out.
//
// Every function may be called on any thread. A command is carried out and answered on the thread that brings it;
// all that takes time happens in pass().
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <mutex>

#include "sim/clock/clock.h"
#include "sim/models/dsp/device.h"
#include "sim/models/dsp/script.h"

namespace gw::sim::dsp {

class Dsp {
public:
    // Called under the model's lock, which keeps the messages in order: it must neither block nor call the model.
    using MessageSink = std::function<void(const Message&)>;
    // Called from pass() without that lock.
    using FrameSink = std::function<void(Bytes frame)>;
    using SampleSink = std::function<void(uint16_t slot, Bytes samples)>;

    // The host
    void connect_host(MessageSink sink);
    void receive_message(const Message& message);

    // The Ethernet. Frames leave with the headers that were commanded, and are taken by their UDP port alone.
    void connect_ethernet(FrameSink sink);
    void receive_frame(Bytes frame);

    // The TDM bus. A slot that has a channel gives 160 samples each 20 ms; it takes them in pieces of any size.
    void connect_slots(SampleSink sink);
    void receive_samples(uint16_t slot, Bytes samples);

    // Catches up with the clock: audio, tones, packets and delayed answers.
    void pass();

    // Making things happen
    void add_fault(const Fault& fault);
    void clear_faults();
    void rewrite_answers(std::function<void(Message& answer)> rewrite);  // under the lock, too
    void send(const Message& message);                                   // to the host, whatever it holds
    void set_version(std::string version);
    void plug_lan(bool plugged);
    void raise_alert(uint16_t code);
    // Reports a tone's start and its end as if the slot had carried it. False when the slot has no channel.
    bool pretend_tone(uint16_t slot, Detected tone, std::chrono::milliseconds length);

    // Looking on. The log holds the last kLogSize messages from the host, the lost and the refused ones too.
    static constexpr size_t kLogSize = 2048;
    [[nodiscard]] std::vector<Message> log() const;
    [[nodiscard]] std::vector<std::string> log_lines() const;  // to_text() of each command
    void clear_log();
    [[nodiscard]] std::vector<ChannelState> channels() const;
    // The packets sent and received by all the channels that the slot has had.
    [[nodiscard]] Counters totals(uint16_t slot) const;

private:
    void deliver(const Message& message);
    void deliver_indications();
    Device::Output catch_up();

    mutable std::mutex mutex_;
    Device device_;
    Script script_;
    MessageSink to_host_;
    std::function<void(Message&)> rewrite_;
    std::multimap<clock::Duration, Message> delayed_;
    std::deque<Message> log_;
    clock::Duration reached_ = clock::now();

    std::mutex pass_mutex_;  // taken first; guards the two sinks
    FrameSink to_ethernet_;
    SampleSink to_slots_;
};

}  // namespace gw::sim::dsp
