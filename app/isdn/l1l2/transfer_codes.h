// The GWLNK codes under which Q.931 messages travel to and from the KORB.
#pragma once

#include <array>
#include <cstdint>

namespace gw::isdn {

struct TransferCode {
    uint8_t code;
    uint8_t message_type;  // Q.931 4.4
};

inline constexpr std::array<TransferCode, 26> CMDEVT_TO_MSGTYPE_TBL{{
    {0xA0, 0x01},  // ALERTING
    {0xA1, 0x02},  // CALL PROCEEDING
    {0xA2, 0x07},  // CONNECT
    {0xA3, 0x0F},  // CONNECT ACKNOWLEDGE
    {0xA4, 0x03},  // PROGRESS
    {0xA5, 0x05},  // SETUP
    {0xA6, 0x0D},  // SETUP ACKNOWLEDGE
    {0xA7, 0x26},  // RESUME
    {0xA8, 0x2E},  // RESUME ACKNOWLEDGE
    {0xA9, 0x22},  // RESUME REJECT
    {0xAA, 0x25},  // SUSPEND
    {0xAB, 0x2D},  // SUSPEND ACKNOWLEDGE
    {0xAC, 0x21},  // SUSPEND REJECT
    {0xAD, 0x20},  // USER INFORMATION
    {0xAE, 0x45},  // DISCONNECT
    {0xAF, 0x4D},  // RELEASE
    {0xB0, 0x5A},  // RELEASE COMPLETE
    {0xB1, 0x46},  // RESTART
    {0xB2, 0x4E},  // RESTART ACKNOWLEDGE
    {0xB3, 0x60},  // SEGMENT
    {0xB4, 0x79},  // CONGESTION CONTROL
    {0xB5, 0x62},  // FACILITY
    {0xB6, 0x7B},  // INFORMATION
    {0xB7, 0x6E},  // NOTIFY
    {0xB8, 0x7D},  // STATUS
    {0xB9, 0x75},  // STATUS ENQUIRY
}};

// Both give 0 when the table has no such entry.
[[nodiscard]] constexpr uint8_t COM_FindMsgTypeToEvt(uint8_t message_type) {
    for (const TransferCode& entry : CMDEVT_TO_MSGTYPE_TBL) {
        if (entry.message_type == message_type) return entry.code;
    }
    return 0;
}

[[nodiscard]] constexpr uint8_t COM_FindCmdToMsgType(uint8_t code) {
    for (const TransferCode& entry : CMDEVT_TO_MSGTYPE_TBL) {
        if (entry.code == code) return entry.message_type;
    }
    return 0;
}

}  // namespace gw::isdn
