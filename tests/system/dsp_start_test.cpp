// What a starting board tells its DSP.
#include "tests/system/harness/board.h"

namespace gw::test {
namespace {

TEST(DspStart, TheVersionComesFirstThenTheBusThenTheAddresses) {
    Board board{{.speed = 2}};
    ASSERT_TRUE(board.wait_until_up());

    std::string expected = "FFFF: 0022\nFFFF: 0022\nFFFF: 0025\n";
    expected += "FFFF: 0417 0001\nFFFF: 0405 0001\nFFFF: 0407 9820 05FF 01FF 0000\n";
    for (int slot = 0; slot < 8; ++slot) expected += "FFFF: 0424 000" + std::to_string(slot) + " 0001\n";
    expected += "FFFF: 0100 0001 7F02 013C 8475 0002 0000 0500 0008\nFFFF: 0302 0201\nFFFF: 0303 0A0A FD0A\n";
    EXPECT_EQ(board.control("dsp log").substr(0, expected.size()), expected);
}

// After two unanswered version requests the board sends nothing more. It blinks its LEDs and stays
// there instead of restarting.
TEST(DspStart, ASilentDspStopsTheBoard) {
    Board board{{.speed = 10, .models = {"dsp silence any always"}}};
    for (const char* pattern : {"FF", "0", "FF"}) {
        ASSERT_TRUE(wait_until([&] { return board.control("gpio leds") == pattern; }));
    }
    EXPECT_EQ(board.control("dsp log"), "FFFF: 0022\nFFFF: 0022\n");
    EXPECT_EQ(board.boots(), 1);
}

}  // namespace
}  // namespace gw::test
