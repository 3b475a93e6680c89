#include "app/web/ftpcli/replies.h"

#include "app/web/scanning.h"

namespace gw::web {

std::optional<FtpReply> take_reply(std::string& received) {
    const size_t end = received.find('\n');
    if (end == kNowhere && received.size() < kLongestFtpReply) return std::nullopt;

    const size_t length = end < kLongestFtpReply ? end + 1 : kLongestFtpReply;
    FtpReply reply;
    reply.line = received.substr(0, std::min(length, received.find_first_of("\r\n")));
    reply.code = up_to(reply.line, ' ');
    reply.text = reply.line.substr(reply.code.size());
    received.erase(0, length);
    return reply;
}

std::optional<Endpoint> _FTPGetDataServInfo(std::string_view reply) {
    std::string_view rest = text_behind(reply, "(").value_or("");
    if (rest.find(')') == kNowhere) return std::nullopt;
    rest = up_to(rest, ')');

    std::array<uint8_t, 6> numbers{};
    for (uint8_t& number : numbers) {
        const auto value = leading_number(rest);
        if (!value || *value > UINT8_MAX) return std::nullopt;
        number = static_cast<uint8_t>(*value);
        rest = text_behind(rest, ",").value_or("");
    }
    ByteReader in{numbers};
    return Endpoint{in.be32(), in.be16()};
}

}  // namespace gw::web
