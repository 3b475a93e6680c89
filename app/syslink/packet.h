// A system-link datagram: a 14-byte big-endian header and a payload.
#pragma once

#include "app/syslink/address_info.h"

namespace gw::syslink {

inline constexpr uint8_t PT_PROT_VERSION = 18;

// The first version that takes partial authenticators, and that keys its NAT-test acknowledgements for the NAT.
inline constexpr uint8_t kVersionWithPartialMac = 18;

inline constexpr uint8_t kSenderKorb = 0x21;
inline constexpr uint8_t kSenderBoard = 0x22;
inline constexpr uint16_t kNoReference = 0xFFFF;

inline constexpr uint8_t PT_PKT_FLAG_ACK = 0x01;
inline constexpr uint8_t PT_PKT_FLAG_NAK = 0x02;
inline constexpr uint8_t PT_PKT_FLAG_NEED_ACK = 0x04;
inline constexpr uint8_t PT_PKT_FLAG_MC = 0x08;
inline constexpr uint8_t PT_PKT_FLAG_ECHO_REQ = 0x10;
inline constexpr uint8_t PT_PKT_FLAG_ECHO_REP = 0x20;
inline constexpr uint8_t PT_PKT_FLAG_SUBCTL = 0x40;
inline constexpr uint8_t PT_PKT_FLAG_PART_MAC = 0x80;

enum PtPktClass : uint8_t {
    PT_PKT_CLASS_NONE,
    PT_PKT_CLASS_CONTROL,
    PT_PKT_CLASS_MPPP,  // between the KORB and a peripheral board
    PT_PKT_CLASS_PPPP,  // between peripheral boards
    PT_PKT_CLASS_MPMP,
    PT_PKT_CLASS_GENERAL,
};
enum PtPktKind : uint8_t { PT_PKT_KIND_NONE, PT_PKT_KIND_CMD, PT_PKT_KIND_EVT, PT_PKT_KIND_REQ, PT_PKT_KIND_REP };

constexpr uint8_t message_type(PtPktClass message_class, PtPktKind kind) {
    return static_cast<uint8_t>(message_class << 4 | kind);
}

struct PtPktHeader {
    static constexpr size_t kSize = 14;
    static constexpr size_t kChecksumOffset = 10;
    static constexpr size_t kMacOffset = 12;

    uint8_t Version = 0;
    uint8_t SndrType = 0;
    uint8_t MsgType = 0;
    uint8_t Flags = 0;
    uint16_t Length = 0;
    uint16_t SeqNo = 0;
    uint16_t RefSeqNo = 0;
    uint16_t Checksum = 0;
    uint16_t MAC = 0;

    [[nodiscard]] constexpr PtPktClass message_class() const { return static_cast<PtPktClass>(MsgType >> 4); }
    [[nodiscard]] constexpr PtPktKind kind() const { return static_cast<PtPktKind>(MsgType & 0x0F); }
    [[nodiscard]] constexpr bool has(uint8_t flags) const { return (Flags & flags) != 0; }
    [[nodiscard]] constexpr bool from_korb() const { return (SndrType & 0x7F) == kSenderKorb; }

    static constexpr PtPktHeader read(ByteReader& in) {
        return {in.u8(), in.u8(), in.u8(), in.u8(), in.be16(), in.be16(), in.be16(), in.be16(), in.be16()};
    }
    void write(ByteWriter& out) const {
        out.u8(Version).u8(SndrType).u8(MsgType).u8(Flags);
        out.be16(Length).be16(SeqNo).be16(RefSeqNo).be16(Checksum).be16(MAC);
    }
};

inline constexpr size_t kMaxPayload = 1006;
inline constexpr size_t kMaxDatagram = PtPktHeader::kSize + kMaxPayload;

// The first payload byte of a packet with PT_PKT_FLAG_SUBCTL.
enum class SubControl : uint8_t { kNone = 0, kNatTest = 1, kParameters = 2 };

// A datagram with its header read. The payload is the bytes that are there, whatever Length says.
struct Packet {
    explicit Packet(Bytes bytes) : datagram(bytes) {
        ByteReader in{bytes};
        header = PtPktHeader::read(in);
        payload = in.rest();
    }

    [[nodiscard]] SubControl sub_control() const {
        return header.has(PT_PKT_FLAG_SUBCTL) ? SubControl{ByteReader{payload}.u8()} : SubControl::kNone;
    }

    // A sub-control message is its protocol, its code and then TLVs.
    [[nodiscard]] uint8_t sub_control_code() const { return payload.size() < 2 ? 0 : payload[1]; }
    [[nodiscard]] Bytes sub_control_tlvs() const { return payload.size() < 2 ? Bytes{} : payload.subspan(2); }

    Bytes datagram;
    PtPktHeader header;
    Bytes payload;
};

struct ReceivedPacket : Packet {
    ReceivedPacket(Bytes bytes, Endpoint from, bool multicast_socket = false)
        : Packet(bytes), source(from), on_multicast_socket(multicast_socket) {}

    Endpoint source;
    bool on_multicast_socket;
};

}  // namespace gw::syslink
