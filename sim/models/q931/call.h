// One end of a basic call (Q.931 clause 5), whoever carries its messages: a terminal, an exchange or the KORB.
#pragma once

#include <chrono>
#include <functional>

#include "sim/clock/timer.h"
#include "sim/models/q931/message.h"

namespace gw::sim::q931 {

// The KORB leaves the protocol's timers to the board.
enum class Role : uint8_t { kTerminal, kExchange, kKorb };

// How an end treats the calls that it is offered.
struct Habits {
    enum class Answer : uint8_t {
        kRingAndConnect,
        kRing,  // until it is told to answer or to hang up
        kRingAndReject,
        kConnect,
        kBusy,
        kIgnore,
    };

    Answer answer = Answer::kRingAndConnect;
    clock::Duration ring_time = std::chrono::milliseconds{500};

    // A SETUP without a number is completed by this many digits, by Sending complete or by a pause.
    size_t number_length = 3;
};

struct Dialling {
    std::string number;
    std::optional<unsigned> channel{};  // 1 or 2
    bool overlap = false;               // a digit at a time, after SETUP ACKNOWLEDGE
    std::vector<Element> extra{};       // for the SETUP
};

enum class Phase : uint8_t {
    kIdle,
    kCalling,
    kOffered,
    kCollectingDigits,
    kRinging,  // at either end
    kConnecting,
    kActive,
    kDisconnecting,
    kReleasing,
};

struct CallRecord {
    Phase phase = Phase::kIdle;
    bool outgoing = false;
    bool answered = false;  // it has been active
    std::optional<unsigned> channel;
    std::string number;            // the called one
    std::optional<uint8_t> cause;  // the first that the other end gave
    std::vector<Message> sent;
    std::vector<Message> received;

    [[nodiscard]] bool active() const { return phase == Phase::kActive; }
    [[nodiscard]] bool ended() const { return phase == Phase::kIdle && !(sent.empty() && received.empty()); }
};

// Not thread-safe.
class Call {
public:
    using Sender = std::function<void(const Message&)>;

    Call(Role role, Habits habits, Sender sender);

    // One of these two begins the call. `channel` is the one that the answer names.
    void dial(const Dialling& dialling);
    void take_offer(const Message& setup, unsigned channel);

    void answer();
    void hang_up(uint8_t cause_value = kNormalClearing);

    // Ends it without a message.
    void abandon();

    void send(Message message);
    void receive(const Message& message);
    void run_timers();

    [[nodiscard]] const CallRecord& record() const { return record_; }

private:
    void receive_as_caller(const Message& message);
    void receive_as_called(const Message& message);
    void send_digits();
    void proceed();
    void respond(Type type);
    void release(std::vector<Element> elements);
    void on_timer();
    void enter(Phase phase, std::optional<clock::Duration> limit = std::nullopt);
    void enter_supervised(Phase phase, clock::Duration limit);

    Role role_;
    Habits habits_;
    Sender sender_;
    CallRecord record_;
    bool overlap_ = false;
    bool repeated_ = false;  // the message that the timer waits on has been sent twice
    clock::Timer timer_;
};

}  // namespace gw::sim::q931
