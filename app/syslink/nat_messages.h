// The NAT test on the wire: sub-control protocol 1, a message byte and TLVs.
#pragma once

#include "app/syslink/address_info.h"

namespace gw::syslink {

inline constexpr uint8_t PT_STUN_BIND_REQ = 1;
inline constexpr uint8_t PT_STUN_BIND_REP = 2;
inline constexpr uint8_t PT_STUN_BIND_ERR_REP = 3;

inline constexpr uint8_t PT_STUN_TLV_SRC_ADDR = 1;
inline constexpr uint8_t PT_STUN_TLV_DST_ADDR = 2;
inline constexpr uint8_t PT_STUN_TLV_RESPONSE_ADDR = 65;
inline constexpr uint8_t PT_STUN_TLV_CHANGE_REQ = 66;
inline constexpr uint8_t PT_STUN_TLV_MAPPED_ADDR = 129;
inline constexpr uint8_t PT_STUN_TLV_CHANGED_ADDR = 130;
inline constexpr uint8_t PT_STUN_TLV_REFLECTED_FROM = 131;
inline constexpr uint8_t PT_STUN_TLV_ERROR_CODE = 132;

inline constexpr uint16_t kChangeIp = 0x01;
inline constexpr uint16_t kChangePort = 0x02;

inline constexpr uint16_t kStunErrorNoSource = 0x02;
inline constexpr uint16_t kStunErrorBadRequest = 0x04;
inline constexpr uint16_t kStunErrorNoSecondServer = 0x08;

[[nodiscard]] std::optional<Endpoint> ptPktCmnGetSTUNAddrTLV(Bytes tlvs, uint8_t type);
[[nodiscard]] std::optional<uint16_t> ptPktCmnGetSTUNChangeReqTLV(Bytes tlvs);
[[nodiscard]] std::optional<uint16_t> ptPktCmnGetSTUNErrCodeTLV(Bytes tlvs);

struct BindRequest {
    Endpoint server;
    std::optional<Endpoint> response_address;
    uint16_t change = 0;

    // Changing the address needs the response address for the way back, so a request cannot bring both.
    [[nodiscard]] bool well_formed() const {
        return change <= (kChangeIp | kChangePort) && !((change & kChangeIp) != 0 && response_address);
    }
};

struct BindReply {
    Endpoint destination;
    Endpoint mapped;
    Endpoint changed;
    std::optional<Endpoint> reflected_from;
};

// Each is sent at once and asks for an acknowledgement. False when refused.
bool ptPktTxMakeAndSendSTUNBindReqMsg(const BindRequest& request, bool via_multicast_socket = false);
bool ptPktTxMakeAndSendSTUNBindRepMsg(const BindReply& reply, bool via_multicast_socket = false);
bool ptPktTxMakeAndSendSTUNBindErrRepMsg(Endpoint destination, uint16_t errors, bool via_multicast_socket = false);

}  // namespace gw::syslink
