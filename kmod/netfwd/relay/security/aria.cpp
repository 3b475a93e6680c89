// The diffusion layer is taken apart into a mixing of the bytes of each word, a mixing of the words, a permutation of
// bytes, and the mixing of the words again. The first step is folded into the S-boxes, so a round is 16 look-ups and a
// few operations on words.
#include "kmod/netfwd/relay/security/aria.h"

#include <algorithm>
#include <bit>

#include "kmod/netfwd/relay/security/secret.h"

namespace gw::relay {
namespace {

// A block, most significant word first.
using Words = std::array<uint32_t, 4>;

// ---- The S-boxes (section 2.4.2), from their definition: an affine map of a power in GF(2^8)

using SBox = std::array<uint8_t, 256>;

constexpr uint8_t multiply(uint8_t a, uint8_t b) {
    unsigned product = 0;
    for (unsigned term = a; b != 0; b >>= 1) {
        if ((b & 1) != 0) product ^= term;
        term = term << 1 ^ (term >= 0x80 ? 0x11B : 0);
    }
    return static_cast<uint8_t>(product);
}

constexpr SBox make_sbox(unsigned exponent, const std::array<uint8_t, 8>& columns, uint8_t constant) {
    std::array<uint8_t, 255> powers{1};  // of the generator 3
    for (size_t i = 1; i < powers.size(); ++i) powers[i] = multiply(powers[i - 1], 3);

    SBox box{constant};
    for (size_t i = 0; i < powers.size(); ++i) {
        uint8_t value = constant;
        for (size_t bit = 0; bit < columns.size(); ++bit) {
            if ((powers[i * exponent % powers.size()] >> bit & 1) != 0) value ^= columns[bit];
        }
        box[powers[i]] = value;
    }
    return box;
}

constexpr SBox inverse(const SBox& box) {
    SBox result{};
    for (size_t i = 0; i < box.size(); ++i) result[box[i]] = static_cast<uint8_t>(i);
    return result;
}

constexpr std::array<uint32_t, 256> spread(const SBox& box, uint32_t lanes) {
    std::array<uint32_t, 256> table{};
    for (size_t i = 0; i < box.size(); ++i) table[i] = box[i] * lanes;
    return table;
}

constexpr SBox SB1 = make_sbox(254, {0x1F, 0x3E, 0x7C, 0xF8, 0xF1, 0xE3, 0xC7, 0x8F}, 0x63);
constexpr SBox SB2 = make_sbox(247, {0xAC, 0xC5, 0x12, 0xCF, 0x5B, 0x5F, 0x85, 0xEE}, 0xE2);

constexpr auto S1 = spread(SB1, 0x00010101);
constexpr auto S2 = spread(SB2, 0x01000101);
constexpr auto X1 = spread(inverse(SB1), 0x01010001);
constexpr auto X2 = spread(inverse(SB2), 0x01010100);

// Section 2.2.
constexpr std::array<Words, 3> KRK{{{0x517CC1B7, 0x27220A94, 0xFE13ABE8, 0xFA9A6EE0},
                                    {0x6DB14ACC, 0x9E21C820, 0xFF28B1D5, 0xEF5DE2B0},
                                    {0xDB92371D, 0x2126E970, 0x03249775, 0x04E8C90E}}};
constexpr std::array<unsigned, 5> kRightRotations{19, 31, 128 - 61, 128 - 31, 128 - 19};

// ---- The rounds (section 2.4.1). Out of line, the state would pass through memory at every step.

[[gnu::always_inline]] inline Words operator^(const Words& a, const Words& b) {
    return {a[0] ^ b[0], a[1] ^ b[1], a[2] ^ b[2], a[3] ^ b[3]};
}

[[gnu::always_inline]] inline Words mix_words(Words t) {
    t[1] ^= t[2];
    t[2] ^= t[3];
    t[0] ^= t[1];
    t[3] ^= t[1];
    t[2] ^= t[0];
    t[1] ^= t[2];
    return t;
}

inline uint32_t swap_halves(uint32_t word) { return std::rotr(word, 16); }
inline uint32_t reverse_bytes(uint32_t word) { return __builtin_bswap32(word); }
inline uint32_t swap_within_halves(uint32_t word) { return swap_halves(reverse_bytes(word)); }

[[gnu::always_inline]] inline uint32_t substitute_odd(uint32_t w) {
    return S1[w >> 24] ^ S2[w >> 16 & 0xFF] ^ X1[w >> 8 & 0xFF] ^ X2[w & 0xFF];
}

// Leaves the halves of the word swapped, which the even round's permutation makes up for.
[[gnu::always_inline]] inline uint32_t substitute_even(uint32_t w) {
    return X1[w >> 24] ^ X2[w >> 16 & 0xFF] ^ S1[w >> 8 & 0xFF] ^ S2[w & 0xFF];
}

[[gnu::always_inline]] inline uint32_t substitute_last(uint32_t w) {
    return (X1[w >> 24] & 0xFF000000) | (X2[w >> 16 & 0xFF] & 0xFF0000) | (S1[w >> 8 & 0xFF] & 0xFF00) |
           (S2[w & 0xFF] & 0xFF);
}

template <uint32_t (*Function)(uint32_t)>
[[gnu::always_inline]] inline Words each(const Words& t) {
    return {Function(t[0]), Function(t[1]), Function(t[2]), Function(t[3])};
}

[[gnu::always_inline]] inline Words finish_diffusion(const Words& state) {
    const Words t = mix_words(state);
    return mix_words({t[0], swap_within_halves(t[1]), swap_halves(t[2]), reverse_bytes(t[3])});
}

[[gnu::always_inline]] inline Words odd_round(const Words& state, const Words& key) {
    return finish_diffusion(each<substitute_odd>(state ^ key));
}

[[gnu::always_inline]] inline Words even_round(const Words& state, const Words& key) {
    const Words t = mix_words(each<substitute_even>(state ^ key));
    return mix_words({swap_halves(t[0]), reverse_bytes(t[1]), t[2], swap_within_halves(t[3])});
}

// Each byte becomes the sum of the other three.
uint32_t mix_bytes(uint32_t word) { return std::rotr(word, 8) ^ std::rotr(word, 16) ^ std::rotr(word, 24); }

// Each round waits for the one before, so two blocks side by side take little longer than one.
[[gnu::always_inline]] inline void encrypt_pair(Words& a, Words& b, const AriaKey& key) {
    const Words* round_key = key.round_keys.data();
    for (unsigned left = key.rounds;; left -= 2, round_key += 2) {
        a = odd_round(a, round_key[0]);
        b = odd_round(b, round_key[0]);
        if (left <= 2) break;
        a = even_round(a, round_key[1]);
        b = even_round(b, round_key[1]);
    }
    a = each<substitute_last>(a ^ round_key[1]) ^ round_key[2];
    b = each<substitute_last>(b ^ round_key[1]) ^ round_key[2];
}

Words load(const uint8_t* at) { return {load_be32(at), load_be32(at + 4), load_be32(at + 8), load_be32(at + 12)}; }

[[gnu::always_inline]] inline void store(uint8_t* at, const Words& words) {
    const Words swapped = each<reverse_bytes>(words);
    __builtin_memcpy(at, swapped.data(), sizeof swapped);
}

// By a count that is no multiple of 32.
Words rotate_right(const Words& words, unsigned count) {
    const unsigned whole = count / 32;
    const unsigned bits = count % 32;
    Words result{};
    for (unsigned i = 0; i < 4; ++i)
        result[i] = words[(i - whole) % 4] >> bits | words[(i - whole - 1) % 4] << (32 - bits);
    return result;
}

}  // namespace

bool aria_keysetupenc(Bytes key, AriaKey& schedule) {
    if (key.size() != 16 && key.size() != 24 && key.size() != 32) return false;
    Secret<std::array<uint8_t, 32>> padded;
    copy_bytes(padded, key);

    const size_t first = (key.size() - 16) / 8;
    Secret<std::array<Words, 4>> w;
    w[0] = load(padded.data());
    w[1] = odd_round(w[0], KRK[first]) ^ load(&padded[16]);
    w[2] = even_round(w[1], KRK[(first + 1) % 3]) ^ w[0];
    w[3] = odd_round(w[2], KRK[(first + 2) % 3]) ^ w[1];

    schedule.rounds = key.size() / 4 + 8;
    for (unsigned i = 0; i <= schedule.rounds; ++i) {
        schedule.round_keys[i] = w[i % 4] ^ rotate_right(w[(i + 1) % 4], kRightRotations[i / 4]);
    }
    return true;
}

bool aria_keysetupdec(Bytes key, AriaKey& schedule) {
    if (!aria_keysetupenc(key, schedule)) return false;
    const std::span keys = std::span{schedule.round_keys}.first(schedule.rounds + 1);
    std::reverse(keys.begin(), keys.end());
    for (Words& inner : keys.subspan(1, schedule.rounds - 1)) inner = finish_diffusion(each<mix_bytes>(inner));
    return true;
}

Block aria_encrypt(const Block& block, const AriaKey& key) {
    Words state = load(block.data());
    Words unused{};
    encrypt_pair(state, unused, key);

    Block result{};
    store(result.data(), state);
    return result;
}

void crypto_aria_icm(MutableBytes data, Block& counter, const AriaKey& key) {
    constexpr size_t kCountOffset = 14;
    const Words start = load(counter.data());
    const auto counter_block = [&start](uint32_t n) {
        return Words{start[0], start[1], start[2], (start[3] & 0xFFFF0000) | ((start[3] + n) & 0xFFFF)};
    };
    store_be16(&counter[kCountOffset], static_cast<uint16_t>(start[3] + data.size() / sizeof(Block)));

    Secret<std::array<uint8_t, 2 * sizeof(Block)>> keystream;
    for (uint32_t n = 0; !data.empty(); n += 2) {
        Words a = counter_block(n);
        Words b = counter_block(n + 1);
        encrypt_pair(a, b, key);
        store(keystream.data(), a);
        store(&keystream[sizeof(Block)], b);

        const MutableBytes piece = data.first(std::min(data.size(), keystream.size()));
        add_keystream(piece, keystream);
        data = data.subspan(piece.size());
    }
}

}  // namespace gw::relay
