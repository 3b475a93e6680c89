/*
 * Starts simulated boards and judges them from outside, by their log, their control answers and
 * the output of shell commands. One test boots a board for each set of strap settings and looks
 * for the matching banner and line devices. The other runs the gwsim program twice on one state
 * directory: the second run relies on the files that the first one left, so their order matters.
 */
#include "sim/world/state_directory.h"
#include "tests/support/bytes.h"
#include "tests/system/harness/board.h"

namespace gw::test {
namespace {

TEST(Boot, TheStrapsDecideTheBoardsSize) {
    const struct {
        std::vector<std::string> straps;
        const char* banner;
        bool four_lines;
    } boards[] = {
        {{"gpio id 11"}, "DSP_M82801 \r\n", false},
        {{"gpio id 12", "gpio four-lines 0"}, "DSP_M82805 2 port\r\n", false},
        {{"gpio id 12", "gpio four-lines 1"}, "DSP_M82805 4 port\r\n", true},
        {{"gpio id 0"}, "DSP_UNKNOWN 0 \r\n", true},
    };
    for (const auto& row : boards) {
        SCOPED_TRACE(row.banner);
        Board board{{.speed = 10, .models = row.straps}};
        ASSERT_TRUE(board.wait_until_up());

        const std::string log = board.log();
        EXPECT_TRUE(contains(log, row.banner));
        EXPECT_TRUE(contains(log, "isdnio2 Open"));
        // The fourth device must be missing on the smaller boards, and an unknown id counts as
        // four lines.
        EXPECT_EQ(contains(log, "isdnio4 Open"), row.four_lines);

        // Outputs on, the first watchdog edge, the reset pulse, the next edge: all with the watchdog still off.
        EXPECT_TRUE(board.control("gpio history").starts_with("98C0 9880 9800 9880 98C0 "));
    }
}

TEST(Gwsim, RunsACommandOnTheLanAndEndsWithItsStatus) {
    const auto bin = sim::program_directory();
    const auto state = bin.parent_path() / "boards/Gwsim.command";
    // Leftovers of an earlier run would satisfy the checks below, so they go first.
    std::filesystem::remove_all(state);
    const std::string gwsim = (bin / "gwsim").string() + " --no-peers --state " + state.string();

    const auto listed = sim::run_shell(gwsim +
                                       " --set COLOUR=teal -- sh -c 'cd $GWSIM_STATE && ip -o address show lan0 && "
                                       "ls -d console line3 board.log lan.pcap line0.pcap root/home/config1; exit 7'");
    // The command's own exit status must come through.
    EXPECT_EQ(listed.status, 7);
    EXPECT_TRUE(contains(listed.output, "10.10.10.2/24"));
    EXPECT_TRUE(contains(listed.output, "board.log\nconsole\nlan.pcap\nline0.pcap\nline3\nroot/home/config1\n"));

    // The files stay, and a board that dies fails the run whatever the command does.
    const auto killed =
        sim::run_shell(gwsim +
                       " -- sh -c 'grep -c teal $GWSIM_STATE/root/home/config? | grep -c :1; "
                       "kill -9 $(dirname $(grep -l gwmain-sim /proc/[0-9]*/comm) | cut -d/ -f3); sleep 60' 2>&1");
    // The long sleep makes sure that the board's death ends the run. Status 137 is 128 plus signal
    // 9.
    EXPECT_EQ(killed.status, 1);
    EXPECT_TRUE(contains(killed.output, "the board crashed with status 137"));
    // A leading 0 would mean that no config file had kept the teal setting.
    EXPECT_FALSE(killed.output.starts_with("0\n"));
    std::filesystem::remove_all(state);
}

}  // namespace
}  // namespace gw::test
