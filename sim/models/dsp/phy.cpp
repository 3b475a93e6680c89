/*
 * Answers reads and writes of a PHY's registers from an array and the state of the cable. Status,
 * partner and mode are worked out at each read, so they follow the cable and the control register
 * at once; a value written to them is stored but never read back.
 */
#include "sim/models/dsp/phy.h"

namespace gw::sim::dsp {
namespace {

enum Register : unsigned { kControl = 0, kStatus = 1, kAdvertisement = 4, kPartner = 5, kMode = 31 };

// Control
constexpr uint16_t kReset = 0x8000;
constexpr uint16_t kSpeed100 = 0x2000;
constexpr uint16_t kNegotiate = 0x1000;
constexpr uint16_t kPowerDown = 0x0800;
constexpr uint16_t kRestartNegotiation = 0x0200;
constexpr uint16_t kFullDuplex = 0x0100;

// Status
constexpr uint16_t kAbilities = 0x7809;
constexpr uint16_t kNegotiated = 0x0020;
constexpr uint16_t kLinkUp = 0x0004;

// Advertisement and partner
constexpr uint16_t kAcknowledge = 0x4000;
constexpr uint16_t k100Full = 0x0100;
constexpr uint16_t k100Half = 0x0080;
constexpr uint16_t k10Full = 0x0040;
constexpr uint16_t kEveryMode = 0x01E1;

}  // namespace

void Phy::reset() {
    registers_ = {};
    registers_[kControl] = kSpeed100 | kNegotiate | kFullDuplex;
    registers_[kAdvertisement] = kEveryMode;
}

bool Phy::link_up() const { return plugged_ && (registers_[kControl] & kPowerDown) == 0; }

// Bits 4 to 2 of the vendor's register: full duplex, 100 Mbit/s, 10 Mbit/s.
uint16_t Phy::resolved_mode() const {
    // These bits decide only while negotiation is off. With it on, speed is chosen before duplex:
    // an advertisement of 0x00C0, 100 half and 10 full, resolves to 100 half, 0x08.
    bool fast = (registers_[kControl] & kSpeed100) != 0;
    bool full = (registers_[kControl] & kFullDuplex) != 0;
    if ((registers_[kControl] & kNegotiate) != 0) {
        fast = (registers_[kAdvertisement] & (k100Full | k100Half)) != 0;
        full = (registers_[kAdvertisement] & (fast ? k100Full : k10Full)) != 0;
    }
    return (full ? 0x10 : 0) | (fast ? 0x08 : 0x04);
}

uint16_t Phy::read(unsigned number) const {
    number %= registers_.size();
    switch (number) {
        case kStatus: return kAbilities | (link_up() ? kLinkUp | kNegotiated : 0);
        case kPartner: return link_up() ? kAcknowledge | kEveryMode : 0;
        case kMode: return link_up() ? resolved_mode() : 0;
        default: return registers_[number];
    }
}

// A reset and a negotiation are over at once.
void Phy::write(unsigned number, uint16_t value) {
    number %= registers_.size();
    if (number != kControl) {
        registers_[number] = value;
    } else if ((value & kReset) != 0) {
        // The other bits of the written value are ignored, and the cable stays as it was.
        reset();
    } else {
        // The restart bit clears itself, so a host that polls it sees the negotiation finished.
        registers_[kControl] = value & ~kRestartNegotiation;
    }
}

}  // namespace gw::sim::dsp
