#include "app/lldp/location.h"

#include "app/core/text.h"
#include "app/lldp/trace.h"

namespace gw::lldp {
namespace {

constexpr size_t kCoordinateBytes = 16;
constexpr size_t kShortestElin = 10;
constexpr size_t kLongestElin = 25;

TlvBuilder start_tlv(LocationFormat format) { return TlvBuilder{MedSubtype::kLocation}.u8(raw(format)); }

std::optional<Tlv> coordinate_tlv(const std::string& text) {
    constexpr size_t kHalfLengthWithColons = 23;
    const size_t half_length = text.size() / 2;
    if (half_length == kHalfLengthWithColons) {
        debug_lldp_printf(Trace::kTlv, "Coordinate based LCI contains colons\n");
    } else if (half_length != kCoordinateBytes) {
        debug_lldp_printf(Trace::kNormal, "coordinate_based_lci has wrong length '%zu' \n", half_length);
    }

    std::string digits = text;
    std::erase(digits, ':');
    debug_lldp_printf(Trace::kTlv, "coordinate_based_lci: %s\n", text.c_str());
    debug_lldp_printf(Trace::kTlv, "coordinate_based without colons: %s \n", digits.c_str());
    if (digits.size() < 2 * kCoordinateBytes) return std::nullopt;

    std::array<uint8_t, kCoordinateBytes> coordinates{};
    for (size_t i = 0; i < coordinates.size(); ++i) {
        const auto byte = core::parse_number(std::string_view{digits}.substr(2 * i, 2), 16);
        if (!byte) return std::nullopt;
        coordinates[i] = static_cast<uint8_t>(*byte);
    }
    debug_lldp_printf(Trace::kTlv, "out: %s\n", hex_digits(coordinates).c_str());
    return start_tlv(LocationFormat::kCoordinates).bytes(coordinates).done();
}

std::optional<Tlv> civic_tlv(const Location& lci) {
    debug_lldp_printf(Trace::kTlv, "create civic location identification TLV\n");
    std::array<uint8_t, 2> country{};
    copy_bytes(country, text_bytes(lci.country));

    std::array<uint8_t, UINT8_MAX> address;  // its length is one byte
    ByteWriter out{address};
    out.u8(lci.what).bytes(country);
    for (size_t type = 0; type < lci.civic_elements.size(); ++type) {
        const std::string& text = lci.civic_elements[type];
        if (text.empty()) continue;
        debug_lldp_printf(Trace::kTlv, "CA Type %zu with len %zu contains %s \n", type, text.size(), text.c_str());
        out.u8(static_cast<uint8_t>(type)).u8(static_cast<uint8_t>(text.size())).bytes(text_bytes(text));
    }
    if (!out.ok()) return std::nullopt;
    return start_tlv(LocationFormat::kCivicAddress).u8(static_cast<uint8_t>(out.size())).bytes(out.written()).done();
}

void trace_coordinates(Bytes data) {
    debug_lldp_printf(Trace::kNormal, "Coordinate-based LCI\n%s\n",
                      hex_digits(data.first(std::min(data.size(), kCoordinateBytes))).c_str());
}

void trace_civic_address(ByteReader in) {
    debug_lldp_printf(Trace::kNormal, "Civic Address LCI\n");
    const uint8_t length = in.u8();
    const uint8_t what = in.u8();
    const auto country = in.array<2>();
    if (!in.ok()) return;
    debug_lldp_printf(Trace::kNormal, "LCI Length = %i  \nWhat = %i  \nCountrycode %c%c \n", length, what, country[0],
                      country[1]);

    while (!in.empty()) {
        const uint8_t type = in.u8();
        const Bytes text = in.bytes(in.u8());
        if (!in.ok()) return;
        debug_lldp_printf(Trace::kNormal, "CA-Type %i, CALength %zu = %s\n", type, text.size(),
                          tlv_info_string_to_cstr(text).c_str());
    }
}

void trace_elin(Bytes number) {
    debug_lldp_printf(Trace::kNormal, "ECS ELIN\n%s\n", tlv_info_string_to_cstr(number).c_str());
    if (number.size() < kShortestElin || number.size() > kLongestElin) {
        debug_lldp_printf(Trace::kNormal, "[ERROR] ELIN length is wrong!\n");
    }
}

}  // namespace

std::optional<Tlv> create_lldpmed_location_identification_tlv(const Location& lci) {
    switch (lci.format) {
        case LocationFormat::kCoordinates: return coordinate_tlv(lci.coordinates);
        case LocationFormat::kCivicAddress: return civic_tlv(lci);
        case LocationFormat::kElin: return start_tlv(lci.format).bytes(text_bytes(lci.elin)).done();
        case LocationFormat::kNone: break;
    }
    debug_lldp_printf(Trace::kNormal, "[ERROR] in config file: invalid location_data_format '%d' \n", raw(lci.format));
    return std::nullopt;
}

std::optional<Tlv> create_tia_location_identification() {
    constexpr uint8_t kWhatClient = 2;
    enum CaType : uint8_t { kState = 1, kCity = 3, kStreet = 6, kHouseNumber = 19 };

    Location lci{.format = LocationFormat::kCivicAddress, .what = kWhatClient, .country = "US"};
    lci.civic_elements[kState] = "IL";
    lci.civic_elements[kCity] = "Springfield";
    lci.civic_elements[kStreet] = "Example Street";
    lci.civic_elements[kHouseNumber] = "10";
    return civic_tlv(lci);
}

void trace_location(Bytes data) {
    debug_lldp_printf(Trace::kNormal, "TIA Location Identification found\n");
    ByteReader in{data};
    switch (static_cast<LocationFormat>(in.u8())) {
        case LocationFormat::kNone: return debug_lldp_printf(Trace::kNormal, "Invalid Location data format type! \n");
        case LocationFormat::kCoordinates: return trace_coordinates(in.rest());
        case LocationFormat::kCivicAddress: return trace_civic_address(in);
        case LocationFormat::kElin: return trace_elin(in.rest());
    }
    debug_lldp_printf(Trace::kNormal, "Reserved location data format for future use detected!\n");
}

}  // namespace gw::lldp
