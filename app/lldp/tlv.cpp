#include "app/lldp/tlv.h"

#include <algorithm>

#include "app/core/text.h"
#include "app/lldp/trace.h"

namespace gw::lldp {
namespace {

constexpr unsigned kLengthBits = 9;

struct KnownType {
    TlvType type;
    const char* name;
    size_t shortest;
    size_t longest;
};

constexpr KnownType kKnownTypes[] = {
    {TlvType::kEnd, "End Of LLDPDU", 0, 0},
    {TlvType::kChassisId, "Chassis ID", 2, 256},
    {TlvType::kPortId, "Port ID", 2, 256},
    {TlvType::kTimeToLive, "Time To Live", 2, 2},
    {TlvType::kPortDescription, "Port Description", 0, 255},
    {TlvType::kSystemName, "System Name", 0, 255},
    {TlvType::kSystemDescription, "System Description", 0, 255},
    {TlvType::kSystemCapabilities, "System Capabiltiies", 4, 4},
    {TlvType::kManagementAddress, "Management Address", 9, 167},
    {TlvType::kOrganizationallySpecific, "Organizationally Specific", 4, TlvHeader::kLongestValue},
};

const KnownType* find_type(TlvType type) {
    const auto* found = std::ranges::find(kKnownTypes, type, &KnownType::type);
    return found != std::end(kKnownTypes) ? found : nullptr;
}

bool validate_length(const Tlv& tlv, size_t shortest, size_t longest) {
    const size_t length = tlv.value.size();
    if (length >= shortest && length <= longest) return true;

    if (tlv.type == TlvType::kEnd) {
        debug_lldp_printf(Trace::kNormal,
                          "[ERROR] TLV type is 'End of LLDPDU' (0), but TLV length is %zu when it should be 0!\n",
                          length);
    } else {
        debug_lldp_printf(Trace::kNormal, "[ERROR] TLV has invalid length '%zu'. It should be %zu to %zu.\n", length,
                          shortest, longest);
    }
    return false;
}

bool validate_generic_tlv(const Tlv& tlv) {
    debug_lldp_printf(Trace::kTlv, "Generic TLV of type %d, length %zu\n", raw(tlv.type), tlv.value.size());
    debug_hex_dump(Trace::kTlv, tlv.value);
    return validate_length(tlv, 0, TlvHeader::kLongestValue);
}

}  // namespace

TlvHeader TlvHeader::of(Bytes bytes) {
    std::array<uint8_t, kSize> header{};
    copy_bytes(header, bytes);
    const uint16_t word = load_be16(header.data());
    return {static_cast<TlvType>(word >> kLengthBits), word & kLongestValue};
}

TlvBuilder::TlvBuilder(MedSubtype subtype) : TlvBuilder(TlvType::kOrganizationallySpecific) {
    bytes(kTiaOui).u8(raw(subtype));
}

TlvBuilder& TlvBuilder::bytes(Bytes field) {
    for (const uint8_t byte : field) tlv_.value.push_back(byte);
    return *this;
}

void add_tlv(std::optional<Tlv> tlv, TlvList& list) {
    if (!tlv || tlv->value.size() > TlvHeader::kLongestValue) return;
    debug_lldp_printf(Trace::kTlv, "%s():%d >>> tlv.type=%d\n", __func__, __LINE__, raw(tlv->type));
    list.push_back(std::move(*tlv));
}

void flatten_tlv(const Tlv& tlv, ByteWriter& out) {
    out.be16(static_cast<uint16_t>(raw(tlv.type) << kLengthBits | tlv.value.size())).bytes(tlv.value);
}

std::optional<Tlv> explode_tlv(ByteReader& in) {
    const TlvHeader header = TlvHeader::of(in.rest());
    if (in.remaining() < TlvHeader::kSize + header.length) return std::nullopt;
    in.skip(TlvHeader::kSize);
    const Bytes value = in.bytes(header.length);
    return Tlv{header.type, {value.begin(), value.end()}};
}

std::string tlv_info_string_to_cstr(Bytes value) {
    const std::string_view text = core::as_text(value);
    return std::string{text.substr(0, text.find('\0'))};
}

bool has_name(TlvType type) { return find_type(type) != nullptr; }

const char* tlv_typetoname(TlvType type) { return has_name(type) ? find_type(type)->name : "Unknown"; }

bool validate_tlv(const Tlv& tlv) {
    const KnownType* known = find_type(tlv.type);
    return known != nullptr ? validate_length(tlv, known->shortest, known->longest) : validate_generic_tlv(tlv);
}

bool validate_tia_media_capabilities(const Tlv& tlv) { return validate_length(tlv, 7, 7); }

}  // namespace gw::lldp
