// What the FTP client reads of its server's replies.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace gw::web {

inline constexpr size_t kLongestFtpReply = 512;

struct FtpReply {
    std::string line;
    std::string code;  // the first word, so the "220-" of a reply of several lines is no code that is ever expected
    std::string text;  // the rest
};

// Takes one line off the front of what has been received; none until it is whole or has reached the limit.
[[nodiscard]] std::optional<FtpReply> take_reply(std::string& received);

// In host order.
struct Endpoint {
    uint32_t address = 0;
    uint16_t port = 0;
};

// From the "(h1,h2,h3,h4,p1,p2)" of a 227 reply.
[[nodiscard]] std::optional<Endpoint> _FTPGetDataServInfo(std::string_view reply);

}  // namespace gw::web
