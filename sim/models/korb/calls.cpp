/*
 * Runs the Q.931 calls on the board's ports from one thread. Each pass takes an event from the
 * board, feeds it to that port's call, runs the timers of all calls and notes where voice starts
 * or stops. The commands and callbacks that follow from this, or from dial(), answer() and
 * hang_up(), are queued under the mutex and carried out in order by the thread once it has let go
 * of it.
 */
#include "sim/models/korb/calls.h"

#include <utility>

namespace gw::sim {
namespace {

using q931::Type;

constexpr uint8_t kFirstQ931Code = 0xA0;
constexpr uint8_t kQ931Error = 0xBA;
// Also bounds how long timers and newly queued actions wait when the board reports nothing.
constexpr Korb::Limit kLookInterval{2};

uint8_t code_of(Type type) {
    switch (type) {
        case Type::kAlerting: return 0xA0;
        case Type::kCallProceeding: return 0xA1;
        case Type::kConnect: return 0xA2;
        case Type::kConnectAcknowledge: return 0xA3;
        case Type::kSetup: return 0xA5;
        case Type::kSetupAcknowledge: return 0xA6;
        case Type::kDisconnect: return 0xAE;
        case Type::kRelease: return 0xAF;
        case Type::kReleaseComplete: return 0xB0;
        case Type::kInformation: return 0xB6;
        case Type::kStatus: return 0xB8;
    }
    return 0;
}

bool is_q931(const KorbEvent& event) { return event.port && event.code >= kFirstQ931Code && event.code <= kQ931Error; }

// Two ports share an interface's channels: ports 0 and 1 are channels 1 and 2, and port 2 is
// channel 1 again.
unsigned channel_of(unsigned port) { return port % 2 + 1; }

}  // namespace

// The thread is the last member, so it is stopped and joined before the state that pass() uses is
// destroyed.
KorbCalls::KorbCalls(Korb& korb, KorbCallOptions options) : korb_(korb), options_(std::move(options)) {
    thread_ = std::jthread{[this](const std::stop_token& stop) {
        while (!stop.stop_requested()) pass();
    }};
}

void KorbCalls::set_habits(q931::Habits habits) {
    const std::lock_guard lock{mutex_};
    options_.habits = habits;
}

void KorbCalls::dial(unsigned port, q931::Dialling dialling) {
    const std::lock_guard lock{mutex_};
    dialling.channel = channel_of(port);
    begin_call(port).dial(dialling);
}

void KorbCalls::answer(unsigned port) {
    const std::lock_guard lock{mutex_};
    // Throws std::out_of_range if the port has never had a call, as does hang_up().
    circuits_.at(port).call.answer();
}

void KorbCalls::hang_up(unsigned port) {
    const std::lock_guard lock{mutex_};
    circuits_.at(port).call.hang_up();
}

KorbCall KorbCalls::call(unsigned port) const {
    const std::lock_guard lock{mutex_};
    const auto found = circuits_.find(port);
    return found == circuits_.end() ? KorbCall{} : KorbCall{found->second.call.record(), found->second.failure};
}

bool KorbCalls::settled() const {
    const std::lock_guard lock{mutex_};
    // Both are needed: pass() empties the queue before it carries the actions out, and the flag
    // covers that time.
    return actions_.empty() && !acting_;
}

void KorbCalls::pass() {
    const auto event = korb_.await_match(is_q931, kLookInterval);

    std::unique_lock lock{mutex_};
    if (event) on_event(*event->port, *event);
    for (auto& [port, circuit] : circuits_) {
        circuit.call.run_timers();
        follow_voice(port);
    }
    // Taken under the lock but run outside it, because a command waits for the board and a
    // callback may call methods here that lock. What they queue is left for the next pass.
    const auto actions = std::exchange(actions_, {});
    acting_ = !actions.empty();
    lock.unlock();

    for (const auto& action : actions) action();

    lock.lock();
    acting_ = false;
}

void KorbCalls::on_event(unsigned port, const KorbEvent& event) {
    const auto found = circuits_.find(port);
    if (event.code == kQ931Error) {
        if (found == circuits_.end()) return;
        // The payload's first byte is the reason. It is stored with the call, where call() finds
        // it until a new call replaces the circuit.
        found->second.failure = ByteReader{event.payload()}.u8();
        return found->second.call.abandon();
    }

    // The board goes on reporting a call that has failed, and waits for the answers to its clearing.
    const auto message = q931::decode(event.payload());
    // A setup begins a new call even if the port has one; other messages for a port without a call
    // are dropped.
    if (message && message->type == Type::kSetup) {
        begin_call(port).take_offer(*message, channel_of(port));
    } else if (message && found != circuits_.end()) {
        found->second.call.receive(*message);
    }
}

void KorbCalls::follow_voice(unsigned port) {
    const bool active = circuits_.at(port).call.record().active();
    // Stores the new state and compares it with the old, so each change is told once. A port not
    // seen before counts as silent.
    if (std::exchange(speaking_[port], active) == active) return;
    if (const auto& tell = active ? options_.on_answered : options_.on_cleared) {
        // Captures its own copy of the callback, as it runs after the lock is released.
        actions_.emplace_back([tell, port] { tell(port); });
    }
}

// A forced release ends a call without an event, so a new call replaces whatever was there.
q931::Call& KorbCalls::begin_call(unsigned port) {
    const auto sender = [this, port](const q931::Message& message) { command(port, message); };
    q931::Call& call =
        circuits_.insert_or_assign(port, Circuit{{q931::Role::kKorb, options_.habits, sender}}).first->second.call;
    // If the replaced call had voice and the new one is not active, on_cleared is queued here,
    // ahead of the new call's first message.
    follow_voice(port);
    return call;
}

// A board that takes no commands is not there, and the call then fails at its other end.
void KorbCalls::command(unsigned port, const q931::Message& message) {
    // Calls send from within methods that hold the mutex, so this only queues. The message is
    // copied, because it is encoded later on the thread.
    actions_.emplace_back([this, port, message] {
        static_cast<void>(korb_.command(port, code_of(message.type), q931::encode(message)));
    });
}

}  // namespace gw::sim
