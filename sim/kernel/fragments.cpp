/*
 * Puts IPv4 fragments together and cuts datagrams to an MTU. A Reassembler files each fragment
 * under an attempt, keyed by source, destination, identification and protocol, and gives the
 * datagram once the bytes received equal the total that the last fragment revealed. No timer runs:
 * expired attempts go when the next fragment arrives. Nothing here takes a lock, so callers must
 * keep calls to one Reassembler apart.
 */
#include "sim/kernel/fragments.h"

#include <algorithm>

namespace gw::sim::kernel {
namespace {

constexpr std::chrono::seconds kTimeLimit{30};
constexpr size_t kMostAttempts = 64;
// Fragment offsets count in units of 8 bytes.
constexpr size_t kUnit = 8;

void finish_header(std::vector<uint8_t>& datagram, size_t header_length, size_t fragment_word) {
    constexpr size_t kTotalLength = 2;
    constexpr size_t kFragmentWord = 6;
    store_be16(&datagram[kTotalLength], static_cast<uint16_t>(datagram.size()));
    store_be16(&datagram[kFragmentWord], static_cast<uint16_t>(fragment_word));
    // The checksum covers its own field, which must be zero while the sum is computed.
    store_be16(&datagram[Ipv4Header::kChecksumOffset], 0);
    store_be16(&datagram[Ipv4Header::kChecksumOffset], internet_checksum(Bytes{datagram}.first(header_length)));
}

}  // namespace

// False means that the fragment contradicts the others or is malformed, and add() then drops the
// attempt.
bool Reassembler::Attempt::insert(size_t offset, Bytes data, bool last) {
    const size_t end = offset + data.size();
    if (data.empty() || (!last && data.size() % kUnit != 0)) return false;
    // Once the end is known, another last fragment must agree with it and any other must stop
    // short of it.
    if (total && (last ? end != *total : end >= *total)) return false;
    if (last) total = end;

    for (const auto& [start, piece] : pieces) {
        if (start == offset && piece.size() == data.size()) return true;  // a repetition
        // Refuses an overlap, and also any piece that lies beyond a last fragment. With bytes 0 to
        // 1479 held, 16 bytes at offset 1472 are refused, since 1480 > 1472 and 0 < 1488. As
        // pieces never overlap, `received` can reach the total only when there is no gap.
        if (start + piece.size() > offset && (start < end || last)) return false;
    }
    pieces[offset].assign(data.begin(), data.end());
    received += data.size();
    return true;
}

std::list<Reassembler::Attempt>::iterator Reassembler::attempt_for(const Ipv4Header& header) {
    const auto now = clock::now();
    attempts_.remove_if([now](const Attempt& attempt) { return attempt.deadline <= now; });

    const auto found = std::find_if(attempts_.begin(), attempts_.end(), [&header](const Attempt& attempt) {
        const Ipv4Header& key = attempt.key;
        return key.source == header.source && key.destination == header.destination &&
               key.identification == header.identification && key.protocol == header.protocol;
    });
    if (found != attempts_.end()) return found;

    if (attempts_.size() == kMostAttempts) attempts_.pop_front();
    // The deadline counts from the first fragment to arrive, and later ones don't extend it.
    return attempts_.insert(attempts_.end(), {header, now + kTimeLimit});
}

std::optional<std::vector<uint8_t>> Reassembler::add(Bytes fragment) {
    ByteReader in{fragment};
    const Ipv4Header header = *Ipv4Header::read(in);
    const size_t offset = (header.fragment & Ipv4Header::kOffsetMask) * kUnit;

    const auto attempt = attempt_for(header);
    if (!attempt->insert(offset, in.rest(), (header.fragment & Ipv4Header::kMoreFragments) == 0)) {
        attempts_.erase(attempt);
        return std::nullopt;
    }
    if (offset == 0) attempt->header.assign(fragment.begin(), fragment.begin() + header.header_length);
    // An unset total is unequal to any count, so nothing is complete before the last fragment has
    // come.
    if (attempt->received != attempt->total || attempt->header.empty()) return std::nullopt;

    std::vector<uint8_t> whole = std::move(attempt->header);
    const size_t header_length = whole.size();
    // The map is ordered by offset, so appending puts the pieces in place whatever their order of
    // arrival.
    for (const auto& [start, piece] : attempt->pieces) whole.insert(whole.end(), piece.begin(), piece.end());
    attempts_.erase(attempt);
    // The total length field has 16 bits.
    if (whole.size() > UINT16_MAX) return std::nullopt;

    finish_header(whole, header_length, 0);
    return whole;
}

void split_datagram(Bytes datagram, size_t mtu, const std::function<void(Bytes)>& send) {
    if (datagram.size() <= mtu) return send(datagram);

    ByteReader in{datagram};
    const Ipv4Header header = *Ipv4Header::read(in);
    // Each share is rounded down to whole units: an MTU of 1400 and a header of 20 leave 1380,
    // hence 1376. The MTU must leave room for at least 8 bytes after the header, or the loop
    // wouldn't advance.
    const size_t share = (mtu - header.header_length) / kUnit * kUnit;
    for (size_t offset = 0; !in.empty(); offset += share) {
        const Bytes data = in.bytes(std::min(share, in.remaining()));
        std::vector<uint8_t> piece(header.header_length + data.size());
        ByteWriter{piece}.bytes(datagram.first(header.header_length)).bytes(data);
        // The data has been taken from `in` by now, so an empty reader marks the last fragment.
        finish_header(piece, header.header_length, offset / kUnit | (in.empty() ? 0 : Ipv4Header::kMoreFragments));
        send(piece);
    }
}

}  // namespace gw::sim::kernel
