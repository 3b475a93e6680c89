/*
 * Runs DES on 64-bit integers loaded most significant byte first. A key is checked and expanded
 * once into sixteen round keys, and the modes then pass each whole block through the same sixteen
 * rounds, taking the round keys backwards to decrypt. Chaining is kept apart from the cipher, so
 * single and triple DES share it.
 */
#include "app/syslink/des.h"

#include <algorithm>
#include <bit>
#include <utility>

namespace gw::syslink {
namespace {

// The standard's tables. Bits are numbered from 1, the most significant first.
// clang-format off
constexpr std::array<uint8_t, 64> kInitialPermutation{
    58, 50, 42, 34, 26, 18, 10, 2,  60, 52, 44, 36, 28, 20, 12, 4,
    62, 54, 46, 38, 30, 22, 14, 6,  64, 56, 48, 40, 32, 24, 16, 8,
    57, 49, 41, 33, 25, 17,  9, 1,  59, 51, 43, 35, 27, 19, 11, 3,
    61, 53, 45, 37, 29, 21, 13, 5,  63, 55, 47, 39, 31, 23, 15, 7};

constexpr std::array<uint8_t, 32> kRoundPermutation{
    16, 7, 20, 21, 29, 12, 28, 17,  1, 15, 23, 26,  5, 18, 31, 10,
     2, 8, 24, 14, 32, 27,  3,  9, 19, 13, 30,  6, 22, 11,  4, 25};

constexpr std::array<uint8_t, 56> kPermutedChoice1{
    57, 49, 41, 33, 25, 17,  9,  1, 58, 50, 42, 34, 26, 18,
    10,  2, 59, 51, 43, 35, 27, 19, 11,  3, 60, 52, 44, 36,
    63, 55, 47, 39, 31, 23, 15,  7, 62, 54, 46, 38, 30, 22,
    14,  6, 61, 53, 45, 37, 29, 21, 13,  5, 28, 20, 12,  4};

constexpr std::array<uint8_t, 48> kPermutedChoice2{
    14, 17, 11, 24,  1,  5,  3, 28, 15,  6, 21, 10,
    23, 19, 12,  4, 26,  8, 16,  7, 27, 20, 13,  2,
    41, 52, 31, 37, 47, 55, 30, 40, 51, 45, 33, 48,
    44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};

constexpr std::array<uint8_t, 16> kKeyShifts{1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};

// Four rows a box, one hexadecimal digit a column.
constexpr uint64_t kSBoxes[8][4] = {
    {0xE4D12FB83A6C5907, 0x0F74E2D1A6CB9538, 0x41E8D62BFC973A50, 0xFC8249175B3EA06D},
    {0xF18E6B34972DC05A, 0x3D47F28EC01A69B5, 0x0E7BA4D158C6932F, 0xD8A13F42B67C05E9},
    {0xA09E63F51DC7B428, 0xD709346A285ECBF1, 0xD6498F30B12C5AE7, 0x1AD069874FE3B52C},
    {0x7DE3069A1285BC4F, 0xD8B56F03472C1AE9, 0xA690CB7DF13E5284, 0x3F06A1D8945BC72E},
    {0x2C417AB6853FD0E9, 0xEB2C47D150FA3986, 0x421BAD78F9C5630E, 0xB8C71E2D6F09A453},
    {0xC1AF92680D34E75B, 0xAF427C9561DE0B38, 0x9EF528C3704A1DB6, 0x432C95FABE17608D},
    {0x4B2EF08D3C975A61, 0xD0B7491AE35C2F86, 0x14BDC37EAF680592, 0x6BD814A7950FE23C},
    {0xD2846FB1A93E50C7, 0x1FD8A374C56B0E92, 0x7B419CE206ADF358, 0x21E74A8DFC90356B}};
// clang-format on

constexpr auto kFinalPermutation = [] {
    std::array<uint8_t, 64> inverse{};
    for (size_t i = 0; i < inverse.size(); ++i) inverse[kInitialPermutation[i] - 1] = static_cast<uint8_t>(i + 1);
    return inverse;
}();

constexpr uint32_t kHalfKeyMask = 0x0FFFFFFF;

// The value must be right-aligned in `width` bits, and the table's length sets the width of the
// result. Bit 58 of a 64-bit value, for instance, is reached by a shift of 6.
uint64_t permute(uint64_t value, unsigned width, Bytes table) {
    uint64_t result = 0;
    for (const uint8_t bit : table) result = result << 1 | (value >> (width - bit) & 1);
    return result;
}

uint64_t load_block(Bytes block) { return uint64_t{load_be32(&block[0])} << 32 | load_be32(&block[4]); }

std::array<uint32_t, 2> key_halves(const DesBlock& key) {
    // The table omits bits 8, 16 and so on up to 64, the parity bits, which leaves two halves of
    // 28 bits.
    const uint64_t bits = permute(load_block(key), 64, kPermutedChoice1);
    return {static_cast<uint32_t>(bits >> 28), static_cast<uint32_t>(bits & kHalfKeyMask)};
}

// Rotates within 28 bits, where std::rotl would use all 32. The mask drops what the left shift
// pushes out: 0x8000001 by 1 gives 0x0000003.
uint32_t rotate_half(uint32_t half, unsigned count) { return (half << count | half >> (28 - count)) & kHalfKeyMask; }

uint32_t cipher_function(uint32_t half, uint64_t round_key) {
    uint32_t substituted = 0;
    for (int box = 0; box < 8; ++box) {
        // The expansion gives each box four bits and their two neighbours.
        const unsigned input = (std::rotl(half, 4 * box + 5) ^ round_key >> (42 - 6 * box)) & 0x3F;
        // The outer two bits pick the row and the inner four the column. Input 101011 gives row 3
        // and column 5, which in the first box is the digit 9.
        const unsigned row = (input >> 4 & 2) | (input & 1);
        const unsigned column = input >> 1 & 0x0F;
        substituted = substituted << 4 | (kSBoxes[box][row] >> (60 - 4 * column) & 0x0F);
    }
    return static_cast<uint32_t>(permute(substituted, 32, kRoundPermutation));
}

uint64_t crypt(const DesSchedule& key, DesDirection direction, uint64_t block) {
    block = permute(block, 64, kInitialPermutation);
    auto left = static_cast<uint32_t>(block >> 32);
    auto right = static_cast<uint32_t>(block);
    for (size_t round = 0; round < key.size(); ++round) {
        const uint64_t round_key = key[direction == DesDirection::kEncrypt ? round : key.size() - 1 - round];
        // The new right half is computed from the old one before the exchange stores it, and the
        // old one becomes the left.
        left = std::exchange(right, left ^ cipher_function(right, round_key));
    }
    // The halves go out swapped, which undoes the exchange of the last round. Without that,
    // running the keys backwards would not decrypt.
    return permute(uint64_t{right} << 32 | left, 64, kFinalPermutation);
}

template <typename Transform>
void for_each_block(MutableBytes data, Transform transform) {
    // A remainder shorter than 8 bytes ends the loop untouched, so padding is up to the caller.
    for (; data.size() >= sizeof(DesBlock); data = data.subspan(sizeof(DesBlock))) {
        const uint64_t block = transform(load_block(data));
        ByteWriter{data}.be32(static_cast<uint32_t>(block >> 32)).be32(static_cast<uint32_t>(block));
    }
}

template <typename Cipher>
void chain(const DesBlock& iv, DesDirection direction, MutableBytes data, Cipher cipher) {
    // The chain state is local. To continue a message in another call, the caller must pass its
    // last ciphertext block as the next `iv`.
    uint64_t previous = load_block(iv);
    for_each_block(data, [&](uint64_t block) {
        if (direction == DesDirection::kEncrypt) return previous = cipher(block ^ previous);
        // The block written back is plaintext, so the ciphertext is kept here for the next block.
        return cipher(block) ^ std::exchange(previous, block);
    });
}

}  // namespace

bool des_has_odd_parity(const DesBlock& key) {
    return std::all_of(key.begin(), key.end(), [](uint8_t byte) { return std::popcount(byte) % 2 == 1; });
}

// They are the keys whose halves both repeat every two bits.
bool des_is_weak_key(const DesBlock& key) {
    const auto halves = key_halves(key);
    // Four patterns repeat so: all zeros, all ones and the two alternating ones. Two halves make 4
    // * 4 = 16 keys. Parity bits have no influence, as the halves lack them.
    return std::all_of(halves.begin(), halves.end(), [](uint32_t half) { return rotate_half(half, 2) == half; });
}

std::optional<DesSchedule> des_key_schedule(const DesBlock& key) {
    if (!des_has_odd_parity(key) || des_is_weak_key(key)) return std::nullopt;

    DesSchedule schedule{};
    auto halves = key_halves(key);
    for (size_t round = 0; round < schedule.size(); ++round) {
        // The rotations accumulate from round to round and add up to 28, one full turn, so the
        // rounds must be built in order.
        for (uint32_t& half : halves) half = rotate_half(half, kKeyShifts[round]);
        schedule[round] = permute(uint64_t{halves[0]} << 28 | halves[1], 56, kPermutedChoice2);
    }
    return schedule;
}

void des_ecb(const DesSchedule& key, DesDirection direction, MutableBytes data) {
    for_each_block(data, [&](uint64_t block) { return crypt(key, direction, block); });
}

void des_cbc(const DesSchedule& key, const DesBlock& iv, DesDirection direction, MutableBytes data) {
    chain(iv, direction, data, [&](uint64_t block) { return crypt(key, direction, block); });
}

void des_ede3_cbc(const std::array<DesSchedule, 3>& keys, const DesBlock& iv, DesDirection direction,
                  MutableBytes data) {
    const bool encrypting = direction == DesDirection::kEncrypt;
    const DesDirection opposite = encrypting ? DesDirection::kDecrypt : DesDirection::kEncrypt;
    // Encryption runs keys 0, 1, 2 as encrypt, decrypt, encrypt; decryption runs 2, 1, 0 with each
    // step inverted. Three equal schedules therefore give the result of single DES. The chaining
    // wraps all three steps, not each of them.
    chain(iv, direction, data, [&](uint64_t block) {
        block = crypt(keys[encrypting ? 0 : 2], direction, block);
        block = crypt(keys[1], opposite, block);
        return crypt(keys[encrypting ? 2 : 0], direction, block);
    });
}

}  // namespace gw::syslink
