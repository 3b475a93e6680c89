// The information elements of a GWLNK body: an id above 127 stands alone, any other has a length byte and a value.
//
// An IE that overruns its body ends the list, and one that is too short for its use counts as absent.
#pragma once

#include <cstdint>
#include <optional>

#include "app/callctl/gwlnk/codes.h"
#include "common/bytes.h"
#include "common/packet_headers.h"

namespace gw::callctl {

struct T_GWLNK_IE {
    uint8_t id = 0;
    Bytes value;

    // With its id and length.
    [[nodiscard]] size_t size() const;

    // The value as a field; none when it is too short.
    [[nodiscard]] std::optional<uint8_t> u8() const;
    [[nodiscard]] std::optional<uint16_t> be16() const;
    [[nodiscard]] std::optional<uint32_t> be32() const;
    [[nodiscard]] std::optional<uint32_t> address() const;  // IPv4, in network order
    [[nodiscard]] std::optional<MacAddress> mac() const;
};

// A view of a body, or of the value of GWS_IE_EXTENSION. `for (const T_GWLNK_IE& ie : ies)` walks it.
class IeList {
public:
    struct End {};
    class Iterator {
    public:
        explicit Iterator(Bytes body) : reader_(body) { ++*this; }
        const T_GWLNK_IE& operator*() const { return ie_; }
        Iterator& operator++();
        bool operator==(End) const { return !reader_.ok(); }

    private:
        ByteReader reader_;
        T_GWLNK_IE ie_;
    };

    constexpr IeList() = default;
    constexpr explicit IeList(Bytes body) : body_(body) {}

    [[nodiscard]] Iterator begin() const { return Iterator{body_}; }
    [[nodiscard]] End end() const { return {}; }
    [[nodiscard]] Bytes bytes() const { return body_; }

    // The first IE with the id, as a field.
    [[nodiscard]] bool has(uint8_t id) const;
    [[nodiscard]] std::optional<uint8_t> u8(uint8_t id) const;
    [[nodiscard]] std::optional<uint16_t> be16(uint8_t id) const;
    [[nodiscard]] std::optional<uint32_t> be32(uint8_t id) const;
    [[nodiscard]] std::optional<uint32_t> address(uint8_t id) const;  // IPv4, in network order
    [[nodiscard]] std::optional<MacAddress> mac(uint8_t id) const;

private:
    Bytes body_;
};

// The value of the first IE with the id; none when that has fewer than `min_length` bytes.
[[nodiscard]] std::optional<Bytes> SearchIE(IeList ies, uint8_t id, size_t min_length = 0);

// The value of the first sub-IE of the first IE with the id that holds one, or with `sub_id` 0 of the first IE with
// the id itself; none when that is shorter than `min_length`. An IE of length 0 ends this search, and a wanted IE that
// overruns the body is reported on the console.
[[nodiscard]] std::optional<Bytes> SearchSubIE(IeList ies, uint8_t id, uint8_t sub_id, size_t min_length = 0);

// The offset just behind the first IE with the id; 0 when there is none.
[[nodiscard]] size_t SearchIELen(IeList ies, uint8_t id);

// The longest body that an event can be given.
inline constexpr size_t kMaxEventBody = 1005;

// Builds a body. It is a bug to give it more than fits.
class IeWriter {
public:
    IeWriter& bytes(uint8_t id, Bytes value);
    IeWriter& u8(uint8_t id, uint8_t value) { return bytes(id, bytes_of(value)); }
    IeWriter& be16(uint8_t id, uint16_t value);
    IeWriter& be32(uint8_t id, uint32_t value);
    IeWriter& address(uint8_t id, uint32_t network_order) { return bytes(id, bytes_of(network_order)); }

    [[nodiscard]] Bytes body() const { return Bytes{buffer_}.first(size_); }

private:
    std::array<uint8_t, kMaxEventBody> buffer_{};
    size_t size_ = 0;
};

}  // namespace gw::callctl
