/*
 * Plays the KORB towards one board: it answers registrations, sends the tone tables, polls, and
 * keeps the board's events for the user. Packets reach Model::on_packet() on the link's thread,
 * which records the event and lets react() post the next commands, so that a registration advances
 * from one status event to the next. User calls, events and polls share the state behind one
 * mutex, and those who wait for a change are woken through one condition variable. Korb itself
 * only forwards to the model and its link.
 */
#include "sim/models/korb/korb.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netpacket/packet.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include "sim/clock/clock.h"

namespace gw::sim {
namespace {

using gwlnk::be16;
using gwlnk::be32;
using gwlnk::ie;
using gwlnk::join;
using gwlnk::Octets;

constexpr uint8_t kStatus = 0;
constexpr uint8_t kCadences = 5;
constexpr uint8_t kFrequencies = 6;
constexpr uint8_t kPoll = 29;
constexpr uint8_t kRegistration = 31;

constexpr uint8_t kMacIe = 0x01;
constexpr uint8_t kCallIdsIe = 0x03;
constexpr uint8_t kPrivateNetmaskIe = 0x04;
constexpr uint8_t kPrivateNetworkIe = 0x05;
constexpr uint8_t kCadencesIe = 0x13;
constexpr uint8_t kFrequenciesIe = 0x16;
constexpr uint8_t kRtpPortsIe = 0x17;
constexpr uint8_t kKorbMacIe = 0x23;
constexpr uint8_t kKorbAddressIe = 0x24;
constexpr uint8_t kKorbNetmaskIe = 0x26;
constexpr uint8_t kSystemTypeIe = 0x70;
constexpr uint8_t kExtensionIe = 0x7F;
constexpr uint8_t kT38SubIe = 0x01;

constexpr unsigned kPorts = 8;
constexpr uint8_t kCadenceUnitMs = 20;
// A tone takes 10 octets in a segment: 1 + 25 * 10 = 251 still fits the one-octet length of an IE.
// The frequencies take 4 a tone, so 63 tones make 252.
constexpr size_t kCadencesPerSegment = 25;
constexpr size_t kMaxTones = 63;
constexpr std::chrono::seconds kPollInterval{20};

// A KORB that stays up for days keeps this many events.
constexpr size_t kMaxEvents = 100'000;

// The defaults stand when no interface has the address.
struct Interface {
    Octets mac = Octets(6);
    uint32_t netmask = 0xFFFFFF00;
};

uint32_t address_of(const sockaddr* address) {
    sockaddr_in internet;
    std::memcpy(&internet, address, sizeof internet);
    return ntohl(internet.sin_addr.s_addr);
}

// The IPv4 address and the MAC are in separate entries of the list, so the first pass finds the
// interface's name and the second its MAC.
Interface interface_with(uint32_t address) {
    Interface found;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return found;

    const auto is_of = [](const ifaddrs* entry, int family) {
        return entry->ifa_addr && entry->ifa_addr->sa_family == family;
    };
    std::string name;
    for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        if (!is_of(entry, AF_INET) || address_of(entry->ifa_addr) != address) continue;
        name = entry->ifa_name;
        found.netmask = address_of(entry->ifa_netmask);
    }
    for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        if (!is_of(entry, AF_PACKET) || name != entry->ifa_name) continue;
        sockaddr_ll link;
        std::memcpy(&link, entry->ifa_addr, sizeof link);
        std::copy_n(link.sll_addr, found.mac.size(), found.mac.begin());
    }
    freeifaddrs(list);
    return found;
}

// The first segment never completes the table, so a last one always follows, if need be empty.
std::vector<Octets> cadence_segments(const std::vector<KorbTone>& tones) {
    // Rounds up, but to no less than two: 5 tones give (5 + 24) / 25 = 1, hence 2 segments, the
    // last without tones; 60 tones give 3, with 25, 25 and 10.
    std::vector<Octets> segments(std::max<size_t>(2, (tones.size() + kCadencesPerSegment - 1) / kCadencesPerSegment),
                                 {0x02});
    segments.front() = {0x01};
    segments.back() = {0x82};
    for (size_t id = 0; id < tones.size(); ++id) {
        Octets& segment = segments[id / kCadencesPerSegment];
        segment =
            join({segment, {kCadenceUnitMs, tones[id].repeat}, {tones[id].cadence.begin(), tones[id].cadence.end()}});
    }
    return segments;
}

Octets frequency_table(const std::vector<KorbTone>& tones) {
    Octets table;
    for (size_t id = 0; id < std::min(tones.size(), kMaxTones); ++id) {
        table = join({table, be16(tones[id].frequency1), be16(tones[id].frequency2)});
    }
    return table;
}

std::optional<unsigned> port_with(uint32_t call_id) {
    // An id below port 0's wraps round to a huge number, so one comparison covers both ends:
    // 0xC1D00003 is port 2, 0xC1D00000 is none.
    const uint32_t port = call_id - Korb::call_id(0);
    return port < kPorts ? std::optional{port} : std::nullopt;
}

}  // namespace

std::vector<KorbTone> default_korb_tones() {
    return {
        {350, 440, 0, {250, 0}}, {440, 480, 0, {50, 100}}, {480, 620, 0, {25, 25}},
        {480, 620, 0, {12, 12}}, {440, 0, 2, {15, 250}},
    };
}

// The board's events drive the model, on the link's thread; its own thread only polls.
class Korb::Model {
public:
    explicit Model(KorbOptions korb_options)
        : options(std::move(korb_options)),
          interface(interface_with(options.address)),
          polls_(options.polls),
          answers_(options.answers) {
        korb::LinkOptions link_options;
        link_options.address = options.address;
        link_options.board.address = options.board;
        link_options.on_packet = [this](const korb::Arrival& arrival) { on_packet(arrival); };

        // The first packet may come before the link is stored.
        const std::lock_guard lock{mutex_};
        link = std::make_unique<korb::Link>(std::move(link_options));
        poller_ = std::thread{[this] { poll(); }};
    }

    // The poller goes first, because it posts to the link. Resetting the link then ends the thread
    // that calls on_packet(), while the mutex and the lists it uses still exist.
    ~Model() {
        change([this] { stopping_ = true; });
        poller_.join();
        link.reset();
    }

    korb::Link::Ticket post(uint32_t call_id, uint8_t code, const Octets& body = {}) {
        return link->send_command(gwlnk::encode({call_id, options.slot, code, body}));
    }

    Octets call_id_set() const {
        Octets ids;
        for (unsigned port = 0; port < kPorts; ++port)
            ids = join({ids, {static_cast<uint8_t>(port + 1)}, be32(call_id(port))});
        return join({ie(kCallIdsIe, ids), ie(kKorbMacIe, interface.mac), ie(kKorbAddressIe, be32(options.address)),
                     ie(kKorbNetmaskIe, be32(interface.netmask)), ie(kPrivateNetmaskIe, be32(interface.netmask)),
                     ie(kPrivateNetworkIe, be32(options.address & interface.netmask)),
                     ie(kSystemTypeIe, {options.system_type}), ie(kExtensionIe, ie(kT38SubIe, {options.t38})),
                     options.extra_ies});
    }

    void offer_registration() {
        change([this] { answer_registration({}); });
    }
    void set_answering(bool answers) {
        change([&] { answers_ = answers; });
    }
    void set_polling(bool polls) {
        change([&] { polls_ = polls; });
    }

    // Each success uses up one registration: after two have completed, two calls return at once
    // and the third waits.
    bool await_registration(Limit limit) {
        std::unique_lock lock{mutex_};
        if (!changed_.wait_for(lock, limit, [this] { return registrations_ > registrations_awaited_; })) return false;
        ++registrations_awaited_;
        return true;
    }

    bool sync(Limit limit) {
        std::unique_lock lock{mutex_};
        // Read before the request goes out; the lock keeps the answer from being counted until the
        // wait releases it.
        const uint64_t before = status_events_;
        post(gwlnk::kPortZero, kStatus);
        return changed_.wait_for(lock, limit, [&] { return status_events_ > before; });
    }

    std::optional<KorbEvent> take(const std::function<bool(const KorbEvent&)>& matches, Limit limit) {
        std::unique_lock lock{mutex_};
        std::optional<KorbEvent> taken;
        // The condition itself removes the event, under the lock, so two callers can't take the
        // same one. It runs once before any waiting. The matcher must not call back into the
        // model, whose mutex is not recursive.
        changed_.wait_for(lock, limit, [&] {
            const auto found = std::find_if(untaken_.begin(), untaken_.end(), matches);
            if (found == untaken_.end()) return false;
            taken = std::move(*found);
            untaken_.erase(found);
            return true;
        });
        return taken;
    }

    std::vector<KorbEvent> events() const {
        const std::lock_guard lock{mutex_};
        return {events_.begin(), events_.end()};
    }

    uint16_t rtp_port(unsigned port, unsigned stream) const {
        const std::lock_guard lock{mutex_};
        ByteReader records{rtp_ports_};
        // A record is one octet and two 16-bit ports, found by its place: port 2, stream 2 lies at
        // 5 * 2 + 1 + 2 = 13.
        records.skip(5 * port + 1 + 2 * (stream - 1));
        return records.be16();
    }

    const KorbOptions options;
    const Interface interface;
    std::unique_ptr<korb::Link> link;

private:
    // The board answers the call-id set with a status event, and the tone tables with nothing: a status request
    // behind them shows when they have been taken.
    enum class Stage : uint8_t { kUnknown, kIdsSent, kTablesSent, kRegistered };

    // The action runs under the lock and must not take it again.
    void change(const std::function<void()>& action) {
        const std::lock_guard lock{mutex_};
        action();
        changed_.notify_all();
    }

    void on_packet(const korb::Arrival& arrival) {
        const auto message = gwlnk::decode(arrival.packet.payload);
        if (arrival.packet.type != korb::kMpppEvent || !message) return;

        const KorbEvent event{*message, port_with(message->call_id), arrival.from.address, arrival.on_group};
        change([&] {
            // Once this is set, the destructor may have cleared the link, which react() would use.
            if (stopping_) return;
            for (auto* list : {&events_, &untaken_}) {
                if (list->size() == kMaxEvents) list->pop_front();
                list->push_back(event);
            }
            react(event);
        });
    }

    // Status events count even when answering is off, so sync() and offer_registration() still
    // work then.
    void react(const KorbEvent& event) {
        if (event.code == kStatus) on_status(event);
        if (!answers_) return;
        if (event.code == kRegistration) {
            // The link has one packet under way at a time, so commands still waiting would hold up
            // the answer. They now count as unacknowledged.
            link->abandon();
            answer_registration(event.ie(kMacIe));
        }
        if (event.code == kPoll && is_boards_own_poll(event)) post(event.call_id, kPoll, {0xAA, 1, 1});
    }

    // Its body is no IE, but may stand behind the slot's.
    static bool is_boards_own_poll(const KorbEvent& event) { return event.ie(0xAA).has_value(); }

    // Starts the sequence over, even from kRegistered, so the tables go out again and polling
    // rests until it ends. A board that asked gets its MAC back in front of the set.
    void answer_registration(const std::optional<Octets>& board_mac) {
        stage_ = Stage::kIdsSent;
        post(gwlnk::kUnregistered, kRegistration, join({board_mac ? ie(kMacIe, *board_mac) : Octets{}, call_id_set()}));
    }

    // The first status event after the ids lets the tables go out, with the default tones two
    // cadence segments and one frequency table, and a status request behind them; the next event
    // completes the registration. In other stages an event only updates the count and the RTP
    // ports, which are cleared when their IE is missing.
    void on_status(const KorbEvent& event) {
        ++status_events_;
        rtp_ports_ = event.ie(kRtpPortsIe).value_or(Octets{});
        if (stage_ == Stage::kIdsSent) {
            for (const Octets& segment : cadence_segments(options.tones))
                post(call_id(0), kCadences, ie(kCadencesIe, segment));
            post(call_id(0), kFrequencies, ie(kFrequenciesIe, frequency_table(options.tones)));
            post(call_id(0), kStatus);
            stage_ = Stage::kTablesSent;
        } else if (stage_ == Stage::kTablesSent) {
            stage_ = Stage::kRegistered;
            ++registrations_;
        }
    }

    void poll() {
        std::unique_lock lock{mutex_};
        // The deadline is fixed when the wait begins, so wake-ups by change() do not put off a
        // poll. The result is true only for stopping_, which ends the loop.
        while (!changed_.wait_for(lock, clock::real_time(kPollInterval), [this] { return stopping_; })) {
            if (polls_ && stage_ == Stage::kRegistered) post(call_id(0), kPoll);
        }
    }

    // Guards the state below. It is taken before the link's own mutex and not the other way round,
    // which works because the link calls on_packet() without holding its lock.
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool polls_;
    bool answers_;
    bool stopping_ = false;
    Stage stage_ = Stage::kUnknown;
    uint64_t registrations_ = 0;
    uint64_t registrations_awaited_ = 0;
    uint64_t status_events_ = 0;
    Octets rtp_ports_;
    std::deque<KorbEvent> events_;
    std::deque<KorbEvent> untaken_;
    std::thread poller_;
};

Korb::Korb(KorbOptions options) : model_(std::make_unique<Model>(std::move(options))) {}
Korb::~Korb() = default;

bool Korb::await_registration(Limit limit) { return model_->await_registration(limit); }
void Korb::offer_registration() { model_->offer_registration(); }

bool Korb::command(unsigned port, uint8_t code, const Octets& body) {
    return send({call_id(port), model_->options.slot, code, body});
}

bool Korb::send(const gwlnk::Message& message) {
    return link().acknowledged(link().send_command(gwlnk::encode(message)));
}

bool Korb::sync(Limit limit) { return model_->sync(limit); }

std::optional<KorbEvent> Korb::await_event(uint8_t code, Limit limit) {
    return await_match([code](const KorbEvent& event) { return event.code == code; }, limit);
}

std::optional<KorbEvent> Korb::await_event(unsigned port, uint8_t code, Limit limit) {
    // An event whose call id belongs to no port has an empty port, which equals no number.
    return await_match([=](const KorbEvent& event) { return event.code == code && event.port == port; }, limit);
}

std::optional<KorbEvent> Korb::await_match(const std::function<bool(const KorbEvent&)>& matches, Limit limit) {
    return model_->take(matches, limit);
}

std::vector<KorbEvent> Korb::events() const { return model_->events(); }
uint16_t Korb::rtp_port(unsigned port, unsigned stream) const { return model_->rtp_port(port, stream); }
Octets Korb::mac() const { return model_->interface.mac; }
Octets Korb::call_id_set() const { return model_->call_id_set(); }
void Korb::set_answering(bool answers) { model_->set_answering(answers); }
void Korb::set_polling(bool polls) { model_->set_polling(polls); }
korb::Link& Korb::link() { return *model_->link; }

}  // namespace gw::sim
