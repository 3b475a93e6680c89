// Q.931 messages (clause 4): the header, the search for information elements, and the few that layer 3 writes itself.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

#include "app/isdn/l1l2/mailbox.h"
#include "common/bytes.h"

namespace gw::isdn::l3 {

inline constexpr uint8_t kProtocolDiscriminator = 0x08;
inline constexpr uint8_t kCallReferenceFlag = 0x80;
inline constexpr uint8_t kGlobalCallReference = 0;

enum class MessageType : uint8_t {
    ALERTING = 0x01,
    CALL_PROCEEDING = 0x02,
    PROGRESS = 0x03,
    SETUP = 0x05,
    CONNECT = 0x07,
    SETUP_ACK = 0x0D,
    CONNECT_ACK = 0x0F,
    USER_INFORMATION = 0x20,
    SUSPEND_REJECT = 0x21,
    RESUME_REJECT = 0x22,
    SUSPEND = 0x25,
    RESUME = 0x26,
    SUSPEND_ACK = 0x2D,
    RESUME_ACK = 0x2E,
    DISCONNECT = 0x45,
    RESTART = 0x46,
    RELEASE = 0x4D,
    RESTART_ACK = 0x4E,
    RELEASE_COMPLETE = 0x5A,
    SEGMENT = 0x60,
    FACILITY = 0x62,
    NOTIFY = 0x6E,
    STATUS_ENQUIRY = 0x75,
    CONGESTION_CONTROL = 0x79,
    INFORMATION = 0x7B,
    STATUS = 0x7D,
};

// The call states of clause 2, under the names of both sides.
// clang-format off
enum class CallState : uint8_t {
    N0 = 0, N1, N2, N3, N4, N6 = 6, N7, N8, N9, N10, N11, N12, N15 = 15, N17 = 17, N19 = 19, N22 = 22, N25 = 25,
    U0 = 0, U1, U2, U3, U4, U6 = 6, U7, U8, U9, U10, U11, U12, U15 = 15, U17 = 17, U19 = 19,           U25 = 25,
    kNull = 0, kActive = 10,
};
// clang-format on

enum class InfoElement : uint8_t {
    kBearerCapability = 0x04,
    kCause = 0x08,
    kCallState = 0x14,
    kChannelIdentification = 0x18,
    kFacility = 0x1C,
    kProgressIndicator = 0x1E,
    kNetworkSpecificFacilities = 0x20,
    kNotificationIndicator = 0x27,
    kDisplay = 0x28,
    kDateTime = 0x29,
    kKeypadFacility = 0x2C,
    kCallingPartyNumber = 0x6C,
    kCallingPartySubaddress = 0x6D,
    kCalledPartyNumber = 0x70,
    kCalledPartySubaddress = 0x71,
    kTransitNetworkSelection = 0x78,
    kRestartIndicator = 0x79,
    kLowLayerCompatibility = 0x7C,
    kHighLayerCompatibility = 0x7D,
    kUserUser = 0x7E,
    kMoreData = 0xA0,  // a single octet
};

// Q.850.
enum class Cause : uint8_t {
    kNormalClearing = 16,
    kUserBusy = 17,
    kInvalidNumberFormat = 28,
    kResponseToStatusEnquiry = 30,
    kNormalUnspecified = 31,
    kNoChannelAvailable = 34,
    kTemporaryFailure = 41,
    kRequestedChannelNotAvailable = 44,
    kNotImplemented = 79,
    kInvalidCallReference = 81,
    kInvalidMessage = 95,
    kMandatoryIeMissing = 96,
    kMessageNotCompatibleOrUnknown = 98,
    kMessageNotCompatibleWithState = 101,
    kRecoveryOnTimerExpiry = 102,
};
enum class Location : uint8_t { kUser = 0, kLocalPrivateNetwork = 1 };

// The information channel selection of a basic-rate Channel identification (4.5.13).
enum class Channel : uint8_t { kNone, kB1, kB2, kAny };

// A message from its type on, which is also how the KORB sends and gets it. It views bytes that it does not own.
struct Message {
    MessageType type{};
    Bytes ies{};
    uint8_t tei = kNoTei;  // of the peer that sent it
};

// What layer 2 delivered.
struct Received : Message {
    uint8_t line = 0;
    uint8_t call_reference = 0;
    bool flag = false;  // set when the call reference is one of ours
    Bytes octets{};     // the whole message, for the trace
};

// None: too short, or not Q.931. The call reference is read as one octet, whatever its length octet says.
[[nodiscard]] std::optional<Received> parse_received(const ISDN_MAILBOX& mailbox);

// False for the dummy call reference and for a length octet with spare bits set.
[[nodiscard]] bool L3_CheckCrValueInMsg(const Received& message);

// The contents, never empty, of the first or the second IE with the id. An IE that is empty or runs past the message
// counts as absent. Codeset shifts are not interpreted.
[[nodiscard]] std::optional<Bytes> L3_FindInfoElement(const Message& message, InfoElement id);
[[nodiscard]] std::optional<Bytes> L3_FindNextInfoElement(const Message& message, InfoElement id);

// True for a SETUP without Bearer capability, or with an IE whose id is below that one's.
[[nodiscard]] bool L3_FindInvalidIE(const Message& setup);

[[nodiscard]] std::optional<Channel> find_channel(const Message& message);
[[nodiscard]] std::optional<CallState> find_call_state(const Message& message);
[[nodiscard]] constexpr Channel channel_in(Bytes channel_id) { return static_cast<Channel>(channel_id.back() & 3); }

// The extension bit ends an octet group.
[[nodiscard]] constexpr uint8_t last_octet(uint8_t value) { return 0x80 | value; }

[[nodiscard]] constexpr std::array<uint8_t, 4> L3_MakeInfoCause(Cause cause, Location location = Location::kUser) {
    return {raw(InfoElement::kCause), 2, last_octet(raw(location)), last_octet(raw(cause))};
}
// The user side's Cause, which is always the first IE of its message.
[[nodiscard]] constexpr std::array<uint8_t, 4> CALL_MakeCauseIE(Cause cause) { return L3_MakeInfoCause(cause); }
[[nodiscard]] constexpr std::array<uint8_t, 5> L3_MakeInfoCauseWithDiag(Cause cause, MessageType diagnostic) {
    return {raw(InfoElement::kCause), 3, last_octet(raw(Location::kUser)), last_octet(raw(cause)), raw(diagnostic)};
}
[[nodiscard]] constexpr std::array<uint8_t, 3> L3_MakeInfoCallStatus(CallState state) {
    return {raw(InfoElement::kCallState), 1, raw(state)};
}

// What a STATUS is answered with when its call state does not fit ours.
inline constexpr auto kIncompatibleStatus =
    L3_MakeInfoCauseWithDiag(Cause::kMessageNotCompatibleWithState, MessageType::STATUS);

template <size_t First, size_t Second>
[[nodiscard]] constexpr auto join(const std::array<uint8_t, First>& first, const std::array<uint8_t, Second>& second) {
    std::array<uint8_t, First + Second> both{};
    std::copy(second.begin(), second.end(), std::copy(first.begin(), first.end(), both.begin()));
    return both;
}

}  // namespace gw::isdn::l3
