// The test's own side of the LAN: waiting, files, programs and further hosts.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/descriptor.h"
#include "sim/host/process.h"

namespace gw::test {

// Real time, and generous: a test that passes never waits this long.
inline constexpr std::chrono::seconds kDeadline{60};

[[nodiscard]] bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds limit = kDeadline);

// Empty when there is no such file.
[[nodiscard]] std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, std::string_view content);

// Runs a shell command to its end and gives its standard output. Any status but 0 fails the test.
std::string shell(const std::string& command);

// Another machine on the LAN, with a network stack of its own. Its interface is eth0.
class LanHost {
public:
    explicit LanHost(const std::string& address_and_prefix);

    // Runs `action` as that machine: sockets opened and programs started in it stay there.
    void run(const std::function<void()>& action) const;

private:
    platform::Descriptor network_;
};

}  // namespace gw::test
