#include "app/core/net/phy.h"

#include <optional>

#include "app/core/clock.h"
#include "app/core/hooks.h"

namespace gw::core {
namespace {

constexpr uint16_t kNoAnswer = 0xFFFF;
constexpr int kRetries = 10;
constexpr uint32_t kPollMs = 10;
constexpr uint32_t kPatienceMs = 5000;
constexpr uint32_t kAccessMs = 5000;  // for one register access, retries included
constexpr uint32_t kNegotiationMs = 2000;

enum Register : uint32_t { kControl = 0, kStatus = 1, kAdvertisement = 4, kPartner = 5, kResolvedMode = 31 };

enum Control : uint16_t {
    kReset = 1 << 15,
    kLoopBack = 1 << 14,
    kSpeed100 = 1 << 13,
    kNegotiate = 1 << 12,
    kPowerDown = 1 << 11,
    kIsolate = 1 << 10,
    kRestart = 1 << 9,
    kFullDuplex = 1 << 8,
    kCollisionTest = 1 << 7,
};

enum Status : uint16_t {
    kCan100Full = 1 << 14,
    kCan100Half = 1 << 13,
    kCan10Full = 1 << 12,
    kCan10Half = 1 << 11,
    kCanNegotiate = 1 << 3,
    kLinkUp = 1 << 2,
};

// Of the advertisement and of the link partner.
enum Ability : uint16_t {
    kAcknowledge = 1 << 14,
    kRemoteFault = 1 << 13,
    k100Full = 1 << 8,
    k100Half = 1 << 7,
    k10Full = 1 << 6,
    k10Half = 1 << 5,
    kSelector = 1,
};

constexpr bool has(uint16_t word, uint16_t bits) { return (word & bits) == bits; }

constexpr uint32_t phy_address(int port) { return port == 0 ? 2 : 1; }

void change_control(int port, unsigned clear, unsigned set) {
    setphyregister(port, kControl, static_cast<uint16_t>((getphyregister(port, kControl) & ~clear) | set));
}

void set_mode(int port, LinkMode mode, unsigned clear = 0, unsigned set = 0) {
    change_control(port, clear | kSpeed100 | kFullDuplex,
                   set | (mode.speed100 ? kSpeed100 : 0) | (mode.full ? kFullDuplex : 0));
}

// The first reading that is `done`; none when the PHY does not get there.
template <typename Done>
std::optional<uint16_t> poll_register(int port, Register which, Done done) {
    for (const uint32_t start = uptime_ms(); uptime_ms() - start < kPatienceMs; msleep(kPollMs)) {
        if (const uint16_t value = getphyregister(port, which); value != kNoAnswer && done(value)) return value;
    }
    return std::nullopt;
}

bool wait_for_end_of_reset(int port) {
    return poll_register(port, kControl, [](uint16_t control) { return !has(control, kReset); }).has_value();
}

// The status afterwards.
std::optional<uint16_t> negotiate(int port, uint16_t advertisement) {
    setphyregister(port, kAdvertisement, advertisement);
    change_control(port, 0, kRestart);
    msleep(kNegotiationMs);
    return poll_register(port, kStatus, [](uint16_t status) { return status != 0; });
}

uint16_t only_the_wished_mode(uint16_t status, LinkMode wish) {
    if (wish.speed100 && has(status, kCan100Half))
        return kSelector | (wish.full && has(status, kCan100Full) ? k100Full : k100Half);
    if (has(status, kCan10Half)) return kSelector | (wish.full && has(status, kCan10Full) ? k10Full : k10Half);
    return kSelector;
}

uint16_t modes_up_to_the_wish(uint16_t status, LinkMode wish) {
    uint16_t modes = kSelector;
    if (wish.speed100 && has(status, kCan100Half))
        modes |= k100Half | (wish.full && has(status, kCan100Full) ? k100Full : 0);
    if (has(status, kCan10Half)) modes |= k10Half | (wish.full && has(status, kCan10Full) ? k10Full : 0);
    return modes;
}

// Tries again while the DSP gives `failed`, as long as the access's time lasts: one silent DSP command alone could
// take most of it.
template <typename Result, typename Access>
Result with_retries(Result failed, Access access) {
    const uint32_t start = uptime_ms();
    const auto time_left = [start]() -> uint32_t {
        const uint32_t spent = uptime_ms() - start;
        return spent < kAccessMs ? kAccessMs - spent : 0;
    };
    Result result = access(kAccessMs);
    for (int retry = 0; retry < kRetries && result == failed && time_left() > kPollMs; ++retry) {
        // A busy board may sleep past the access's time.
        msleep(kPollMs);
        const uint32_t wait_ms = time_left();
        if (wait_ms == 0) break;
        result = access(wait_ms);
    }
    return result;
}

}  // namespace

uint16_t readRegMDIO(uint32_t phy, uint32_t reg) {
    return with_retries(kNoAnswer, [&](uint32_t wait_ms) { return dctl_readRegMDII(phy, reg, wait_ms); });
}

int writeRegMDIO(uint32_t phy, uint32_t reg, uint16_t value) {
    return with_retries(-1, [&](uint32_t wait_ms) { return dctl_writeRegMDII(phy, reg, value, wait_ms); });
}

uint16_t getphyregister(int port, uint32_t reg) { return readRegMDIO(phy_address(port), reg); }

void setphyregister(int port, uint32_t reg, uint16_t value) { writeRegMDIO(phy_address(port), reg, value); }

bool getlinkstatus(int port) {
    const uint16_t status = getphyregister(port, kStatus);
    return status != kNoAnswer && has(status, kLinkUp);
}

int setphylink(int port, LinkMode mode) {
    if (!wait_for_end_of_reset(port)) return 0;
    change_control(port, kLoopBack | kIsolate | kCollisionTest, kNegotiate);

    // The partner is told the mode by negotiation before it is forced.
    int result = 2;
    if (const uint16_t status = getphyregister(port, kStatus); has(status, kCanNegotiate)) {
        set_mode(port, mode);
        if (!negotiate(port, only_the_wished_mode(status, mode))) return 0;
        result = has(getphyregister(port, kPartner), kRemoteFault) ? 4 : 1;
    }
    set_mode(port, mode, kNegotiate);
    return result;
}

int miiautonego(int port, LinkMode& mode) {
    constexpr unsigned kTestModes = kLoopBack | kPowerDown | kIsolate | kCollisionTest;
    const uint16_t before = getphyregister(port, kStatus);
    if (before == kNoAnswer) return -1;
    if (!has(before, kLinkUp)) {
        set_mode(port, mode, kTestModes, kNegotiate);
        return 0;
    }

    change_control(port, 0, kReset);
    if (!wait_for_end_of_reset(port)) return -1;
    change_control(port, kTestModes, kNegotiate);
    const uint16_t abilities = getphyregister(port, kStatus);
    if (!has(abilities, kCanNegotiate)) return -2;

    const auto status = negotiate(port, modes_up_to_the_wish(abilities, mode));
    if (!status) return -1;
    const uint16_t partner = getphyregister(port, kPartner);
    if (has(partner, kRemoteFault)) return -3;

    const bool both_full =
        (has(*status, kCan100Full) && has(partner, k100Full)) || (has(*status, kCan10Full) && has(partner, k10Full));
    mode = {.full = mode.full && mode.speed100 && has(partner, kAcknowledge) && both_full,
            .speed100 = mode.speed100 && has(*status, kCan100Half) && has(partner, kAcknowledge | k100Half)};
    set_mode(port, mode);
    return 0;
}

int getphylink(int port, LinkMode& mode, bool& link) {
    link = getlinkstatus(port);
    mode = {};
    switch (link ? getphyregister(port, kResolvedMode) >> 2 & 0x7 : 0) {
        case 1: mode = {.full = false, .speed100 = false}; break;
        case 2: mode = {.full = false, .speed100 = true}; break;
        case 3: return -3;
        case 4: return -4;
        case 5: mode = {.full = true, .speed100 = false}; break;
        case 6: mode = {.full = true, .speed100 = true}; break;
        default: {
            const uint16_t control = getphyregister(port, kControl);
            mode = {has(control, kFullDuplex), has(control, kSpeed100)};
        }
    }
    return 0;
}

void downlinkphy(int port) { change_control(port, 0, kPowerDown); }

void uplinkphy(int port) { change_control(port, kPowerDown, 0); }

bool getlinkpowerdown(int port) { return !has(getphyregister(port, kControl), kPowerDown); }

}  // namespace gw::core
