/*
 * Runs Q.931 calls over a Station from one thread, which alternates between a pass under the lock
 * and a wait without it. A pass lets the station work, hands its indications to the calls and then
 * runs the calls' timers. What a call sends comes back through transmit(), which adds the header
 * and picks link or broadcast. The phone's lock is taken before the station's, so a voice or fault
 * filter, which runs under both during a pass, must not call the phone.
 */
#include "sim/models/phone/phone.h"

#include <algorithm>

namespace gw::sim::phone {
namespace {

using q931::Phase;
using q931::Type;

constexpr uint8_t kQ931 = 0x08;
constexpr uint8_t kFlag = 0x80;
constexpr clock::Duration kT309 = std::chrono::seconds{90};

// The phone's thread drives the station, so that indications and call timers are handled in the
// same pass.
StationOptions without_thread(StationOptions options) {
    options.own_thread = false;
    return options;
}

}  // namespace

Phone::Phone(std::filesystem::path line, PhoneOptions options)
    : options_(options), station_(std::move(line), without_thread(options.station)) {
    thread_ = std::jthread{[this](const std::stop_token& stop) {
        while (!stop.stop_requested()) {
            pass();
            station_.wait();
        }
    }};
}

void Phone::set_habits(q931::Habits habits) {
    const std::lock_guard lock{mutex_};
    options_.habits = habits;
}

Phone::CallId Phone::dial(q931::Dialling dialling) {
    const std::lock_guard lock{mutex_};
    do {
        // Runs from 1 to 127 and round again (0 gives 1, 127 gives 1), leaving out the references
        // of live calls. The flag stays clear, which marks calls begun at this end.
        last_reference_ = last_reference_ % 127 + 1;
    } while (find_live(last_reference_) != nullptr);

    if (is_exchange() && !dialling.channel) dialling.channel = free_channel();
    add_call(last_reference_).dial(dialling);
    // Calls are not removed when they end, so an index remains valid as an id.
    return calls_.size() - 1;
}

void Phone::answer(CallId id) {
    const std::lock_guard lock{mutex_};
    calls_.at(id).call.answer();
}

void Phone::hang_up(CallId id) {
    const std::lock_guard lock{mutex_};
    calls_.at(id).call.hang_up();
}

void Phone::send(CallId id, q931::Message message) {
    const std::lock_guard lock{mutex_};
    calls_.at(id).call.send(std::move(message));
}

size_t Phone::call_count() const {
    const std::lock_guard lock{mutex_};
    return calls_.size();
}

q931::CallRecord Phone::call(CallId id) const {
    const std::lock_guard lock{mutex_};
    return id < calls_.size() ? calls_[id].call.record() : q931::CallRecord{};
}

void Phone::pass() {
    const std::lock_guard lock{mutex_};
    station_.pass();
    for (const Indication& indication : station_.take_indications()) {
        if (indication.kind == Indication::Kind::kReleased) {
            on_link_lost();
        } else if (indication.kind == Indication::Kind::kEstablished) {
            for (Entry& entry : calls_) entry.t309.stop();
        } else {
            on_message(indication.message);
        }
    }
    // A call that has waited out T309 without a link is given up instead of having its own timers
    // run.
    for (Entry& entry : calls_) entry.t309.expired() ? entry.call.abandon() : entry.call.run_timers();
}

void Phone::on_message(Bytes octets) {
    ByteReader reader{octets};
    const bool basic_rate = reader.u8() == kQ931 && reader.u8() == 1;
    // The far end sends the flag the other way round. Its call 1 arrives as 0x01 and is kept as
    // 0x81, the form for replies; an answer to our call 5 arrives as 0x85 and becomes 0x05.
    const uint8_t reference = reader.u8() ^ kFlag;
    const auto message = q931::decode(reader.rest());
    // With the flag masked off, 0 is the global call reference, which belongs to no single call.
    if (!basic_rate || !message || (reference & ~kFlag) == 0) return;

    if (Entry* const entry = find_live(reference)) {
        // A SETUP for a live call is a repeat and changes nothing.
        if (message->type != Type::kSetup) entry->call.receive(*message);
    } else if (message->type == Type::kSetup) {
        const unsigned channel = message->channel().value_or(free_channel());
        // RELEASE COMPLETE for an unknown call goes unanswered below, or two ends could reply to
        // each other endlessly.
        add_call(reference).take_offer(*message, channel);
    } else if (message->type != Type::kReleaseComplete) {
        transmit(reference, {Type::kReleaseComplete, {q931::cause(q931::kInvalidCallReference)}});  // 5.8.3.2
    }
}

// An active call waits for the link to come back (5.8.9). Restoring it is left to the board or to the phone's user.
void Phone::on_link_lost() {
    for (Entry& entry : calls_) {
        if (!entry.call.record().active()) {
            entry.call.abandon();
        } else if (!entry.t309.running()) {
            entry.t309.start(kT309);
        }
    }
}

q931::Call& Phone::add_call(uint8_t reference) {
    const auto role = is_exchange() ? q931::Role::kExchange : q931::Role::kTerminal;
    const auto sender = [this, reference](const q931::Message& message) { transmit(reference, message); };
    // A deque does not move its elements on push_back, so references to earlier calls survive
    // this.
    calls_.push_back({reference, q931::Call{role, options_.habits, sender}});
    return calls_.back().call;
}

void Phone::transmit(uint8_t reference, const q931::Message& message) {
    const Octets body = q931::encode(message);
    Octets octets(3 + body.size());
    ByteWriter{octets}.u8(kQ931).u8(1).u8(reference).bytes(body);

    // Without a fixed TEI, an exchange offers a call to whichever terminals share the bus. Later
    // messages use the data link of the station's current TEI.
    const bool to_the_bus = is_exchange() && !options_.station.fixed_tei && message.type == Type::kSetup;
    to_the_bus ? station_.broadcast(octets) : station_.send_message(octets);
}

Phone::Entry* Phone::find_live(uint8_t reference) {
    // Ended calls stay in the list as idle, so the phase is what tells a reused reference from its
    // former owner.
    const auto found = std::find_if(calls_.begin(), calls_.end(), [=](const Entry& entry) {
        return entry.reference == reference && entry.call.record().phase != Phase::kIdle;
    });
    return found == calls_.end() ? nullptr : &*found;
}

unsigned Phone::free_channel() const {
    const bool b1_in_use = std::any_of(calls_.begin(), calls_.end(), [](const Entry& entry) {
        return entry.call.record().phase != Phase::kIdle && entry.call.record().channel == 1U;
    });
    return b1_in_use ? 2 : 1;
}

}  // namespace gw::sim::phone
