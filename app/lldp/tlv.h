// TLVs and their wire form: seven bits of type, nine of length, the value (IEEE 802.1AB-2005 section 9.4).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/packet_headers.h"

namespace gw::lldp {

inline constexpr MacAddress kLldpGroup{0x01, 0x80, 0xC2, 0x00, 0x00, 0x0E};
inline constexpr uint16_t kEtherTypeLldp = 0x88CC;

// Any number up to 127 may arrive.
enum class TlvType : uint8_t {
    kEnd = 0,
    kChassisId = 1,
    kPortId = 2,
    kTimeToLive = 3,
    kPortDescription = 4,
    kSystemName = 5,
    kSystemDescription = 6,
    kSystemCapabilities = 7,
    kManagementAddress = 8,
    kOrganizationallySpecific = 127,
};

using Oui = std::array<uint8_t, 3>;
inline constexpr Oui kIeee8023Oui{0x00, 0x12, 0x0F};
inline constexpr Oui kTiaOui{0x00, 0x12, 0xBB};

// ANSI/TIA-1057 section 10.2.
enum class MedSubtype : uint8_t {
    kCapabilities = 1,
    kNetworkPolicy = 2,
    kLocation = 3,
    kExtendedPower = 4,
    kHardwareRevision = 5,
    kFirmwareRevision = 6,
    kSoftwareRevision = 7,
    kSerialNumber = 8,
    kManufacturerName = 9,
    kModelName = 10,
    kAssetId = 11,
};

inline constexpr uint8_t kFamilyIpv4 = 1;  // IANA address family

struct TlvHeader {
    static constexpr size_t kSize = 2;
    static constexpr size_t kLongestValue = 511;

    TlvType type = TlvType::kEnd;
    size_t length = 0;

    // Bytes that `bytes` lacks count as zero.
    [[nodiscard]] static TlvHeader of(Bytes bytes);
};

struct Tlv {
    TlvType type = TlvType::kEnd;
    std::vector<uint8_t> value;

    [[nodiscard]] size_t wire_size() const { return TlvHeader::kSize + value.size(); }
};
using TlvList = std::vector<Tlv>;

// Collects a value field by field.
class TlvBuilder {
public:
    explicit TlvBuilder(TlvType type) : tlv_{type, {}} {}
    explicit TlvBuilder(MedSubtype subtype);

    TlvBuilder& bytes(Bytes field);
    TlvBuilder& u8(uint8_t field) { return bytes({&field, 1}); }
    TlvBuilder& be16(uint16_t field) { return u8(static_cast<uint8_t>(field >> 8)).u8(static_cast<uint8_t>(field)); }
    TlvBuilder& be32(uint32_t field) {
        return be16(static_cast<uint16_t>(field >> 16)).be16(static_cast<uint16_t>(field));
    }

    [[nodiscard]] Tlv done() { return std::move(tlv_); }

private:
    Tlv tlv_;
};

// Passes over a missing TLV, and one that is too long for its header.
void add_tlv(std::optional<Tlv> tlv, TlvList& list);

void flatten_tlv(const Tlv& tlv, ByteWriter& out);

// Takes the next TLV; none, and `in` is left alone, when it is cut short.
[[nodiscard]] std::optional<Tlv> explode_tlv(ByteReader& in);

// The value as a text, up to its first zero.
[[nodiscard]] std::string tlv_info_string_to_cstr(Bytes value);

[[nodiscard]] bool has_name(TlvType type);
[[nodiscard]] const char* tlv_typetoname(TlvType type);

// Whether the length is one that the type may have; the contents are not looked at.
[[nodiscard]] bool validate_tlv(const Tlv& tlv);
[[nodiscard]] bool validate_tia_media_capabilities(const Tlv& tlv);

}  // namespace gw::lldp
