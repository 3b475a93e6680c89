// LAPD frames (Q.921 3), and the events of a data link.
#pragma once

#include <cstdint>
#include <optional>

#include "common/bytes.h"

namespace gw::isdn {

inline constexpr uint8_t kCallControlSapi = 0;
inline constexpr uint8_t kManagementSapi = 63;
inline constexpr uint8_t kSequenceModulus = 128;

// The first octet of the control field, without the P/F bit.
enum class FrameType : uint8_t {
    RR = 0x01,
    RNR = 0x05,
    REJ = 0x09,
    UI = 0x03,
    DM = 0x0F,
    DISC = 0x43,
    UA = 0x63,
    SABME = 0x6F,
    FRMR = 0x87,
    XID = 0xAF,
};
inline constexpr uint8_t kUnnumberedPollFinal = 0x10;

enum class Role : uint8_t { kCommand, kResponse };

// Q.921 3.3.2: the C/R bit is 1 in the network side's commands and in the user side's responses.
constexpr bool cr_bit(Role role, bool from_user_side) { return (role == Role::kCommand) != from_user_side; }

// The numbers appear in traces.
enum class L2_EVENT : uint8_t {
    kI = 0,
    kRr = 1,
    kRnr = 2,
    kRej = 3,
    kSabme = 4,
    kDm = 5,
    kUi = 6,
    kDisc = 7,
    kUa = 8,
    kFrmr = 9,
    kXid = 10,
    kPersistentDeactivation = 11,
    kDlEstablishRequest = 12,
    kDlReleaseRequest = 13,
    kDlUnitDataRequest = 14,
    kDlDataRequest = 15,
    kMdlAssignRequest = 16,
    kMdlErrorResponse = 17,
    kMdlRemoveRequest = 18,
    kSetOwnReceiverBusy = 21,
    kClearOwnReceiverBusy = 22,
    kAcknowledgePending = 23,
    kUndefinedControlField = 24,
    kIFieldNotPermitted = 25,
    kWrongLength = 26,
    kFrameTooLong = 27,
    kT200Expiry = 28,
    kT203Expiry = 29,
};

struct L2_FRAME_INFO {
    uint8_t sapi = 0;
    uint8_t tei = 0;
    L2_EVENT event = L2_EVENT::kUndefinedControlField;
    Role role = Role::kCommand;
    bool poll_final = false;
    uint8_t nr = 0;
    uint8_t ns = 0;
    Bytes information;  // what follows the control field
};

// Classifies a frame that the other side sent. None when it is shorter than its own header (Q.921 2.9).
[[nodiscard]] std::optional<L2_FRAME_INFO> L2_GetFrameInformation(Bytes frame, bool from_user_side);

}  // namespace gw::isdn
