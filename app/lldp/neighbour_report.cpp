#include "app/lldp/neighbour_report.h"

#include "app/core/text.h"
#include "app/lldp/trace.h"

namespace gw::lldp {
namespace {

constexpr size_t kLongestReport = 2047;

const char* decode_iana_address_family(uint8_t family) {
    constexpr const char* kUnassigned = "Unassigned";
    constexpr const char* kNames[] = {
        "Reserved",
        "IPv4",
        "IPv6",
        "NSAP",
        "HDLC (8-bit multidrop)",
        "BBN 1822",
        kUnassigned,
        "E.163",
        "E.164 (SMDS, Frame Relay, ATM)",
        "F.69 (Telex)",
        "X.121 (X.25, Frame Relay)",
        "IPX",
        "Appletalk",
        "Decnet IV",
        "Banyan Vines",
        "E.164 with NSAP format subaddress",
        "DNS (Domain Name System)",
        "Distinguished Name",
        "AS Number",
        "XTP over IP version 4",
        "XTP over IP version 6",
        kUnassigned,
        "Fibre Channel World-Wide Port Name",
        "Fibre Channel World-Wide Node name",
        "GWID",
        "AFI for L2VPN information",
    };
    return family < std::size(kNames) ? kNames[family] : kUnassigned;
}

const char* capability_name(unsigned bit) {
    constexpr const char* kNames[] = {"Other",  "Repeater/Hub", "Bridge/Switch",      "Wireless LAN",
                                      "Router", "Telephone",    "DOCSIS/Cable Modem", "Station"};
    return bit < std::size(kNames) ? kNames[bit] : "Unknown";
}

const char* interface_subtype_name(uint8_t subtype) {
    constexpr const char* kNames[] = {"Invalid Subtype", "Unknown", "ifIndex", "System Port Number"};
    return kNames[subtype < std::size(kNames) ? subtype : 0];
}

// The family, then the address.
std::string decode_network_address(Bytes field) {
    ByteReader in{field};
    const uint8_t family = in.u8();
    const std::string name = core::format("%s - ", decode_iana_address_family(family));
    if (family == kFamilyIpv4) {
        if (in.remaining() == 4) return name + core::ipv4_inet_htoa(in.be32());
        debug_lldp_printf(Trace::kNormal, "Invalid IPv4 address length: %zu\n", field.size());
    }
    return name + hex_text(in.rest());
}

std::string decode_management_address(Bytes value) {
    ByteReader in{value};
    const Bytes address = in.bytes(in.u8());
    const uint8_t numbering = in.u8();
    const uint32_t interface = in.be32();
    const Bytes oid = in.bytes(in.u8());
    if (!in.ok() || address.empty()) return hex_text(value);
    return core::format("%s (%s - %u) (OID: %s)", decode_network_address(address).c_str(),
                        interface_subtype_name(numbering), interface,
                        oid.empty() ? "Standard LLDP MIB" : "Proprietary MIB");
}

std::string decode_tlv_system_capabilities(Bytes value) {
    ByteReader in{value};
    const unsigned system = in.be16();
    const unsigned enabled = in.be16();
    if (!in.ok()) return hex_text(value);

    std::string text;
    for (unsigned bit = 0; system >> bit != 0; ++bit) {
        if ((system >> bit & 1) == 0) continue;
        text +=
            core::format("\n\t\t\t\t%s (%s)", capability_name(bit), (enabled >> bit & 1) != 0 ? "enabled" : "disabled");
    }
    return text;
}

std::string decode_time_to_live(Bytes value) {
    return value.size() == 2 ? core::format("\t%d seconds", ByteReader{value}.be16()) : hex_text(value);
}

struct IdSubtype {
    uint8_t number;
    const char* label;
    std::string (*decode)(Bytes);
};

// IEEE 802.1AB-2005 tables 9-2 and 9-3.
constexpr IdSubtype kChassisSubtypes[] = {
    {1, "\tChassis Component - ", hex_text},
    {2, "\tInterface Alias - ", hex_text},
    {3, "\tPort Component - ", hex_text},
    {4, "\tMAC Address - ", hex_text},
    {5, "\tNetwork Address - ", decode_network_address},
    {6, "\tInterface Name - ", hex_text},
    {7, "\tLocally Assigned - ", tlv_info_string_to_cstr},
};
constexpr IdSubtype kPortSubtypes[] = {
    {1, "\tInterface Alias - ", hex_text},
    {2, "\tPort Component - ", hex_text},
    {3, "\tMAC Address - ", hex_text},
    {4, "\tNetwork Address - ", decode_network_address},
    {5, "\tInterface Name - ", tlv_info_string_to_cstr},
    {7, "\tLocally Assigned - ", tlv_info_string_to_cstr},
};

std::string decode_id(Bytes value, std::span<const IdSubtype> subtypes, const char* after_reserved) {
    ByteReader in{value};
    const uint8_t number = in.u8();
    if (!in.ok()) return "";
    for (const IdSubtype& subtype : subtypes) {
        if (subtype.number == number) return subtype.label + subtype.decode(in.rest());
    }
    return core::format("\tReserved (%c)%s", number, after_reserved);
}

std::string describe(const Tlv& tlv) {
    const std::string name = core::format("\t%s: ", tlv_typetoname(tlv.type));
    if (!has_name(tlv.type)) return name + core::format("\t\tUnknown TLV Type (%d)\n", raw(tlv.type));
    return name + '\t' + decode_tlv_subtype(tlv) + '\n';
}

}  // namespace

std::string decode_tlv_subtype(const Tlv& tlv) {
    switch (tlv.type) {
        case TlvType::kChassisId: return decode_id(tlv.value, kChassisSubtypes, "\n");
        case TlvType::kPortId: return decode_id(tlv.value, kPortSubtypes, "");
        case TlvType::kTimeToLive: return decode_time_to_live(tlv.value);
        case TlvType::kSystemName: return '\t' + tlv_info_string_to_cstr(tlv.value);
        case TlvType::kPortDescription:
        case TlvType::kSystemDescription: return tlv_info_string_to_cstr(tlv.value);
        case TlvType::kSystemCapabilities: return decode_tlv_system_capabilities(tlv.value);
        case TlvType::kManagementAddress: return decode_management_address(tlv.value);
        case TlvType::kEnd:
        case TlvType::kOrganizationallySpecific: return hex_text(tlv.value);
    }
    debug_lldp_printf(Trace::kTlv, "Hit default case\n");
    debug_lldp_printf(Trace::kTlv, "Got unrecognized type '%d'\n", raw(tlv.type));
    return hex_text(tlv.value);
}

std::string lldp_neighbor_information(std::span<const lldp_port> ports) {
    std::string text;
    for (const lldp_port& port : ports) {
        text += core::format("Interface '%s' has %zu LLDP Neighbors: \n\n", port.name(), port.msap_cache.size());
        unsigned number = 0;
        for (const Neighbour& neighbour : port.msap_cache) {
            if (text.size() >= kLongestReport) break;
            text += core::format("Neighbor %u:\n", ++number);
            for (const Tlv& tlv : neighbour.tlvs) text += describe(tlv);
        }
    }
    return text.substr(0, kLongestReport);
}

}  // namespace gw::lldp
