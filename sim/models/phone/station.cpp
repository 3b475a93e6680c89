/*
 * Plays layers 1 and 2 of a far end, with public calls and the pass sharing one mutex. pass()
 * reconnects if needed, drains the socket, runs the timers, produces due voice and flushes delayed
 * records. Received D frames go through the faults to on_frame(), which sorts them into TEI
 * management, broadcasts and data links; what the links send and report returns through transmit()
 * and indicate(). Those private methods expect the lock to be held already. While tei_ is set,
 * links_ has an entry for it.
 */
#include "sim/models/phone/station.h"

#include <poll.h>

#include <algorithm>
#include <utility>

namespace gw::sim::phone {
namespace {

using namespace std::chrono_literals;

constexpr clock::Duration kVoiceBlock = 10ms;
// 10 ms at 8000 samples a second.
constexpr size_t kSamplesPerBlock = 80;
// One minute of sound.
constexpr size_t kSamplesKept = 60 * 8000;
// Two seconds of one voice at 10 ms a record, if nothing else is queued.
constexpr size_t kMostVoiceBacklog = 200;

// A station that stays plugged in for days must not grow for ever.
constexpr size_t kRecordsKept = 100'000;

// Lets the sequence grow to twice the count before cutting it back, so that the costly erase at
// the front is rare. With 480,000 samples to keep, it cuts at 960,000.
template <typename Sequence>
void keep_newest(Sequence& sequence, size_t count) {
    if (sequence.size() >= 2 * count) sequence.erase(sequence.begin(), sequence.end() - count);
}

template <typename Item>
void record_in(std::vector<Item>& history, Item item) {
    history.push_back(std::move(item));
    keep_newest(history, kRecordsKept);
}

// How often a frame is to be handled: 0 when lost, 2 when doubled, otherwise 1. Without a filter
// it passes.
int copies(const Faults::Filter& filter, Bytes frame) {
    const Faults::Fate fate = filter ? filter(frame) : Faults::Fate::kPass;
    return fate == Faults::Fate::kLose ? 0 : fate == Faults::Fate::kDouble ? 2 : 1;
}

Octets copy_of(Bytes bytes) { return {bytes.begin(), bytes.end()}; }

LineRecord::Kind samples_on(BChannel channel) {
    return channel == BChannel::kB1 ? LineRecord::Kind::kB1Samples : LineRecord::Kind::kB2Samples;
}

}  // namespace

Station::Station(std::filesystem::path line, StationOptions options) : path_(std::move(line)), options_(options) {
    // A failure here does no harm, as pass() tries again while the station is meant to be plugged
    // in.
    socket_.connect(path_);
    start();
}

Station::Station(platform::Descriptor socket, StationOptions options) : options_(options) {
    // path_ stays empty, which keeps pass() from trying to reconnect once this socket has closed.
    socket_.adopt(std::move(socket));
    start();
}

void Station::start() {
    // Comes before the thread exists, so it needs no lock.
    if (options_.fixed_tei) take_tei(*options_.fixed_tei);
    if (!options_.own_thread) return;
    thread_ = std::jthread{[this](const std::stop_token& stop) {
        while (!stop.stop_requested()) {
            pass();
            wait();
        }
    }};
}

void Station::unplug() {
    const std::lock_guard lock{mutex_};
    // Keeps pass() from plugging the station in again by itself.
    unplugged_ = true;
    socket_.close();
    abandon_links();
}

void Station::plug_in() {
    const std::lock_guard lock{mutex_};
    unplugged_ = false;
    if (!socket_.connected()) socket_.connect(path_);
}

bool Station::plugged_in() const {
    const std::lock_guard lock{mutex_};
    return socket_.connected();
}

void Station::set_faults(Faults faults) {
    const std::lock_guard lock{mutex_};
    faults_ = std::move(faults);
    // Links created later get the same two settings in link_of().
    for (auto& [tei, link] : links_) {
        link.set_refusing(faults_.refuse_links);
        link.set_busy(faults_.busy);
    }
}

void Station::establish() {
    const std::lock_guard lock{mutex_};
    if (tei_) return link_of(*tei_).establish();
    // take_tei() acts on this once there is a TEI. An exchange cannot ask for one, so it waits for
    // a terminal to turn up.
    link_wanted_ = true;
    ask_for_tei();
}

void Station::release() {
    const std::lock_guard lock{mutex_};
    if (tei_) link_of(*tei_).release();
}

void Station::send_message(Bytes message) {
    const std::lock_guard lock{mutex_};
    if (tei_) return link_of(*tei_).send(copy_of(message));
    unsent_.push_back(copy_of(message));
    ask_for_tei();
}

bool Station::established() const {
    const std::lock_guard lock{mutex_};
    return current_link() != nullptr && current_link()->established();
}

bool Station::all_acknowledged() const {
    const std::lock_guard lock{mutex_};
    // Messages still waiting for a TEI count as unacknowledged, even though no link knows of them
    // yet.
    return unsent_.empty() && (current_link() == nullptr || current_link()->all_acknowledged());
}

void Station::broadcast(Bytes message) {
    const std::lock_guard lock{mutex_};
    // The other fields keep their defaults: a UI command for call control to the group TEI.
    transmit({.information = copy_of(message)});
}

std::vector<Octets> Station::messages() const {
    const std::lock_guard lock{mutex_};
    return messages_;
}

std::vector<Indication> Station::take_indications() {
    const std::lock_guard lock{mutex_};
    return std::exchange(indications_, {});
}

void Station::send_frame(Bytes frame) {
    const std::lock_guard lock{mutex_};
    // Goes round transmit(), where the faults are applied.
    socket_.send({LineRecord::Kind::kDFrame, copy_of(frame)});
}

std::vector<Octets> Station::frames() const {
    const std::lock_guard lock{mutex_};
    return frames_;
}

void Station::send_b_frame(BChannel channel, Bytes frame) {
    const std::lock_guard lock{mutex_};
    socket_.send({channel == BChannel::kB1 ? LineRecord::Kind::kB1Frame : LineRecord::Kind::kB2Frame, copy_of(frame)});
}

std::vector<Octets> Station::b_frames(BChannel channel) const {
    const std::lock_guard lock{mutex_};
    return bearers_[raw(channel)].frames;
}

void Station::speak(BChannel channel, Voice voice) {
    const std::lock_guard lock{mutex_};
    bearers_[raw(channel)].voice = std::move(voice);
    // Starts the voice's clock at the present, or send_voice() would make up for all the time
    // before it.
    bearers_[raw(channel)].spoken_until = clock::now();
}

void Station::send_samples(BChannel channel, Bytes samples) {
    const std::lock_guard lock{mutex_};
    socket_.send({samples_on(channel), copy_of(samples)});
}

Octets Station::take_samples(BChannel channel) {
    const std::lock_guard lock{mutex_};
    return std::exchange(bearers_[raw(channel)].heard, {});
}

void Station::pass() {
    const std::lock_guard lock{mutex_};
    if (!socket_.connected() && !unplugged_ && !path_.empty()) socket_.connect(path_);

    if (socket_.connected()) {
        while (auto record = socket_.receive()) on_record(std::move(*record));
        // receive() closes the socket when it finds the line dead, so a line lost in this pass
        // ends the links here.
        if (!socket_.connected()) abandon_links();
    }

    if (t202_.expired()) on_t202();
    for (auto& [tei, link] : links_) link.run_timers();
    send_voice(BChannel::kB1);
    send_voice(BChannel::kB2);
    socket_.flush();
}

// Copies the shared descriptor under the lock but polls without it, so other callers can go on.
// The copy keeps the descriptor open, and its number from being reused, even if the station is
// unplugged meanwhile.
void Station::wait() const {
    std::unique_lock lock{mutex_};
    const auto socket = socket_.descriptor();
    lock.unlock();

    // poll() skips a descriptor of -1, so without a line this is a plain sleep.
    pollfd input{.fd = socket ? socket->get() : -1, .events = POLLIN, .revents = 0};
    // Rounded up, since a limit of 0 ms would turn the owner's loop into a busy one.
    const auto limit = std::chrono::ceil<std::chrono::milliseconds>(clock::real_time(kVoiceBlock));
    ::poll(&input, 1, static_cast<int>(limit.count()));
}

void Station::on_record(LineRecord record) {
    using Kind = LineRecord::Kind;
    Bearer& bearer = bearers_[record.kind == Kind::kB2Frame || record.kind == Kind::kB2Samples ? 1 : 0];
    switch (record.kind) {
        case Kind::kDFrame:
            // The handler reads the data that the next line moves away, so the order matters. A
            // doubled frame is handled twice but recorded once, and a lost or silenced one is
            // still recorded.
            for (int n = faults_.silent ? 0 : copies(faults_.receiving, record.data); n > 0; --n) on_frame(record.data);
            return record_in(frames_, std::move(record.data));
        case Kind::kB1Frame:
        case Kind::kB2Frame: return record_in(bearer.frames, std::move(record.data));
        case Kind::kB1Samples:
        case Kind::kB2Samples:
            bearer.heard.insert(bearer.heard.end(), record.data.begin(), record.data.end());
            return keep_newest(bearer.heard, kSamplesKept);
    }
}

void Station::on_frame(Bytes octets) {
    const bool exchange = options_.side == Side::kExchange;
    // The C/R bit has to be read from the far end's point of view.
    const auto frame = decode_frame(octets, exchange ? Side::kTerminal : Side::kExchange);
    if (!frame) return;

    if (frame->tei == kGroupTei) {
        if (frame->kind != Frame::Kind::kUi) return;
        if (frame->sapi == kSapiManagement) on_management(frame->information);
        if (frame->sapi == kSapiCallControl) indicate({Indication::Kind::kUnitData, kGroupTei, frame->information});
        return;
    }
    if (frame->sapi != kSapiCallControl) return;

    // Fixed TEIs need no assignment, so an exchange learns them from the frames.
    if (exchange && (frame->tei < kFirstAutomaticTei || links_.contains(frame->tei))) take_tei(frame->tei);
    // Without a TEI this comparison is false, so a terminal then ignores frames to individual
    // TEIs.
    if (frame->tei == tei_) {
        link_of(frame->tei).receive(*frame);
    } else if (exchange) {
        // Reached for an automatic TEI that has no link here, say 70 after a restart: its terminal
        // is told to give it up.
        send_identity(Identity::kRemove, 0, frame->tei);
    }
}

void Station::transmit(const Frame& frame) {
    if (faults_.silent) return;
    const LineRecord record{LineRecord::Kind::kDFrame, encode(frame, options_.side)};
    // The filter is asked once per frame, not per copy.
    for (int n = copies(faults_.sending, record.data); n > 0; --n) socket_.send(record, faults_.delay);
}

void Station::indicate(Indication indication) {
    // Link changes carry no message and so appear only among the indications.
    if (!indication.message.empty()) record_in(messages_, indication.message);
    record_in(indications_, std::move(indication));
}

void Station::send_voice(BChannel channel) {
    Bearer& bearer = bearers_[raw(channel)];

    // Read once: on a starved host the loop would never catch up, and the D channel would wait for it.
    const clock::Duration now = clock::now();
    // Catches up on missed blocks: with the next one due at 100 ms and the time now 125 ms, it
    // makes those for 100, 110 and 120 and leaves 130 as due.
    for (; bearer.voice && bearer.spoken_until <= now; bearer.spoken_until += kVoiceBlock) {
        LineRecord record{samples_on(channel), Octets(kSamplesPerBlock)};
        // The voice is asked even when the backlog is full and the block is then dropped, so it
        // keeps pace with the clock.
        bearer.voice(record.data);
        if (socket_.backlog() < kMostVoiceBacklog) socket_.send(record);
    }
}

void Station::abandon_links() {
    // The links end but stay in the map, and with them the TEIs.
    for (auto& [tei, link] : links_) link.abandon();
}

const DataLink* Station::current_link() const { return tei_ ? &links_.at(*tei_) : nullptr; }

DataLink& Station::link_of(uint8_t tei) {
    if (const auto known = links_.find(tei); known != links_.end()) return known->second;

    // Both callbacks run with the lock held, because links are only called under it; taking it
    // again would deadlock.
    DataLink::Wiring wiring{.transmit = [this](const Frame& frame) { transmit(frame); },
                            .indicate = [this](Indication indication) { indicate(std::move(indication)); }};
    // Map nodes do not move, so the reference holds until drop_tei() erases the entry.
    DataLink& link = links_.try_emplace(tei, tei, options_.link, std::move(wiring)).first->second;
    link.set_refusing(faults_.refuse_links);
    link.set_busy(faults_.busy);
    return link;
}

}  // namespace gw::sim::phone
