#include "app/maint/commands/capture_report.h"

#include <algorithm>
#include <cstdarg>
#include <ctime>
#include <vector>

#include "app/core/text.h"
#include "app/maint/input/arguments.h"

namespace gw::maint {
namespace {

using core::format;

constexpr uint8_t kUdp = 17;

// RFC 3550, 12.1.
enum RtcpType : uint8_t {
    kSenderReport = 200,
    kReceiverReport = 201,
    kSourceDescription = 202,
    kGoodbye = 203,
    kApplication = 204,
};

std::string hex_text(Bytes bytes, const char* separator) {
    std::string text;
    for (const uint8_t byte : bytes) text += format("%s%02x", separator, byte);
    return text;
}

std::string hex_dump(Bytes bytes) {
    constexpr size_t kRow = 16;
    std::string text;
    for (size_t at = 0; at < bytes.size(); at += kRow) {
        text += format("%04zx:%s\n\r", at, hex_text(bytes.subspan(at, std::min(kRow, bytes.size() - at)), " ").c_str());
    }
    return text;
}

std::string capture_time(time_t seconds, uint32_t microseconds) {
    tm local{};
    localtime_r(&seconds, &local);
    return format("capture time: %04d/%02d/%02d, %02d:%02d:%02d-%u.%03u \n\r", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, microseconds / 1000, microseconds % 1000);
}

// A name comes from the LAN, and must not steer the terminal.
std::string printable(Bytes bytes) {
    std::string text;
    for (const uint8_t byte : bytes) text += byte >= ' ' && byte <= '~' ? static_cast<char>(byte) : '.';
    return text;
}

const char* yes_no(unsigned bit) { return bit != 0 ? "yes" : "no"; }

// Reads fields and prints a line for each, until the first that lies beyond the bytes.
class Fields : public ByteReader {
public:
    Fields(Bytes bytes, std::string& report) : ByteReader(bytes), report_(report) {}

    [[gnu::format(printf, 2, 3)]] void line(const char* pattern, ...) {
        if (!ok()) return;
        va_list arguments;
        va_start(arguments, pattern);
        report_.append(core::vformat(pattern, arguments)).append("\n\r");
        va_end(arguments);
    }

    void title(const char* name) {
        if (!empty()) line("\n\r [%s]", name);
    }

    // The next `size` bytes, or as many of them as there are.
    Fields part(size_t size) { return {bytes(std::min(size, remaining())), report_}; }

private:
    std::string& report_;
};

void decode_ethernet(Fields in) {
    const size_t captured = in.remaining();
    in.title("ethernet head");
    in.line("   dest-mac: %s", hex_text(in.bytes(6), "").c_str());
    in.line("    src-mac: %s", hex_text(in.bytes(6), "").c_str());
    in.line("       type: %04x", in.be16());
    in.line("       len : %zu", captured);
}

// Returns the protocol, and leaves `packet` at the transport header.
uint8_t decode_ip(Fields& packet) {
    Fields in = packet;
    in.title("ip head");
    const unsigned first = in.u8();
    const unsigned header_size = (first & 0x0F) * 4;
    in.line("    version: %u", first >> 4);
    in.line("     hd_len: %u", header_size);
    in.line("        tos: %02x", in.u8());
    in.line("      t_len: %d", in.be16());
    in.line("         id: %04x", in.be16());
    in.skip(2);  // flags and fragment offset
    in.line("        ttl: %02x", in.u8());
    const uint8_t protocol = in.u8();
    in.line("   protocol: %d", protocol);
    in.line("   checksum: %04x", in.be16());
    in.line("     src-ip: %s", core::ipv4_inet_htoa(in.be32()).c_str());
    in.line("    dest-ip: %s", core::ipv4_inet_htoa(in.be32()).c_str());
    packet.skip(header_size);
    return protocol;
}

void decode_udp(Fields& in) {
    in.title("udp head");
    in.line("   src-port: %d", in.be16());
    in.line("  dest-port: %d", in.be16());
    in.line("      t_len: %d", in.be16());
    in.line("   checksum: %04x", in.be16());
}

// RFC 3948, 2.1.
void decode_encapsulated_esp(Fields& in) {
    in.title("udp-encapsulated");
    in.line("        spi: %08x", in.be32());
    in.line("   sequence: %08x", in.be32());
}

// RFC 3550, 5.1.
void decode_rtp(Fields& in) {
    in.title("rtp head");
    const unsigned first = in.u8();
    const unsigned sources = first & 0x0F;
    in.line("   version: %u, ext=%s cc=%u", first >> 6, yes_no(first & 0x10), sources);
    const unsigned second = in.u8();
    in.line("    payload: %u, marker=%s", second & 0x7F, yes_no(second & 0x80));
    in.line("   sequence: %u", in.be16());
    in.line("  timestamp: %ul", in.be32());
    in.line("       ssrc: %08x", in.be32());
    for (unsigned i = 0; i < sources; ++i) in.line("       csrc: %08x", in.be32());
    in.line("      p_len: %zu", in.remaining());
}

// RFC 3550, 6.4.1.
void decode_report_blocks(Fields& in) {
    constexpr size_t kBlockSize = 24;
    while (in.remaining() >= kBlockSize) {
        in.line("   [report block]");
        in.line("             ssrc: %08x", in.be32());
        const uint32_t losses = in.be32();
        in.line("    fraction lost: %u", losses >> 24);
        in.line("      cum. number: %u", losses & 0xFFFFFF);
        in.line("      seq. cycles: %d", in.be16());
        in.line("   highest cycles: %d", in.be16());
        in.line("       int-jitter: %ul", in.be32());
        in.line("     last SR time: %ul", in.be32());
        in.line("         SR delay: %ul", in.be32());
    }
}

void decode_sender_report(Fields& in) {
    in.line("  [sender report packet]");
    in.line("       ssrc: %08x", in.be32());
    in.line("   NTP time: %s", hex_text(in.bytes(8), "").c_str());
    in.line("  timestamp: %ul", in.be32());
    in.line("    packets: %ul", in.be32());
    in.line("     octets: %ul", in.be32());
    decode_report_blocks(in);
}

void decode_receiver_report(Fields& in) {
    in.line("  receiver report packet");
    in.line("       ssrc: %08x", in.be32());
    decode_report_blocks(in);
}

// Unlike RFC 3550, 6.5, each item is taken for a chunk with an SSRC of its own.
void decode_source_description(Fields& in) {
    constexpr size_t kItemHeaderSize = 6;
    in.line("  source description packet");
    while (in.remaining() >= kItemHeaderSize) {
        in.line("             ssrc: %08x", in.be32());
        in.line("            cname: %d", in.u8());
        const uint8_t length = in.u8();
        in.line("              len: %d", length);
        if (length == 0) return;
        in.line("             name: %s", printable(in.bytes(length)).c_str());
    }
}

void decode_rtcp(Fields& compound) {
    constexpr size_t kHeaderSize = 4;
    while (compound.remaining() >= kHeaderSize) {
        compound.title("rtcp head");
        compound.skip(1);
        const uint8_t type = compound.u8();
        const size_t body_size = size_t{compound.be16()} * 4;
        Fields body = compound.part(body_size);
        switch (type) {
            case kSenderReport: decode_sender_report(body); break;
            case kReceiverReport: decode_receiver_report(body); break;
            case kSourceDescription: decode_source_description(body); break;
            case kGoodbye: body.line("  goodbye packet"); break;
            case kApplication: body.line("  application defined packet"); break;
            default: body.line("  unknown packet"); break;
        }
        compound.line("   rtcp_len: %zu", kHeaderSize + body_size);
    }
}

void decode(Fields in, size_t link_header_size, PayloadKind kind) {
    decode_ethernet(in);
    in.skip(link_header_size);
    const uint8_t protocol = decode_ip(in);
    decode_udp(in);
    if (protocol != kUdp) return;
    switch (kind) {
        case PayloadKind::kEsp: return;
        case PayloadKind::kEncapsulatedEsp: return decode_encapsulated_esp(in);
        case PayloadKind::kRtp: return decode_rtp(in);
        case PayloadKind::kRtcp: return decode_rtcp(in);
    }
}

}  // namespace

// ip=10.10.10.253 port=8002 dest rx no dev_len= 14 time= 1384128000l 1005l
// packet:0200000000050200...
std::optional<std::string> capture_report(std::string_view text, std::optional<PayloadKind> decoding) {
    constexpr std::string_view kLabel = "packet:";
    const size_t label = text.find(kLabel);
    if (label == std::string_view::npos) return std::nullopt;

    const ParArgs heading{text.substr(0, label)};
    const std::vector<uint8_t> packet = mnt_ConvertAsciiToHex(text.substr(label + kLabel.size()));
    std::string report = hex_dump(packet);
    report += capture_time(static_cast<time_t>(leading_number(heading[8])), leading_number(heading[9]));
    if (decoding) decode({packet, report}, leading_number(heading[6]), *decoding);
    return report;
}

}  // namespace gw::maint
