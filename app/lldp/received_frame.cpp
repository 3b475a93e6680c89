#include "app/lldp/received_frame.h"

#include "app/lldp/location.h"
#include "app/lldp/msap_cache.h"
#include "app/lldp/network_policy.h"
#include "app/lldp/switches.h"
#include "app/lldp/trace.h"

namespace gw::lldp {
namespace {

constexpr size_t kMandatoryTlvs = 3;

struct ParsedFrame {
    TlvList tlvs;
    unsigned errors = 0;
    bool misaddressed = false;
    bool misordered = false;
};

void check_header(const EthernetHeader& header, ParsedFrame& frame) {
    if (header.destination != kLldpGroup) {
        debug_lldp_printf(Trace::kNormal, "[ERROR] This frame is incorrectly addressed to: ");
        debug_hex_printf(Trace::kNormal, header.destination);
        debug_lldp_printf(Trace::kNormal, "[ERROR] This frame should be addressed to: ");
        debug_hex_printf(Trace::kNormal, kLldpGroup);
        debug_lldp_printf(Trace::kNormal, "[ERROR] statsFramesInTotal will *NOT* be incremented\n");
        ++frame.errors;
    }
    if (header.type != kEtherTypeLldp) {
        debug_lldp_printf(Trace::kNormal, "[ERROR] This frame has an incorrect ethertype of: '%x'.\n", header.type);
        ++frame.errors;
    }
    frame.misaddressed = frame.errors != 0;
}

// TLVs 1, 2 and 3 have the types 1, 2 and 3.
void check_order(TlvType type, ParsedFrame& frame) {
    const size_t number = frame.tlvs.size() + 1;
    if (number > kMandatoryTlvs || raw(type) == number) return;

    debug_lldp_printf(Trace::kNormal, "[ERROR] TLV number %zu should have tlv_type %zu, but is actually %d\n", number,
                      number, raw(type));
    debug_lldp_printf(Trace::kNormal,
                      "[ERROR] statsFramesDiscardedTotal and statsFramesInErrorsTotal will be incremented as per "
                      "802.1AB 10.3.2\n");
    frame.misordered = true;
    ++frame.errors;
}

void read_tlvs(ByteReader in, ParsedFrame& frame) {
    for (;;) {
        const TlvHeader header = TlvHeader::of(in.rest());
        check_order(header.type, frame);

        std::optional<Tlv> tlv = explode_tlv(in);
        if (!tlv) {
            debug_lldp_printf(Trace::kNormal,
                              "[ERROR] Received a bad TLV:  %zu bytes too long!  Frame will be skipped.\n",
                              TlvHeader::kSize + header.length - in.remaining());
            ++frame.errors;
            return;
        }
        debug_lldp_printf(Trace::kTlv, "%s, %zu bytes\n", tlv_typetoname(header.type), header.length);
        if (!validate_tlv(*tlv)) ++frame.errors;
        add_tlv(std::move(tlv), frame.tlvs);
        if (header.type == TlvType::kEnd) return;
    }
}

ParsedFrame parse_frame(Bytes bytes) {
    ParsedFrame frame;
    ByteReader in{bytes};
    if (const auto header = EthernetHeader::read(in)) {
        check_header(*header, frame);
        read_tlvs(in, frame);
    } else {
        debug_lldp_printf(Trace::kNormal, "[ERROR] Offset is larger than received frame!");
        frame = {.errors = 1, .misaddressed = true};
    }
    return frame;
}

void take_time_to_live(lldp_port& port, Bytes value) {
    if (value.size() != 2) {
        debug_lldp_printf(Trace::kNormal, "[ERROR] TTL TLV has an invalid length!  Should be '2', but is '%zu'\n",
                          value.size());
        return;
    }
    port.rx.rxTTL = ByteReader{value}.be16();
    debug_lldp_printf(Trace::kTlv, "rxTTL is: %d\n", port.rx.rxTTL);
}

void trace_capabilities(Bytes value) {
    if (value.size() != 4) {
        debug_lldp_printf(Trace::kNormal,
                          "[ERROR] CAPABILITIES TLV has an invalid length!  Should be '4', but is '%zu'\n",
                          value.size());
        return;
    }
    ByteReader in{value};
    debug_lldp_printf(Trace::kTlv, "system  capabilities is: %d\n", in.be16());
    debug_lldp_printf(Trace::kTlv, "enabled capabilities is: %d\n", in.be16());
}

void take_med_tlv(Bytes value, const ParsedFrame& frame) {
    ByteReader in{value};
    const Oui oui = in.array<3>();
    const auto subtype = static_cast<MedSubtype>(in.u8());
    if (!in.ok() || oui != kTiaOui || g_ucLLDPMEDEnable == 0) return;

    if (subtype == MedSubtype::kLocation) trace_location(in.rest());
    if (subtype == MedSubtype::kNetworkPolicy && !frame.misaddressed && !frame.misordered) {
        if (const auto policy = NetworkPolicy::read(in)) mnt_lldp_set_network_policy(*policy);
    }
}

// From the first port ID that has a chassis ID before it. Each needs at least its subtype.
std::optional<std::vector<uint8_t>> find_msap(const TlvList& tlvs) {
    const Tlv* chassis = nullptr;
    for (const Tlv& tlv : tlvs) {
        if (tlv.value.empty()) continue;
        if (tlv.type == TlvType::kChassisId) chassis = &tlv;
        if (tlv.type != TlvType::kPortId || chassis == nullptr) continue;

        std::vector<uint8_t> msap{chassis->value.begin() + 1, chassis->value.end()};
        msap.insert(msap.end(), tlv.value.begin() + 1, tlv.value.end());
        return msap;
    }
    return std::nullopt;
}

void cache_sender(lldp_port& port, TlvList tlvs) {
    auto msap = find_msap(tlvs);
    if (!msap) {
        debug_lldp_printf(Trace::kNormal, "[ERROR] No MSAP for TLVs in Frame!\n");
        return;
    }
    debug_lldp_printf(Trace::kMsap, "MSAP is %zu bytes: ", msap->size());
    debug_hex_printf(Trace::kMsap, *msap);
    debug_lldp_printf(Trace::kMsap, "Setting rxInfoTTL to: %d\n", port.rx.rxTTL);

    port.rxChanges = true;
    update_msap_cache(port, {std::move(*msap), std::move(tlvs), port.rx.rxTTL});
}

void rxBadFrameInfo(unsigned errors) {
    debug_lldp_printf(Trace::kNormal, "[WARNING] This frame had %u errors!\n", errors);
}

}  // namespace

unsigned rxProcessFrame(lldp_port& port, Bytes bytes) {
    ParsedFrame frame = parse_frame(bytes);
    if (!frame.misaddressed) ++port.rx.statsFramesInTotal;
    if (frame.misordered) {
        ++port.rx.statsFramesDiscardedTotal;
        ++port.rx.statsFramesInErrorsTotal;
    }

    for (const Tlv& tlv : frame.tlvs) {
        if (tlv.type == TlvType::kTimeToLive) take_time_to_live(port, tlv.value);
        if (tlv.type == TlvType::kSystemCapabilities) trace_capabilities(tlv.value);
        if (tlv.type == TlvType::kOrganizationallySpecific) take_med_tlv(tlv.value, frame);
    }
    cache_sender(port, std::move(frame.tlvs));

    if (frame.errors != 0) rxBadFrameInfo(frame.errors);
    return frame.errors;
}

}  // namespace gw::lldp
