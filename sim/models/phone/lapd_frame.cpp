/*
 * Converts between Frame and the octets of a LAPD frame with a two-octet address and, except for
 * unnumbered frames, a two-octet control field. Both directions need to know which side sent the
 * frame, since the command bit has opposite meanings for the two sides. decode_frame() fills in
 * all fields first and then accepts or refuses the frame as a whole.
 */
#include "sim/models/phone/lapd_frame.h"

namespace gw::sim::phone {
namespace {

using Kind = Frame::Kind;

constexpr uint8_t kUnnumberedPollFinal = 0x10;

// The low two bits are 11 for unnumbered and 01 for supervisory frames; an information frame has 0
// in the lowest.
bool is_unnumbered(uint8_t control) { return (control & 3) == 3; }

bool is_well_formed(const Frame& frame) {
    const bool empty = frame.information.empty();
    switch (frame.kind) {
        case Kind::kI:
        case Kind::kUi: return frame.command;
        case Kind::kRr:
        case Kind::kRnr:
        case Kind::kRej: return empty;
        case Kind::kSabme:
        case Kind::kDisc: return frame.command && empty;
        case Kind::kUa:
        case Kind::kDm: return !frame.command && empty;
        case Kind::kFrmr: return !frame.command;
        case Kind::kXid: return true;
    }
    // decode_frame() casts a raw octet to Kind, so a value outside the list ends here and is
    // refused.
    return false;
}

}  // namespace

Octets encode(const Frame& frame, Side sender) {
    // The bit is 1 for a command from the exchange or a response from the user side, and 0 for the
    // other two.
    const bool cr_bit = frame.command == (sender == Side::kExchange);
    Octets octets;
    const auto put = [&](int value) { octets.push_back(static_cast<uint8_t>(value)); };

    // The lowest bit of the first octet is 0 because a second follows, which ends the address with
    // a 1. SAPI 0, TEI 64 in a command from the exchange gives 0x02 0x81.
    put(frame.sapi << 2 | (cr_bit ? 2 : 0));
    put(frame.tei << 1 | 1);
    if (is_unnumbered(raw(frame.kind))) {
        put(raw(frame.kind) | (frame.poll_final ? kUnnumberedPollFinal : 0));
    } else {
        // N(S) 3, N(R) 5 with the poll bit gives 0x06 0x0B. A supervisory frame has its kind in
        // place of N(S).
        put(frame.kind == Kind::kI ? frame.ns << 1 : raw(frame.kind));
        put(frame.nr << 1 | (frame.poll_final ? 1 : 0));
    }
    octets.insert(octets.end(), frame.information.begin(), frame.information.end());
    return octets;
}

std::optional<Frame> decode_frame(Bytes octets, Side sender) {
    ByteReader reader{octets};
    const uint8_t high = reader.u8();
    const uint8_t low = reader.u8();
    const uint8_t control = reader.u8();

    Frame frame;
    frame.sapi = high >> 2;
    frame.tei = low >> 1;
    frame.command = ((high & 2) != 0) == (sender == Side::kExchange);
    if (is_unnumbered(control)) {
        // The poll/final bit must go before the comparison with Kind: 0x7F becomes kind 0x6F with
        // poll_final set.
        frame.kind = static_cast<Kind>(control & ~kUnnumberedPollFinal);
        frame.poll_final = (control & kUnnumberedPollFinal) != 0;
    } else {
        const uint8_t second = reader.u8();
        frame.kind = (control & 1) == 0 ? Kind::kI : static_cast<Kind>(control);
        // Has a meaning only for kI; in a supervisory frame these bits belong to the kind.
        frame.ns = control >> 1;
        frame.nr = second >> 1;
        frame.poll_final = (second & 1) != 0;
    }
    frame.information.assign(reader.rest().begin(), reader.rest().end());

    const bool two_octet_address = (high & 1) == 0 && (low & 1) == 1;
    // Input that is too short is caught here, by reader.ok(), and not at the single reads above.
    if (!reader.ok() || !two_octet_address || !is_well_formed(frame)) return std::nullopt;
    return frame;
}

}  // namespace gw::sim::phone
