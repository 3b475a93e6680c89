#include "app/callctl/gwlnk/ies.h"

#include <cassert>

#include "app/core/console/print.h"

namespace gw::callctl {
namespace {

constexpr bool is_single_byte(uint8_t id) { return id > 127; }

// A later IE with the same id is never looked at, also when the first is too short for its use.
std::optional<T_GWLNK_IE> first_ie(IeList ies, uint8_t id) {
    for (const T_GWLNK_IE& ie : ies) {
        if (ie.id == id) return ie;
    }
    return std::nullopt;
}

template <typename Field>
std::optional<Field> first_field(IeList ies, uint8_t id, std::optional<Field> (T_GWLNK_IE::*read)() const) {
    const auto ie = first_ie(ies, id);
    return ie ? (*ie.*read)() : std::nullopt;
}

std::optional<Bytes> long_enough(Bytes value, size_t min_length) {
    if (value.size() < min_length) return std::nullopt;
    return value;
}

}  // namespace

size_t T_GWLNK_IE::size() const { return is_single_byte(id) ? 1 : 2 + value.size(); }

std::optional<uint8_t> T_GWLNK_IE::u8() const {
    if (value.empty()) return std::nullopt;
    return value[0];
}

std::optional<uint16_t> T_GWLNK_IE::be16() const {
    if (value.size() < sizeof(uint16_t)) return std::nullopt;
    return load_be16(value.data());
}

std::optional<uint32_t> T_GWLNK_IE::be32() const {
    if (value.size() < sizeof(uint32_t)) return std::nullopt;
    return load_be32(value.data());
}

std::optional<uint32_t> T_GWLNK_IE::address() const {
    uint32_t address = 0;
    if (copy_bytes(mutable_bytes_of(address), value) < sizeof address) return std::nullopt;
    return address;
}

std::optional<MacAddress> T_GWLNK_IE::mac() const {
    MacAddress mac{};
    if (copy_bytes(mac, value) < mac.size()) return std::nullopt;
    return mac;
}

IeList::Iterator& IeList::Iterator::operator++() {
    ie_.id = reader_.u8();
    ie_.value = is_single_byte(ie_.id) ? Bytes{} : reader_.bytes(reader_.u8());
    return *this;
}

bool IeList::has(uint8_t id) const { return SearchIE(*this, id).has_value(); }
std::optional<uint8_t> IeList::u8(uint8_t id) const { return first_field(*this, id, &T_GWLNK_IE::u8); }
std::optional<uint16_t> IeList::be16(uint8_t id) const { return first_field(*this, id, &T_GWLNK_IE::be16); }
std::optional<uint32_t> IeList::be32(uint8_t id) const { return first_field(*this, id, &T_GWLNK_IE::be32); }
std::optional<uint32_t> IeList::address(uint8_t id) const { return first_field(*this, id, &T_GWLNK_IE::address); }
std::optional<MacAddress> IeList::mac(uint8_t id) const { return first_field(*this, id, &T_GWLNK_IE::mac); }

std::optional<Bytes> SearchIE(IeList ies, uint8_t id, size_t min_length) {
    const auto ie = first_ie(ies, id);
    return ie ? long_enough(ie->value, min_length) : std::nullopt;
}

std::optional<Bytes> SearchSubIE(IeList ies, uint8_t id, uint8_t sub_id, size_t min_length) {
    for (ByteReader reader{ies.bytes()}; !reader.empty();) {
        const size_t remaining = reader.remaining();
        const uint8_t found = reader.u8();
        if (is_single_byte(found)) {
            if (found == id && sub_id == 0) return long_enough(Bytes{}, min_length);
            continue;
        }

        const uint8_t length = reader.u8();
        const Bytes value = reader.bytes(length);
        if (length == 0) break;
        if (found != id) continue;
        if (!reader.ok()) {
            core::mt_printf("##### discard ie(%02x), remain length(%02x) is less than ie_len(%02x)\n\r", id,
                            static_cast<unsigned>(remaining), length);
        } else if (sub_id == 0) {
            return long_enough(value, min_length);
        } else if (const auto sub_ie = first_ie(IeList{value}, sub_id)) {
            return long_enough(sub_ie->value, min_length);
        }
    }
    return std::nullopt;
}

size_t SearchIELen(IeList ies, uint8_t id) {
    size_t end = 0;
    for (const T_GWLNK_IE& ie : ies) {
        end += ie.size();
        if (ie.id == id) return end;
    }
    return 0;
}

IeWriter& IeWriter::bytes(uint8_t id, Bytes value) {
    ByteWriter writer{MutableBytes{buffer_}.subspan(size_)};
    writer.u8(id).u8(static_cast<uint8_t>(value.size())).bytes(value);
    assert(writer.ok() && value.size() <= UINT8_MAX);
    size_ += writer.size();
    return *this;
}

IeWriter& IeWriter::be16(uint8_t id, uint16_t value) {
    std::array<uint8_t, sizeof value> field;
    store_be16(field.data(), value);
    return bytes(id, field);
}

IeWriter& IeWriter::be32(uint8_t id, uint32_t value) {
    std::array<uint8_t, sizeof value> field;
    store_be32(field.data(), value);
    return bytes(id, field);
}

}  // namespace gw::callctl
