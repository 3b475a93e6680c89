/*
 * Collects input in one growing transcript and looks for expected texts in it. Nothing reads in
 * the background: input is taken when a wait or transcript() asks for it. seen_ marks the end of
 * the last match, and each search starts there.
 */
#include "tests/system/harness/terminal.h"

#include <fcntl.h>
#include <poll.h>

#include "sim/host/sockets.h"
#include "tests/system/harness/host.h"

namespace gw::test {

Terminal::Terminal(platform::Descriptor input, platform::Descriptor output)
    : input_(std::move(input)), output_(std::move(output)) {}

Terminal Terminal::connect(uint16_t port, const std::string& address) {
    platform::Descriptor socket;
    EXPECT_TRUE(wait_until([&] { return static_cast<bool>(socket = sim::connect_tcp(address, port)); }))
        << "nobody listens on port " << port;
    // Each Descriptor owns what it holds, so input and output need one of their own for the same
    // socket.
    platform::Descriptor copy{fcntl(socket.get(), F_DUPFD_CLOEXEC, 0)};
    return {std::move(socket), std::move(copy)};
}

void Terminal::type(std::string_view keys) {
    EXPECT_EQ(write(output_.get(), keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
}

// False at the end of the input.
bool Terminal::take_input() {
    for (pollfd ready{input_.get(), POLLIN, 0}; poll(&ready, 1, 0) > 0;) {
        std::array<char, 4096> block;
        const ssize_t count = read(input_.get(), block.data(), block.size());
        if (count <= 0) return false;
        transcript_.append(block.data(), static_cast<size_t>(count));
    }
    return true;
}

// With "ab ab" in the transcript, two calls for "ab" move seen_ to 2 and then to 5. A failure
// leaves it in place.
testing::AssertionResult Terminal::expect(std::string_view text) {
    size_t found = 0;
    if (!wait_until([&] { return (found = transcript().find(text, seen_)) != std::string::npos; })) {
        return testing::AssertionFailure() << "no \"" << text << "\" in:\n" << transcript_.substr(seen_);
    }
    seen_ = found + text.size();
    return testing::AssertionSuccess();
}

std::string Terminal::read_until(std::string_view text) {
    const size_t start = seen_;
    EXPECT_TRUE(expect(text));
    return transcript_.substr(start, seen_ - start);
}

// Meant for sockets: a log file gives read() a count of 0 at its present end, which looks the same
// as a closed connection.
bool Terminal::wait_closed() {
    return wait_until([this] { return !take_input(); });
}

const std::string& Terminal::transcript() {
    take_input();
    return transcript_;
}

}  // namespace gw::test
