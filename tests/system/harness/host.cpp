/*
 * Supplies what system tests share beside the board: polling, files, shell commands and further
 * LAN machines. Waits consult current_world, so they end early once the board has crashed. Failed
 * writes and commands are recorded as gtest expectations, and the test carries on.
 */
#include "tests/system/harness/host.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "sim/host/namespaces.h"
#include "tests/system/harness/current_world.h"

namespace gw::test {

bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        // Nothing more will come from a board that has crashed.
        if (std::chrono::steady_clock::now() > deadline || (current_world != nullptr && current_world->crash())) {
            // One last look, for a result that arrived between the check above and the deadline or
            // crash.
            return condition();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds{10});
    }
    return true;
}

std::string read_file(const std::filesystem::path& path) {
    std::ostringstream content;
    content << std::ifstream{path, std::ios::binary}.rdbuf();
    return content.str();
}

void write_file(const std::filesystem::path& path, std::string_view content) {
    std::filesystem::create_directories(path.parent_path());
    EXPECT_TRUE(std::ofstream(path, std::ios::binary) << content) << path;
}

std::string shell(const std::string& command) {
    const sim::CommandResult result = sim::run_shell(command);
    EXPECT_EQ(result.status, 0) << command << '\n' << result.output;
    return result.output;
}

LanHost::LanHost(const std::string& address_and_prefix) : network_(sim::new_network()) {
    // A Board must exist by now, since current_world is used without a check for null.
    current_world->add_host(network_.get(), "eth0", address_and_prefix);
}

void LanHost::run(const std::function<void()>& action) const { sim::in_network(network_.get(), action); }

}  // namespace gw::test
