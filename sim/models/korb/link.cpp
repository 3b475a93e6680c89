/*
 * Exchanges packets with the board over UDP: numbers and sends them, resends those that need an
 * acknowledgement, answers the board's, and can lose, repeat, delay or refuse packets on purpose.
 * One thread runs Engine::pass(), once a tick or sooner when a datagram comes; it reads both
 * sockets, sends what is due, and hands over what take() has put in the inbox. Calls on Link share
 * its queues under the engine's mutex. Of the packets that need an acknowledgement only the oldest
 * is under way; its answer, or giving it up, lets the next one go.
 */
#include "sim/models/korb/link.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <thread>
#include <utility>

namespace gw::sim::korb {
namespace {

using namespace std::chrono_literals;

constexpr clock::Duration kTick = 10ms;
constexpr clock::Duration kDuplicateWindow = 3s;
constexpr size_t kHistory = 4096;
constexpr Link::Ticket kNoTicket = 0;  // of a packet that asks for no acknowledgement

sockaddr_in socket_name(Endpoint endpoint) { return {AF_INET, htons(endpoint.port), {htonl(endpoint.address)}, {}}; }

class UdpSocket {
public:
    // The first step that fails clears ok_, and the later ones are then skipped. SO_REUSEADDR has
    // to be set before bind() to count for it.
    explicit UdpSocket(Endpoint local) : fd_(socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)) {
        const sockaddr_in name = socket_name(local);
        set(SOL_SOCKET, SO_REUSEADDR, 1);
        ok_ = ok_ && bind(fd_, reinterpret_cast<const sockaddr*>(&name), sizeof name) == 0;
    }
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;
    ~UdpSocket() { close(fd_); }

    [[nodiscard]] bool ok() const { return ok_; }
    [[nodiscard]] int fd() const { return fd_; }

    template <typename Value>
    void set(int level, int option, const Value& value) {
        ok_ = ok_ && setsockopt(fd_, level, option, &value, sizeof value) == 0;
    }

    void send(Bytes datagram, Endpoint to) const {
        const sockaddr_in name = socket_name(to);
        sendto(fd_, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&name), sizeof name);
    }

    // Only the datagram and its source are filled in.
    [[nodiscard]] std::optional<Arrival> receive() const {
        // A longer datagram is cut to 2048 octets. The socket doesn't block, so a negative length
        // may just mean that nothing is there.
        Arrival arrival{.datagram = Buffer(2048)};
        sockaddr_in name{};
        socklen_t name_length = sizeof name;
        const ssize_t length = recvfrom(fd_, arrival.datagram.data(), arrival.datagram.size(), 0,
                                        reinterpret_cast<sockaddr*>(&name), &name_length);
        if (length < 0) return std::nullopt;
        arrival.datagram.resize(length);
        arrival.from = {ntohl(name.sin_addr.s_addr), ntohs(name.sin_port)};
        return arrival;
    }

private:
    int fd_;
    bool ok_ = true;
};

// An error reply has 3 instead of 2 as its second octet and lacks entry 130; entry 129 comes only
// with kReply. The reply needs an acknowledgement, so submit() queues it like a command.
std::optional<Packet> answer_bind_request(const Arrival& request, Endpoint own, NatAnswer how) {
    if (how == NatAnswer::kNone) return std::nullopt;

    const bool error = how == NatAnswer::kError || how == NatAnswer::kErrorWithoutCode;
    Buffer payload{1, static_cast<uint8_t>(error ? 3 : 2)};
    append_nat_address(payload, 1, own);
    append_nat_address(payload, 2, request.from);
    if (how == NatAnswer::kReply) append_nat_address(payload, 129, request.from);
    if (!error) append_nat_address(payload, 130, {0, kLinkGroup.port});
    if (how == NatAnswer::kError) payload.insert(payload.end(), {132, 2, 0, 4});
    return Packet{.type = kGeneralReply, .flags = kFlagNeedAck | kFlagSubControl, .payload = payload};
}

}  // namespace

class Link::Engine {
public:
    explicit Engine(LinkOptions options)
        : options_(std::move(options)), unicast_({options_.address, options_.port}), group_(kLinkGroup) {
        // What the bound socket sends to the group leaves by the interface that has its address.
        const in_addr own{htonl(options_.address)};
        group_.set(IPPROTO_IP, IP_ADD_MEMBERSHIP, ip_mreq{{htonl(kLinkGroup.address)}, own});
    }

    // Apart from construction and destruction, because on_packet may call the Link.
    void start() {
        thread_ = std::thread{[this] {
            while (!stopping_) pass();
        }};
    }
    // Waits for the pass under way, callbacks included, so on_packet must not destroy the Link:
    // the thread would join itself.
    void stop() {
        stopping_ = true;
        thread_.join();
    }

private:
    friend class Link;

    struct Outgoing {
        Ticket ticket = 0;
        uint16_t sequence = 0;
        Buffer datagram;
        Endpoint to;
        unsigned sendings = 0;
        // In waiting_ the time of the next resend, in delayed_ the time to leave.
        clock::Duration due{};
    };
    struct LastPacket {
        Buffer datagram;
        clock::Duration time{};
    };

    void pass() {
        std::array<pollfd, 2> sockets{{{unicast_.fd(), POLLIN, 0}, {group_.fd(), POLLIN, 0}}};
        const timespec wait{0, static_cast<long>(clock::real_time(kTick).count())};
        ppoll(sockets.data(), sockets.size(), &wait, nullptr);

        std::unique_lock lock{mutex_};
        read(unicast_);
        read(group_);
        if (!waiting_.empty() && waiting_.front().due <= clock::now()) send_oldest();
        send_delayed();
        changed_.notify_all();

        // Without on_packet the inbox is left to receive(). With it, the inbox is emptied under
        // the same lock that filled it, so receive() finds nothing.
        if (!options_.on_packet) return;
        const std::deque<Arrival> packets = std::exchange(inbox_, {});
        // The callbacks may call the Link, which takes this mutex itself.
        lock.unlock();
        for (const Arrival& packet : packets) options_.on_packet(packet);
    }

    // The rest run under the lock.

    void read(const UdpSocket& socket) {
        while (auto arrival = socket.receive()) {
            auto decoded = decode(arrival->datagram, arrival->from.address, options_.constants);
            // What the link sends to the group can come back on the group socket.
            if (!decoded || arrival->from == own()) continue;
            arrival->packet = std::move(decoded->packet);
            arrival->valid = decoded->valid;
            arrival->on_group = &socket == &group_;
            arrival->time = clock::now();

            // Noted before the faults apply, so history() also shows packets that are then lost.
            history_.push_back(*arrival);
            if (history_.size() > kHistory) history_.pop_front();
            for (unsigned n = copies(); n > 0; --n) take(*arrival);
        }
    }

    void take(const Arrival& arrival) {
        const Packet& packet = arrival.packet;
        if (packet.has(kFlagNeedAck)) {
            // With refuse at 2, the next two packets that need an acknowledgement get a NAK, and
            // the third is accepted if it is valid.
            const bool accepted = arrival.valid && options_.faults.refuse == 0;
            if (options_.faults.refuse > 0) --options_.faults.refuse;
            answer(arrival, accepted ? kFlagAck : kFlagNak);
            // A repeat is acknowledged again, because the first answer may have been lost, but it
            // is not taken again. A refused packet never reaches is_repeat(), so its resend is not
            // mistaken for a repeat.
            if (!accepted || is_repeat(arrival)) return;
        }
        if (!arrival.valid) return;

        if (packet.type == kControlEvent) {
            take_answer(arrival);
        } else if (packet.is_nat_test() && packet.payload.size() > 1 && packet.payload[1] == 1) {
            if (auto reply = answer_bind_request(arrival, own(), options_.faults.nat)) submit(*reply, arrival.from);
        } else {
            // Packets sent without a destination now go to where this event came from.
            if (packet.type == kMpppEvent) options_.board = arrival.from;
            inbox_.push_back(arrival);
        }
    }

    // Asks for no acknowledgement itself, so it leaves without queueing behind the waiting
    // packets.
    void answer(const Arrival& arrival, uint8_t verdict) {
        const auto flags = static_cast<uint8_t>(verdict | (arrival.packet.flags & kFlagPartialMac));
        submit({.type = kControlEvent, .flags = flags, .reference = arrival.packet.sequence}, arrival.from);
    }

    // Compares the whole datagram with the last accepted one from the same source, then remembers
    // the new one. The 3 s count from the latest copy: of copies at 0, 2 and 4 s, the last is
    // still a repeat.
    bool is_repeat(const Arrival& arrival) {
        LastPacket& noted = last_packets_[{arrival.from.address, arrival.from.port}];
        const LastPacket last = std::exchange(noted, {arrival.datagram, arrival.time});
        return last.datagram == arrival.datagram && arrival.time - last.time < kDuplicateWindow;
    }

    void take_answer(const Arrival& arrival) {
        // A late answer, to a packet already settled or given up, is ignored here.
        if (waiting_.empty() || waiting_.front().sequence != arrival.packet.reference) return;
        // A multicast packet is settled by whoever answers first; otherwise the address must fit,
        // but the port need not.
        if (waiting_.front().to != kLinkGroup && waiting_.front().to.address != arrival.from.address) return;

        if (arrival.packet.has(kFlagAck)) {
            next();
        } else if (arrival.packet.has(kFlagNak)) {
            // Goes out at once instead of when it is due, and counts as one of the resends.
            send_oldest();
        }
    }

    Ticket submit(Packet packet, Endpoint to) {
        // Runs from 1 to 0xFFFE and then on from 0, so 0xFFFF is never used.
        sequence_ = (sequence_ + 1) % 0xFFFF;
        packet.version = options_.version;
        packet.sequence = sequence_;
        Outgoing outgoing{kNoTicket, sequence_, encode(packet, options_.address, options_.constants), to};
        if (!packet.has(kFlagNeedAck)) {
            transmit(outgoing);
            return kNoTicket;
        }

        outgoing.ticket = ++last_ticket_;
        waiting_.push_back(std::move(outgoing));
        if (waiting_.size() == 1) send_oldest();
        return last_ticket_;
    }

    void send_oldest() {
        Outgoing& oldest = waiting_.front();
        // With 4 resends the packet goes out five times, at counts 0 to 4, and the next call gives
        // it up. next() removes the entry, so the reference must not be used after it.
        if (oldest.sendings++ > options_.resends) {
            unacknowledged_.insert(oldest.ticket);
            next();
            return;
        }
        oldest.due = clock::now() + options_.resend_interval;
        transmit(oldest);
    }

    void next() {
        waiting_.pop_front();
        if (!waiting_.empty()) send_oldest();
    }

    // Works on a copy, since the entry in waiting_ must keep its resend time. With zero copies the
    // datagram is lost and nobody is told.
    void transmit(Outgoing outgoing) {
        outgoing.due = clock::now() + options_.faults.delay;
        delayed_.insert(delayed_.end(), copies(), outgoing);
        send_delayed();
    }

    void send_delayed() {
        // Keeps the order: after the delay is shortened, a newer datagram still waits behind an
        // older one.
        for (; !delayed_.empty() && delayed_.front().due <= clock::now(); delayed_.pop_front()) {
            unicast_.send(delayed_.front().datagram, delayed_.front().to);
        }
    }

    // How often the faults let one datagram through.
    unsigned copies() {
        const LinkFaults& faults = options_.faults;
        // The remainder is 0 to 99, so 0 percent never hits and 100 always does.
        if (faults.silent || random_() % 100 < faults.loss_percent) return 0;
        return random_() % 100 < faults.duplicate_percent ? 2 : 1;
    }

    [[nodiscard]] Endpoint own() const { return {options_.address, options_.port}; }

    [[nodiscard]] bool is_waiting(Ticket ticket) const {
        return std::any_of(waiting_.begin(), waiting_.end(), [&](const Outgoing& out) { return out.ticket == ticket; });
    }

    // Guards the queues, the options and the counters. send_raw() uses the unicast socket without
    // it, as the descriptor stays the same after construction.
    std::mutex mutex_;
    std::condition_variable changed_;
    LinkOptions options_;
    UdpSocket unicast_;
    UdpSocket group_;
    // Has the default seed, so each link draws the same series of numbers.
    std::minstd_rand random_;

    uint16_t sequence_ = 0;
    Ticket last_ticket_ = 0;
    std::deque<Outgoing> waiting_;  // the first is in flight
    std::deque<Outgoing> delayed_;
    // Holds 0 from the start, so acknowledged() is false for a packet that asked for no
    // acknowledgement.
    std::set<Ticket> unacknowledged_{kNoTicket};

    std::map<std::pair<uint32_t, uint16_t>, LastPacket> last_packets_;  // by source
    std::deque<Arrival> inbox_;
    std::deque<Arrival> history_;

    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

Link::Link(LinkOptions options) : engine_(std::make_unique<Engine>(std::move(options))) { engine_->start(); }

Link::~Link() { engine_->stop(); }

bool Link::ok() const { return engine_->unicast_.ok() && engine_->group_.ok(); }

Link::Ticket Link::send_command(Buffer payload) { return send({.flags = kFlagNeedAck, .payload = std::move(payload)}); }

Link::Ticket Link::send_multicast_command(Buffer payload) {
    return send({.flags = kFlagNeedAck | kFlagMulticast, .payload = std::move(payload)}, kLinkGroup);
}

Link::Ticket Link::send(Packet packet, std::optional<Endpoint> to) {
    const std::lock_guard lock{engine_->mutex_};
    return engine_->submit(std::move(packet), to.value_or(engine_->options_.board));
}

// Goes around the queue, the sequence numbers and the faults. board() takes the lock, so it must
// not be held here.
void Link::send_raw(Bytes datagram, std::optional<Endpoint> to) {
    engine_->unicast_.send(datagram, to.value_or(board()));
}

// A ticket that has left the queue was either acknowledged or noted as unacknowledged; running
// into the time limit gives false too.
bool Link::acknowledged(Ticket ticket, Limit limit) {
    std::unique_lock lock{engine_->mutex_};
    return engine_->changed_.wait_for(lock, limit, [&] { return !engine_->is_waiting(ticket); }) &&
           !engine_->unacknowledged_.contains(ticket);
}

// True also when packets were given up; it says only that none is waiting.
bool Link::flush(Limit limit) {
    std::unique_lock lock{engine_->mutex_};
    return engine_->changed_.wait_for(lock, limit, [&] { return engine_->waiting_.empty(); });
}

// Wakes nobody itself: those in acknowledged() are woken by the next pass. Copies already in
// delayed_ still leave.
void Link::abandon() {
    const std::lock_guard lock{engine_->mutex_};
    for (const auto& outgoing : engine_->waiting_) engine_->unacknowledged_.insert(outgoing.ticket);
    engine_->waiting_.clear();
}

std::optional<Arrival> Link::receive(Limit limit) {
    std::unique_lock lock{engine_->mutex_};
    if (!engine_->changed_.wait_for(lock, limit, [&] { return !engine_->inbox_.empty(); })) return std::nullopt;
    Arrival arrival = std::move(engine_->inbox_.front());
    engine_->inbox_.pop_front();
    return arrival;
}

std::vector<Arrival> Link::history() const {
    const std::lock_guard lock{engine_->mutex_};
    return {engine_->history_.begin(), engine_->history_.end()};
}

Endpoint Link::board() const {
    const std::lock_guard lock{engine_->mutex_};
    return engine_->options_.board;
}

void Link::set_board(Endpoint board) {
    const std::lock_guard lock{engine_->mutex_};
    engine_->options_.board = board;
}

void Link::set_faults(const LinkFaults& faults) {
    const std::lock_guard lock{engine_->mutex_};
    engine_->options_.faults = faults;
}

}  // namespace gw::sim::korb
