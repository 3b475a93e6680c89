// The checked reader and writer through which all outside bytes pass.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>

namespace gw {

using Bytes = std::span<const uint8_t>;
using MutableBytes = std::span<uint8_t>;

// The number behind a scoped enumerator.
template <typename Enum>
constexpr std::underlying_type_t<Enum> raw(Enum value) {
    return static_cast<std::underlying_type_t<Enum>>(value);
}

// The bytes of a record that crosses to a module, or of a container of characters.
template <typename Record>
Bytes bytes_of(const Record& record) {
    static_assert(std::is_trivially_copyable_v<Record> && !std::is_pointer_v<Record>);
    return {reinterpret_cast<const uint8_t*>(&record), sizeof record};
}
template <typename Record>
MutableBytes mutable_bytes_of(Record& record) {
    static_assert(std::is_trivially_copyable_v<Record> && !std::is_pointer_v<Record>);
    return {reinterpret_cast<uint8_t*>(&record), sizeof record};
}
template <typename Text>
Bytes text_bytes(const Text& text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// Copies as much as fits and returns that count. The two may overlap.
inline size_t copy_bytes(MutableBytes to, Bytes from) {
    const size_t count = from.size() < to.size() ? from.size() : to.size();
    if (count != 0) __builtin_memmove(to.data(), from.data(), count);
    return count;
}

// Fields at any alignment, for code that has already checked the length.
constexpr uint16_t load_be16(const uint8_t* at) { return static_cast<uint16_t>(at[0] << 8 | at[1]); }
constexpr uint32_t load_be32(const uint8_t* at) { return uint32_t{load_be16(at)} << 16 | load_be16(at + 2); }
constexpr uint16_t load_le16(const uint8_t* at) { return static_cast<uint16_t>(at[1] << 8 | at[0]); }
constexpr uint32_t load_le32(const uint8_t* at) { return uint32_t{load_le16(at + 2)} << 16 | load_le16(at); }

constexpr void store_be16(uint8_t* at, uint16_t value) {
    at[0] = static_cast<uint8_t>(value >> 8);
    at[1] = static_cast<uint8_t>(value);
}
constexpr void store_be32(uint8_t* at, uint32_t value) {
    store_be16(at, static_cast<uint16_t>(value >> 16));
    store_be16(at + 2, static_cast<uint16_t>(value));
}
constexpr void store_le16(uint8_t* at, uint16_t value) {
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}
constexpr void store_le32(uint8_t* at, uint32_t value) {
    store_le16(at, static_cast<uint16_t>(value));
    store_le16(at + 2, static_cast<uint16_t>(value >> 16));
}

// Reads fields in order. A read past the end gives zeros and fails the reader for good, so a parser reads all its
// fields and asks ok() once.
class ByteReader {
public:
    constexpr explicit ByteReader(Bytes bytes) : rest_(bytes) {}

    [[nodiscard]] constexpr bool ok() const { return ok_; }
    [[nodiscard]] constexpr bool empty() const { return rest_.empty(); }
    [[nodiscard]] constexpr size_t remaining() const { return rest_.size(); }
    [[nodiscard]] constexpr Bytes rest() const { return rest_; }

    // The next `count` bytes; none if there are fewer.
    constexpr Bytes bytes(size_t count) {
        if (count > rest_.size()) {
            ok_ = false;
            rest_ = {};
            return {};
        }
        const Bytes taken = rest_.first(count);
        rest_ = rest_.subspan(count);
        return taken;
    }
    constexpr void skip(size_t count) { bytes(count); }

    constexpr uint8_t u8() { return array<1>()[0]; }
    constexpr uint16_t be16() { return load_be16(array<2>().data()); }
    constexpr uint32_t be32() { return load_be32(array<4>().data()); }
    constexpr uint16_t le16() { return load_le16(array<2>().data()); }
    constexpr uint32_t le32() { return load_le32(array<4>().data()); }

    template <size_t N>
    constexpr std::array<uint8_t, N> array() {
        std::array<uint8_t, N> value{};
        const Bytes taken = bytes(N);
        if (!taken.empty()) {
            for (size_t i = 0; i < N; ++i) value[i] = taken[i];
        }
        return value;
    }

private:
    Bytes rest_;
    bool ok_ = true;
};

// Appends fields to a buffer. A field that does not fit is left out and fails the writer for good.
class ByteWriter {
public:
    constexpr explicit ByteWriter(MutableBytes buffer) : buffer_(buffer) {}

    [[nodiscard]] constexpr bool ok() const { return ok_; }
    [[nodiscard]] constexpr size_t size() const { return size_; }
    [[nodiscard]] constexpr size_t room() const { return buffer_.size() - size_; }
    [[nodiscard]] constexpr MutableBytes written() const { return buffer_.first(size_); }

    // The next `count` bytes, for the caller to fill now or later; none if they do not fit.
    constexpr MutableBytes reserve(size_t count) {
        if (!ok_ || count > room()) {
            ok_ = false;
            return {};
        }
        size_ += count;
        return buffer_.subspan(size_ - count, count);
    }

    ByteWriter& bytes(Bytes value) {
        copy_bytes(reserve(value.size()), value);
        return *this;
    }
    constexpr ByteWriter& fill(size_t count, uint8_t value = 0) {
        for (uint8_t& byte : reserve(count)) byte = value;
        return *this;
    }

    constexpr ByteWriter& u8(uint8_t value) { return fill(1, value); }
    constexpr ByteWriter& be16(uint16_t value) { return put(store_be16, value); }
    constexpr ByteWriter& be32(uint32_t value) { return put(store_be32, value); }
    constexpr ByteWriter& le16(uint16_t value) { return put(store_le16, value); }
    constexpr ByteWriter& le32(uint32_t value) { return put(store_le32, value); }

private:
    template <typename Field>
    constexpr ByteWriter& put(void (*store)(uint8_t*, Field), Field value) {
        if (const MutableBytes place = reserve(sizeof value); !place.empty()) store(place.data(), value);
        return *this;
    }

    MutableBytes buffer_;
    size_t size_ = 0;
    bool ok_ = true;
};

}  // namespace gw
