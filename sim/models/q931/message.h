// Q.931 messages from the type on, as the phone and the KORB read and write them (clause 4).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/bytes.h"

namespace gw::sim::q931 {

using Octets = std::vector<uint8_t>;

enum class Type : uint8_t {
    kAlerting = 0x01,
    kCallProceeding = 0x02,
    kSetup = 0x05,
    kConnect = 0x07,
    kSetupAcknowledge = 0x0D,
    kConnectAcknowledge = 0x0F,
    kDisconnect = 0x45,
    kRelease = 0x4D,
    kReleaseComplete = 0x5A,
    kInformation = 0x7B,
    kStatus = 0x7D,
};

enum class Id : uint8_t {
    kBearerCapability = 0x04,
    kCause = 0x08,
    kChannelIdentification = 0x18,
    kDisplay = 0x28,
    kKeypad = 0x2C,
    kCalledNumber = 0x70,
    kSendingComplete = 0xA1,
};

struct Element {
    Id id{};
    Octets contents{};

    bool operator==(const Element&) const = default;
};

struct Message {
    Type type{};
    std::vector<Element> elements{};

    bool operator==(const Message&) const = default;

    [[nodiscard]] const Element* find(Id id) const;
    [[nodiscard]] std::optional<uint8_t> cause() const;
    [[nodiscard]] std::optional<unsigned> channel() const;  // 1 or 2
    [[nodiscard]] std::string digits() const;               // of the called number or the keypad
};

[[nodiscard]] Octets encode(const Message& message);

// None when it is empty or an element runs past its end.
[[nodiscard]] std::optional<Message> decode(Bytes octets);

// "SETUP, B1, number 201"
[[nodiscard]] std::string describe(const Message& message);

// Q.850.
inline constexpr uint8_t kNormalClearing = 16;
inline constexpr uint8_t kUserBusy = 17;
inline constexpr uint8_t kCallRejected = 21;
inline constexpr uint8_t kInvalidCallReference = 81;
inline constexpr uint8_t kTimerExpiry = 102;

[[nodiscard]] Element speech_bearer();  // A-law
[[nodiscard]] Element cause(uint8_t value);
[[nodiscard]] Element channel(std::optional<unsigned> b);  // that one and no other, or any
[[nodiscard]] Element called_number(const std::string& digits);

}  // namespace gw::sim::q931
