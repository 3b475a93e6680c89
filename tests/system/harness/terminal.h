#pragma once

#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "platform/descriptor.h"

namespace gw::test {

// A person at the serial console or at a TCP port: types, and waits for texts in the order in which they come.
class Terminal {
public:
    Terminal(platform::Descriptor input, platform::Descriptor output);

    // Waits until the board takes the connection.
    static Terminal connect(uint16_t port, const std::string& address = "10.10.10.253");

    void type(std::string_view keys);

    // Waits for the text behind the last one expected. A failure shows what came instead.
    [[nodiscard]] testing::AssertionResult expect(std::string_view text);

    // The same, giving all that came up to the end of the text. Fails the test if it does not come.
    std::string read_until(std::string_view text);

    // Waits until the other end has closed a TCP connection.
    [[nodiscard]] bool wait_closed();

    // All that has come so far.
    [[nodiscard]] const std::string& transcript();

private:
    bool take_input();

    platform::Descriptor input_;
    platform::Descriptor output_;
    std::string transcript_;
    size_t seen_ = 0;
};

}  // namespace gw::test
