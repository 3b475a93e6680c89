/*
 * Keeps each packet in one vector, where `start`, `length` and `end` mark off headroom, data and
 * tailroom. Allocation takes a buffer from the calling thread's pool or the heap. Push, pull, put
 * and trim only move the marks and abort when the room is lacking, so a caller first makes room
 * with gwk_packet_make_writable(). Growing the storage may move it, so a data pointer fetched
 * earlier must then be fetched again.
 */
#include "sim/kernel/packets.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "sim/kernel/allocations.h"

#ifndef __has_feature
#define __has_feature(feature) 0
#endif

namespace gw::sim::kernel {
namespace {

// Under the address sanitizer every packet is new and of its exact size, so that a stray access shows.
#if defined(__SANITIZE_ADDRESS__) || __has_feature(address_sanitizer)
constexpr size_t kPoolSize = 0;
#else
constexpr size_t kPoolSize = 16;
#endif

// One pool per thread needs no lock. A packet joins the pool of the thread that frees it,
// whichever thread allocated it.
thread_local std::vector<std::unique_ptr<gwk_packet>> pool;

// A real kernel stops here too.
void require(bool condition, const char* call) {
    if (condition) return;
    std::fprintf(stderr, "kernel: %s goes beyond the packet\n", call);
    std::abort();
}

// The marks are offsets into the storage, so all of them move by the same shift: with start 2 and
// 16 wanted, 14 bytes go in front and start becomes 16.
[[gnu::cold, gnu::noinline]] void add_headroom(gwk_packet& packet, size_t shift) {
    packet.storage.insert(packet.storage.begin(), shift, 0);
    packet.start += shift;
    packet.end += shift;
    if (packet.link_header) *packet.link_header += shift;
}

[[gnu::cold, gnu::noinline]] void grow_storage(gwk_packet& packet) { packet.storage.resize(packet.end); }

// `end` never shrinks here, so shorter data leaves the rest as tailroom. Start 14, length 100 and
// tailroom 20 need an end of at least 134.
inline void make_tailroom(gwk_packet& packet, size_t tailroom) {
    packet.end = std::max(packet.end, packet.start + packet.length + tailroom);
    if (packet.storage.size() < packet.end) grow_storage(packet);
}

}  // namespace

gwk_packet* make_packet(Bytes link_header, Bytes data) {
    gwk_packet* const packet = gwk_packet_alloc(link_header.size(), data.size());
    if (packet == nullptr) return nullptr;

    copy_bytes(packet->storage, link_header);
    if (!link_header.empty()) packet->link_header = 0;
    replace_data(*packet, data);
    return packet;
}

void replace_data(gwk_packet& packet, Bytes data) {
    // The length comes first, because make_tailroom() and bytes() work from it. `data` must not
    // lie in this packet, whose storage may move before the copy.
    packet.length = data.size();
    make_tailroom(packet, 0);
    copy_bytes(packet.bytes(), data);
}

}  // namespace gw::sim::kernel

using namespace gw::sim::kernel;

gwk_packet* gwk_packet_alloc(size_t headroom, size_t size) {
    if (!count_allocation()) return nullptr;

    gwk_packet* packet = nullptr;
    if (pool.empty()) {
        packet = new gwk_packet;
    } else {
        packet = pool.back().release();
        pool.pop_back();
        packet->storage.clear();  // else the headroom that its last user added would stay, and grow with each use
    }
    packet->start = headroom;
    // With no data yet, the whole size becomes tailroom: headroom 14 and size 100 give end 114.
    packet->length = packet->end = 0;
    packet->link_header.reset();
    make_tailroom(*packet, size);
    return packet;
}

void gwk_packet_free(gwk_packet* packet) {
    if (packet == nullptr) return;
    count_release();
    std::unique_ptr<gwk_packet> owner{packet};
    // When the pool is full, `owner` deletes the packet on return.
    if (pool.size() != kPoolSize) pool.push_back(std::move(owner));
}

bool gwk_packet_make_writable(gwk_packet* packet, size_t headroom, size_t tailroom) {
    // Headroom goes first, since the tailroom is reckoned from the shifted start.
    if (packet->start < headroom) add_headroom(*packet, headroom - packet->start);
    make_tailroom(*packet, tailroom);
    return true;
}

uint8_t* gwk_packet_data(gwk_packet* packet) { return packet->bytes().data(); }
size_t gwk_packet_length(const gwk_packet* packet) { return packet->length; }
size_t gwk_packet_headroom(const gwk_packet* packet) { return packet->start; }
size_t gwk_packet_tailroom(const gwk_packet* packet) { return packet->end - packet->start - packet->length; }

uint8_t* gwk_packet_push(gwk_packet* packet, size_t count) {
    require(count <= packet->start, __func__);
    packet->start -= count;
    packet->length += count;
    return gwk_packet_data(packet);
}

void gwk_packet_pull(gwk_packet* packet, size_t count) {
    require(count <= packet->length, __func__);
    packet->start += count;
    packet->length -= count;
}

uint8_t* gwk_packet_put(gwk_packet* packet, size_t count) {
    require(count <= gwk_packet_tailroom(packet), __func__);
    packet->length += count;
    return packet->bytes().last(count).data();
}

void gwk_packet_trim(gwk_packet* packet, size_t length) {
    require(length <= packet->length, __func__);
    // `end` stays, so the bytes cut off become tailroom.
    packet->length = length;
}

uint8_t* gwk_packet_link_header(gwk_packet* packet) {
    return packet->link_header ? &packet->storage[*packet->link_header] : nullptr;
}

// Nothing is remembered about a packet here.
void gwk_packet_changed(gwk_packet* /*packet*/) {}
