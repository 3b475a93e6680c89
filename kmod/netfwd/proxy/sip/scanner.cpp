#include "kmod/netfwd/proxy/sip/scanner.h"

#include "kmod/kernel/kernel.h"
#include "kmod/netfwd/relay/text.h"

namespace gw::proxy {
namespace {

using relay::text_after;
using relay::text_before;

// In the order of their codes.
constexpr std::array<std::string_view, kUpdate - kAck + 1> kMethodNames{
    "ACK",     "BYE",   "CANCEL",   "INVITE", "INFO",      "MESSAGE", "NOTIFY",
    "OPTIONS", "PRACK", "REGISTER", "REFER",  "SUBSCRIBE", "UPDATE"};

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kValueEnds = ";\r";

enum Header : unsigned { kOtherHeader = 0, kCallId = 1, kCSeq = 2, kFrom = 4, kTo = 8, kAllHeaders = 15 };

struct HeaderName {
    std::string_view name;
    Header header;
};

constexpr HeaderName kHeaderNames[] = {{"Call-ID: ", kCallId}, {"CSeq: ", kCSeq}, {"From: ", kFrom},
                                       {"f: ", kFrom},         {"To: ", kTo},     {"t: ", kTo}};

std::string_view without_leading_blanks(std::string_view text) {
    while (text.starts_with(' ')) text.remove_prefix(1);
    return text;
}

// Takes the line off the text. None when it has no end.
std::optional<std::string_view> take_line(std::string_view& text) {
    const size_t length = text.find(kLineEnd);
    if (length == std::string_view::npos) return std::nullopt;
    const std::string_view line{text.data(), length};
    text.remove_prefix(length + kLineEnd.size());
    return line;
}

std::string_view after_first_word(std::string_view text) { return text_after(text, " ").value_or(std::string_view{}); }

std::string_view tag_of(std::string_view value) {
    return text_before(text_after(value, "tag=").value_or(std::string_view{}), kValueEnds);
}

CSeq cseq_of(std::string_view value) {
    const std::string_view method = without_leading_blanks(after_first_word(without_leading_blanks(value)));
    return {relay::leading_number(value), _sip_req_string(method)};
}

Header read_header(std::string_view line, SipMessage& message) {
    for (const HeaderName& known : kHeaderNames) {
        if (!line.starts_with(known.name)) continue;
        line.remove_prefix(known.name.size());
        switch (known.header) {
            case kCallId: message.call_id = text_before(line, kValueEnds); break;
            case kCSeq: message.cseq = cseq_of(line); break;
            case kFrom: message.from_tag = tag_of(line); break;
            default: message.to_tag = tag_of(line); break;
        }
        return known.header;
    }
    return kOtherHeader;
}

}  // namespace

LineCode sip_line_code(std::string_view text) {
    text = without_leading_blanks(text);
    if (!text.starts_with("SIP/")) return _sip_req_string(text);

    const uint32_t status = relay::leading_number(after_first_word(text_before(text, "\r")));
    return is_status(status) ? status : 0;
}

SipMessage _sip_scan_code(std::string_view text) {
    SipMessage message{.code = sip_line_code(text)};
    if (message.code == 0 || !take_line(text)) return message;

    for (unsigned seen = 0; seen != kAllHeaders;) {
        const auto line = take_line(text);
        if (!line || line->empty()) break;
        seen |= read_header(*line, message);
    }
    return message;
}

LineCode _sip_req_string(std::string_view text) {
    for (LineCode method = kAck; method <= kUpdate; ++method) {
        if (text.starts_with(kMethodNames[method - kAck])) return method;
    }
    return 0;
}

std::array<char, 16> _sip_string_req(LineCode code) {
    std::array<char, 16> name{};
    if (is_method(code)) {
        gwk_snprintf(name.data(), name.size(), "%s", kMethodNames[code - kAck].data());
    } else {
        gwk_snprintf(name.data(), name.size(), "resp_%u", code);
    }
    return name;
}

uint32_t ELFHash(std::string_view text) {
    uint32_t hash = 0;
    for (const char character : text) {
        hash = (hash << 4) + static_cast<uint8_t>(character);
        const uint32_t top = hash & 0xF0000000;
        hash = (hash ^ top >> 24) & ~top;
    }
    return hash;
}

}  // namespace gw::proxy
