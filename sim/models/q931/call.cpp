/*
 * Carries one end of an ISDN call from phase to phase as messages arrive, its owner acts or its
 * timer expires. dial() or take_offer() begins the call; receive() then handles clearing alike for
 * both directions and hands the rest to the caller's or the called end's handler. Timeouts take
 * effect only when run_timers() is called. Phases change through enter(), which also resets the
 * one timer, so a limit set for one phase cannot fire in the next. The code reads its own record
 * back, to repeat the last message and to recognise a first response.
 */
#include "sim/models/q931/call.h"

#include <algorithm>
#include <utility>

namespace gw::sim::q931 {
namespace {

using namespace std::chrono_literals;
using Answer = Habits::Answer;

// T303 limits the wait after SETUP, T305 after DISCONNECT, T308 after RELEASE and T313 after a
// terminal's CONNECT.
constexpr clock::Duration kT303 = 4s;
constexpr clock::Duration kT305 = 30s;
constexpr clock::Duration kT308 = 4s;
constexpr clock::Duration kT313 = 4s;
constexpr clock::Duration kPauseThatEndsANumber = 10s;

}  // namespace

Call::Call(Role role, Habits habits, Sender sender) : role_(role), habits_(habits), sender_(std::move(sender)) {}

void Call::dial(const Dialling& dialling) {
    record_.outgoing = true;
    record_.number = dialling.number;
    record_.channel = dialling.channel;
    overlap_ = dialling.overlap;

    Message setup{Type::kSetup, dialling.extra};
    setup.elements.push_back(speech_bearer());
    setup.elements.push_back(channel(dialling.channel));
    // With overlap the SETUP goes without number and Sending complete; send_digits() supplies both
    // after SETUP ACKNOWLEDGE.
    if (!overlap_) {
        if (!dialling.number.empty()) setup.elements.push_back(called_number(dialling.number));
        setup.elements.push_back({Id::kSendingComplete});
    }
    send(std::move(setup));
    enter_supervised(Phase::kCalling, kT303);
}

void Call::take_offer(const Message& setup, unsigned channel) {
    record_.received.push_back(setup);
    record_.channel = channel;
    record_.number = setup.digits();
    // An ignored offer stays in kIdle with a message received, so ended() is true at once.
    if (habits_.answer == Answer::kIgnore) return;

    enter(Phase::kOffered);
    if (habits_.answer == Answer::kBusy) return hang_up(kUserBusy);
    if (!record_.number.empty() || setup.find(Id::kSendingComplete) != nullptr) return proceed();
    respond(Type::kSetupAcknowledge);
    enter(Phase::kCollectingDigits, kPauseThatEndsANumber);
}

void Call::answer() {
    if (record_.outgoing || (record_.phase != Phase::kOffered && record_.phase != Phase::kRinging)) return;
    respond(Type::kConnect);

    // Only a terminal must wait to be awarded the call (5.2.8).
    role_ == Role::kTerminal ? enter(Phase::kConnecting, kT313) : enter(Phase::kActive);
}

void Call::hang_up(uint8_t cause_value) {
    switch (record_.phase) {
        case Phase::kIdle:
        case Phase::kDisconnecting:
        case Phase::kReleasing: return;
        // kOffered lasts only within take_offer(); a busy end refuses there, with one message and
        // no wait for a reply.
        case Phase::kOffered: send({Type::kReleaseComplete, {cause(cause_value)}}); return abandon();
        default: send({Type::kDisconnect, {cause(cause_value)}}); return enter_supervised(Phase::kDisconnecting, kT305);
    }
}

void Call::abandon() { enter(Phase::kIdle); }

// Elements stand in the order of their ids (4.5.1).
void Call::send(Message message) {
    // Stable, so elements with the same id keep the order in which they were added.
    std::stable_sort(message.elements.begin(), message.elements.end(),
                     [](const Element& a, const Element& b) { return a.id < b.id; });
    record_.sent.push_back(message);
    sender_(message);
}

void Call::receive(const Message& message) {
    record_.received.push_back(message);
    if (!record_.cause && message.type != Type::kStatus) record_.cause = message.cause();

    switch (message.type) {
        case Type::kDisconnect:
            if (record_.phase != Phase::kReleasing) release({});
            return;
        case Type::kRelease:
            // Both ends may release at once; a RELEASE that meets our own needs no reply.
            if (record_.phase != Phase::kReleasing) send({Type::kReleaseComplete});
            return abandon();
        case Type::kReleaseComplete: return abandon();
        default: return record_.outgoing ? receive_as_caller(message) : receive_as_called(message);
    }
}

void Call::run_timers() {
    if (timer_.expired()) on_timer();
}

void Call::receive_as_caller(const Message& message) {
    if (record_.phase != Phase::kCalling && record_.phase != Phase::kRinging) return;
    if (!record_.channel) record_.channel = message.channel();

    // Stop T303 before the digits go out: on_timer() repeats the last message sent, which would
    // then be an INFORMATION and not the SETUP.
    if (message.type == Type::kSetupAcknowledge || message.type == Type::kCallProceeding) timer_.stop();
    if (message.type == Type::kSetupAcknowledge && overlap_) send_digits();
    if (message.type == Type::kAlerting) enter(Phase::kRinging);
    if (message.type == Type::kConnect) {
        send({Type::kConnectAcknowledge});
        enter(Phase::kActive);
    }
}

void Call::receive_as_called(const Message& message) {
    if (message.type == Type::kConnectAcknowledge && record_.phase == Phase::kConnecting) enter(Phase::kActive);
    if (message.type == Type::kInformation && record_.phase == Phase::kCollectingDigits) {
        record_.number += message.digits();
        // With number_length 3, the digits 2 and 0 each restart the pause and 1 completes the
        // number.
        const bool complete = record_.number.size() >= habits_.number_length || message.find(Id::kSendingComplete);
        complete ? proceed() : timer_.start(kPauseThatEndsANumber);
    }
}

void Call::send_digits() {
    for (size_t at = 0; at < record_.number.size(); ++at) {
        Message information{Type::kInformation, {called_number(record_.number.substr(at, 1))}};
        if (at + 1 == record_.number.size()) information.elements.push_back({Id::kSendingComplete});
        send(std::move(information));
    }
}

// The number is complete. A network must say so before it alerts; a terminal need not.
void Call::proceed() {
    if (role_ != Role::kTerminal) respond(Type::kCallProceeding);
    // Comes before answer(), which acts only in kOffered or kRinging, and before the ring timer
    // starts, since enter() stops the timer.
    enter(Phase::kRinging);
    if (habits_.answer == Answer::kConnect) return answer();

    respond(Type::kAlerting);
    if (habits_.answer != Answer::kRing) timer_.start(habits_.ring_time);
}

// The first answer to a SETUP settles the B channel (5.1.2, 5.2.3).
void Call::respond(Type type) {
    Message message{type};
    if (record_.sent.empty()) message.elements.push_back(channel(record_.channel));
    send(std::move(message));
}

void Call::release(std::vector<Element> elements) {
    send({Type::kRelease, std::move(elements)});
    enter_supervised(Phase::kReleasing, kT308);
}

void Call::on_timer() {
    switch (record_.phase) {
        case Phase::kCalling:
        case Phase::kReleasing:
            // The first expiry repeats the message, the second gives up: an unanswered SETUP ends
            // after 4 s + 4 s. The timer is restarted directly because enter() would clear
            // repeated_.
            if (std::exchange(repeated_, true)) return abandon();
            send(record_.sent.back());
            return timer_.start(record_.phase == Phase::kCalling ? kT303 : kT308);
        case Phase::kCollectingDigits: return proceed();
        case Phase::kRinging: return habits_.answer == Answer::kRingAndReject ? hang_up(kCallRejected) : answer();
        case Phase::kConnecting: return hang_up(kTimerExpiry);
        case Phase::kDisconnecting: return release({cause(kTimerExpiry)});
        case Phase::kIdle:
        case Phase::kOffered:
        case Phase::kActive: return;
    }
}

void Call::enter(Phase phase, std::optional<clock::Duration> limit) {
    record_.phase = phase;
    record_.answered |= phase == Phase::kActive;
    repeated_ = false;
    limit ? timer_.start(*limit) : timer_.stop();
}

void Call::enter_supervised(Phase phase, clock::Duration limit) {
    // The KORB still passes through enter(), which stops the timer of the phase before.
    role_ == Role::kKorb ? enter(phase) : enter(phase, limit);
}

}  // namespace gw::sim::q931
