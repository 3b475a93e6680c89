/*
 * Runs an RTP endpoint on one UDP socket with a thread of its own. Each pass waits briefly for
 * input, then takes the mutex, stores what has arrived and sends the voice packets that are due.
 * Outgoing packets go from the voice through encode() and the sending transform to the socket;
 * incoming ones go through the receiving transform to decode() and are kept beside their raw
 * bytes. The other methods change or copy that state under the same mutex, which is not recursive,
 * so a voice or transform must not call a method that locks.
 */
#include "sim/models/far_party/far_party.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>

#include <cstdio>
#include <cstdlib>

#include "sim/models/audio/tones.h"

namespace gw::sim::far_party {
namespace {

constexpr int kPassMs = 2;  // real time

// After a longer stall it goes on from now, instead of sending a burst that no jitter buffer would hold.
constexpr std::chrono::seconds kLongestCatchUp{2};

sockaddr_in socket_address(Address address) {
    return {.sin_family = AF_INET, .sin_port = htons(address.port), .sin_addr = {htonl(address.host)}, .sin_zero = {}};
}

void require(bool done, const char* step) {
    if (done) return;
    std::perror(step);
    std::abort();
}

platform::Descriptor open_socket(const Options& options) {
    platform::Descriptor socket{::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)};
    // With a group, the socket is bound to the group's address, and the host's own address only
    // picks the interface.
    const sockaddr_in local = socket_address({options.group != 0 ? options.group : options.address, options.port});
    require(::bind(socket.get(), reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0, "far party: bind");

    const in_addr interface { htonl(options.address) };
    const int off = 0;
    ::setsockopt(socket.get(), IPPROTO_IP, IP_MULTICAST_IF, &interface, sizeof interface);
    ::setsockopt(socket.get(), IPPROTO_IP, IP_MULTICAST_LOOP, &off, sizeof off);
    if (options.group != 0) {
        const ip_mreq membership{local.sin_addr, interface};
        require(::setsockopt(socket.get(), IPPROTO_IP, IP_ADD_MEMBERSHIP, &membership, sizeof membership) == 0,
                "far party: join");
    }
    return socket;
}

// If port 0 was asked for, the system chose one at bind, so the real number is read back from the
// socket.
uint16_t bound_port(int socket) {
    sockaddr_in local{};
    socklen_t size = sizeof local;
    ::getsockname(socket, reinterpret_cast<sockaddr*>(&local), &size);
    return ntohs(local.sin_port);
}

// An empty transform passes the datagram on unchanged; none from a transform stays none.
std::optional<Octets> transformed(const Transform& transform, const Octets& datagram) {
    return transform ? transform(datagram) : datagram;
}

}  // namespace

Voice sine_voice(double hz, audio::Law law) {
    // The position runs on from packet to packet, so that the sine has no jump where they join:
    // after 160 samples the next packet starts at sample 160.
    return [hz, law, position = uint64_t{0}](MutableBytes samples) mutable {
        copy_bytes(samples, audio::encode(law, audio::tone({{hz}}, samples.size(), position)));
        position += samples.size();
    };
}

// The thread is the last member, so it starts once all the others are ready, and is stopped and
// joined before any of them goes.
FarParty::FarParty(Options options)
    : options_(options),
      socket_(open_socket(options)),
      port_(bound_port(socket_.get())),
      next_{.payload_type = options.payload_type, .sequence = 1000, .ssrc = options.ssrc},
      thread_([this](const std::stop_token& stop) {
          while (!stop.stop_requested()) pass();
      }) {}

void FarParty::speak(Address to, Voice voice) {
    const std::lock_guard lock{mutex_};
    listener_ = to;
    voice_ = std::move(voice);
    // The first packet carries the marker and is due at once. The sequence number and timestamp go
    // on from earlier speech.
    next_.marker = true;
    due_ = clock::now();
}

void FarParty::fall_silent() { speak({}, nullptr); }

void FarParty::set_ssrc(uint32_t ssrc) {
    const std::lock_guard lock{mutex_};
    next_.ssrc = ssrc;
}

void FarParty::set_transforms(Transform sending, Transform receiving) {
    const std::lock_guard lock{mutex_};
    sending_ = std::move(sending);
    receiving_ = std::move(receiving);
}

// Takes no lock: send_due_packets() calls this while it holds the mutex, and locking again would
// deadlock.
void FarParty::send(Address to, Bytes datagram) const {
    const sockaddr_in peer = socket_address(to);
    ::sendto(socket_.get(), datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&peer), sizeof peer);
}

std::vector<Datagram> FarParty::datagrams() const {
    const std::lock_guard lock{mutex_};
    std::vector<Datagram> all;
    all.reserve(arrivals_.size());
    for (const Arrival& arrival : arrivals_) all.push_back(arrival.datagram);
    return all;
}

std::vector<RtpPacket> FarParty::packets() const {
    const std::lock_guard lock{mutex_};
    std::vector<RtpPacket> all;
    for (const Arrival& arrival : arrivals_) {
        if (arrival.packet) all.push_back(*arrival.packet);
    }
    return all;
}

Octets FarParty::heard() const {
    Octets samples;
    // packets() takes the lock itself, so it must not be held here.
    for (const RtpPacket& packet : packets())
        samples.insert(samples.end(), packet.payload.begin(), packet.payload.end());
    return samples;
}

void FarParty::forget() {
    const std::lock_guard lock{mutex_};
    // Datagrams still waiting in the socket are read first, or they would turn up after the list
    // was cleared.
    receive();
    arrivals_.clear();
}

void FarParty::pass() {
    // The wait is outside the lock, so callers are not held up by it. Its timeout bounds how long
    // a due packet or a stop request goes unnoticed.
    pollfd readable{socket_.get(), POLLIN, 0};
    ::poll(&readable, 1, kPassMs);

    const std::lock_guard lock{mutex_};
    receive();
    send_due_packets();
}

// Needs the mutex held. The socket does not block, so a negative size ends the loop once it is
// empty.
void FarParty::receive() {
    for (;;) {
        std::array<uint8_t, 2048> buffer;
        sockaddr_in peer{};
        socklen_t peer_size = sizeof peer;
        const ssize_t size =
            ::recvfrom(socket_.get(), buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&peer), &peer_size);
        if (size < 0) return;

        Datagram datagram{
            {ntohl(peer.sin_addr.s_addr), ntohs(peer.sin_port)}, {buffer.begin(), buffer.begin() + size}, clock::now()};
        const auto plain = transformed(receiving_, datagram.bytes);
        // A datagram that the transform or decode() refuses is still kept, without a packet.
        arrivals_.push_back({std::move(datagram), plain ? decode(*plain) : std::nullopt});
        if (arrivals_.size() > kKept) arrivals_.pop_front();
    }
}

void FarParty::send_due_packets() {
    if (!voice_) return;
    const clock::Duration now = clock::now();
    // With an interval of 20 ms, a stall that leaves the due time 100 ms behind sends six packets
    // at once, for 100, 80, 60, 40, 20 and 0 ms ago. If it is 3 s behind, the due time becomes now
    // and one packet goes out.
    if (now - due_ > kLongestCatchUp) due_ = now;

    const unsigned samples = options_.interval_ms * audio::kSamplesPerMs;
    for (; due_ <= now; due_ += std::chrono::milliseconds{options_.interval_ms}) {
        next_.payload.resize(samples);
        voice_(next_.payload);
        if (const auto datagram = transformed(sending_, encode(next_))) send(listener_, *datagram);

        // These advance even when the transform loses the packet, so the listener sees a gap, as
        // after a loss on the network.
        next_.marker = false;
        ++next_.sequence;
        next_.timestamp += samples;
    }
}

}  // namespace gw::sim::far_party
