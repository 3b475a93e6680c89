/*
 * Computes A-law and mu-law codes directly from the segment and step of a sample, without tables.
 * The functions for whole buffers apply the single-sample ones to each element, and transcoding
 * between different laws goes through linear samples.
 */
#include "sim/models/audio/g711.h"

#include <algorithm>
#include <bit>

namespace gw::sim::audio {
namespace {

// A code is a sign, three bits of segment and four of step. On the line, A-law has its even bits inverted and
// mu-law all of them.
constexpr unsigned kSign = 0x80;
constexpr unsigned kALawInversion = 0x55;
constexpr unsigned kMuLawInversion = 0xFF;
constexpr unsigned kMuLawBias = 0x84;

// Below 256 the segment is 0, then each doubling adds one: 256 gives 1 and 0x7FFF gives 7. A
// larger magnitude would not fit the three bits.
unsigned segment_of(unsigned magnitude) { return static_cast<unsigned>(std::bit_width(magnitude >> 8)); }

uint8_t encode_a_law(int sample) {
    // The complement maps -1 to 0 and -32768 to 32767, so the magnitude always fits 15 bits.
    const auto magnitude = static_cast<unsigned>(sample < 0 ? ~sample : sample);
    const unsigned segment = segment_of(magnitude);
    // Segments 0 and 1 share a step of 16. Sample 1000 has segment 2 and step 15, so 0xAF, sent as
    // 0xFA; it decodes to 1008.
    const unsigned step = magnitude >> (std::max(segment, 1U) + 3) & 0x0F;
    return static_cast<uint8_t>(((sample < 0 ? 0 : kSign) | segment << 4 | step) ^ kALawInversion);
}

int decode_a_law(unsigned code) {
    code ^= kALawInversion;
    const unsigned segment = code >> 4 & 7;
    // The 8 is half a step, which puts the result in the middle of its interval.
    const unsigned middle = (code & 0x0F) << 4 | 8;
    const auto magnitude = static_cast<int>(segment == 0 ? middle : (middle | 0x100) << (segment - 1));
    return (code & kSign) != 0 ? magnitude : -magnitude;
}

uint8_t encode_mu_law(int sample) {
    // The bias makes segments begin at powers of two, and the limit keeps loud samples in segment
    // 7. Sample 1000 becomes 1132, segment 3 and step 1, sent as 0xCE; it decodes to 988.
    const unsigned magnitude = std::min(static_cast<unsigned>(sample < 0 ? -sample : sample) + kMuLawBias, 0x7FFFU);
    const unsigned segment = segment_of(magnitude);
    const unsigned step = magnitude >> (segment + 3) & 0x0F;
    return static_cast<uint8_t>(((sample < 0 ? kSign : 0) | segment << 4 | step) ^ kMuLawInversion);
}

int decode_mu_law(unsigned code) {
    code ^= kMuLawInversion;
    const auto magnitude = static_cast<int>(((((code & 0x0F) << 3) + kMuLawBias) << (code >> 4 & 7)) - kMuLawBias);
    return (code & kSign) != 0 ? -magnitude : magnitude;
}

}  // namespace

uint8_t encode(Law law, int16_t sample) { return law == Law::kALaw ? encode_a_law(sample) : encode_mu_law(sample); }

int16_t decode(Law law, uint8_t code) {
    return static_cast<int16_t>(law == Law::kALaw ? decode_a_law(code) : decode_mu_law(code));
}

std::vector<uint8_t> encode(Law law, std::span<const int16_t> samples) {
    std::vector<uint8_t> codes(samples.size());
    std::transform(samples.begin(), samples.end(), codes.begin(),
                   [law](int16_t sample) { return encode(law, sample); });
    return codes;
}

Samples decode(Law law, Bytes codes) {
    Samples samples(codes.size());
    std::transform(codes.begin(), codes.end(), samples.begin(), [law](uint8_t code) { return decode(law, code); });
    return samples;
}

std::vector<uint8_t> transcode(Law from, Law to, Bytes codes) {
    // Decoding and encoding again could alter a byte: mu-law 0x7F decodes to 0, which encodes as
    // 0xFF.
    if (from == to) return {codes.begin(), codes.end()};
    return encode(to, decode(from, codes));
}

}  // namespace gw::sim::audio
