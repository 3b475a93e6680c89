// An engineer at the maintenance console, with the factory's passwords.
#pragma once

#include "tests/system/harness/board.h"

namespace gw::test {

inline constexpr uint16_t kMaintenancePort = 5003;
inline constexpr std::string_view kPrompt = "main> ";

inline void log_in(Terminal& terminal) {
    terminal.type(" ");
    ASSERT_TRUE(terminal.expect("ENTER PASSWORD: "));
    terminal.type("vorlu\r");
    ASSERT_TRUE(terminal.expect(kPrompt));
}

inline Terminal& logged_in(Board& board, int boot = 0) {
    EXPECT_TRUE(board.wait_until_up(boot));
    EXPECT_TRUE(board.console().expect("last updated time & date"));
    log_in(board.console());
    return board.console();
}

// What the command prints, without the echo of its line and without carriage returns.
inline std::string run(Terminal& terminal, const std::string& command) {
    terminal.type(command + "\r");
    EXPECT_TRUE(terminal.expect(command));
    std::string text = terminal.read_until(kPrompt);
    std::erase(text, '\r');
    return text;
}

inline Terminal take_over() {
    Terminal client = Terminal::connect(kMaintenancePort);
    EXPECT_TRUE(client.expect("TCP_PASS : "));
    client.type("pkvotsa\n");
    EXPECT_TRUE(client.expect("OK! You are accepted!"));
    log_in(client);
    return client;
}

}  // namespace gw::test
