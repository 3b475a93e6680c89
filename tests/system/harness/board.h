// A simulated board for a system test. The test itself is the host 10.10.10.2 on the LAN, on interface lan0, and plays
// the KORB, the phones and the far parties with the models of sim/models/.
//
//     Board board{{.speed = 5, .config = {{"ISDMODE", "NT-MODE"}}}};
//     ASSERT_TRUE(board.console().expect("Password:"));
//
// The board's state directory is build/PRESET/boards/SUITE.TEST/. It is kept when the test fails.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sim/world/options.h"
#include "tests/system/harness/host.h"
#include "tests/system/harness/terminal.h"

namespace gw::sim {
class World;
}

namespace gw::test {

class Board {
public:
    // Powers the board up, unless `powered` is false: the test may then prepare files and peers first. The state
    // directory of the options is not used.
    explicit Board(sim::BoardOptions options = {}, bool powered = true);

    // Fails the test if the board crashed.
    ~Board();

    void power_on();
    void power_off();  // at once, wherever the firmware is

    // How often the board has been started, the first time included.
    [[nodiscard]] int boots() const;

    // Waits until the boot in progress, or else boot number `boot`, has entered the main loop.
    [[nodiscard]] testing::AssertionResult wait_until_up(int boot = 0);

    // For a test that ends the firmware on purpose: waits for that, and gives the status of waitpid().
    [[nodiscard]] std::optional<int> wait_for_exit();
    [[nodiscard]] int pid() const;

    // The serial console.
    [[nodiscard]] Terminal& console();

    // Standard output and the kernel's log, of all boots.
    [[nodiscard]] std::string log() const;
    [[nodiscard]] testing::AssertionResult wait_for_log(std::string_view text) const;

    // Tells or asks a model inside the board (sim/control/control.h). A line that is not understood fails the test.
    std::string control(const std::string& line);

    // One of the modules' files in /proc/driver.
    [[nodiscard]] std::string proc(const std::string& name) { return control("proc " + name); }

    // The committed configuration, by the harness's own reading of the two files.
    [[nodiscard]] std::map<std::string, std::string> config() const;

    // A name in the state directory ("line0"), and a path on the board ("/home/config1").
    [[nodiscard]] std::filesystem::path path(const std::string& name) const;
    [[nodiscard]] std::filesystem::path file(const std::string& board_path) const;

    // tshark's reading of "lan.pcap" or "line0.pcap" so far: a line for each frame that passes the display filter,
    // with the fields between tabs. Checksums are verified. `options` are further arguments, such as "-d ...".
    [[nodiscard]] std::vector<std::string> decode(const std::string& capture, const std::string& filter,
                                                  const std::vector<std::string>& fields = {"frame.number"},
                                                  const std::string& options = "");

private:
    std::filesystem::path state_;
    std::unique_ptr<sim::World> world_;
    std::unique_ptr<Terminal> console_;
    bool exit_expected_ = false;
};

}  // namespace gw::test
