/*
 * Calls the layer 3 element helpers directly, with octets in hex and no chart: the walk over a
 * message, the size a handler takes up, the printing of a Cause and the output trace. What is
 * printed is read back through a ConsoleCapture. The trace switch core::tr_l3_Flag is global, so
 * the tests that need it set it themselves and leave it off.
 */
#include <gtest/gtest.h>

#include "app/core/trace_switches.h"
#include "app/isdn/l3/info_elements.h"
#include "app/isdn/l3/trace.h"
#include "tests/support/bytes.h"
#include "tests/support/console_capture.h"

namespace gw::test {
namespace {

using namespace isdn::l3;

TEST(Layer3Elements, AWalkStepsOverEveryElementAndStopsAtOneThatIsCut) {
    constexpr InfoElement kClearing[] = {InfoElement::kCause, InfoElement::kDisplay, InfoElement::kMoreData};
    const struct {
        const char* ies;
        bool whole;
    } walks[] = {
        {"", true},
        {"08 02 80 90 28 03 41 42 43", true},
        {"A0 08 02 80 90", true},        // single octets, expected or not
        {"A1 96 08 00 28 01 41", true},  // an empty one is stepped over too
        {"70 02 81 31", true},           // not expected, but whole
        {"08 02 80", false},
        {"08", false},
        {"28 01 41 7E 05 01", false},
    };
    for (const auto& walk : walks) {
        const Buffer ies = hex(walk.ies);
        EXPECT_EQ(walk_elements({MessageType::RELEASE, ies}, kClearing), walk.whole) << walk.ies;
    }

    // The size of the longest element that a message can hold does not fit an octet.
    Buffer longest = hex("1C FE");
    // Two octets of header and FE = 254 of contents make 256. Kept in one octet that would be 0,
    // and a walk that steps on by 0 would never end.
    longest.resize(256, 0x91);
    EXPECT_EQ(L3_Facility(longest), 256U);
    EXPECT_EQ(L3_UnusedInThisMessage(longest), 256U);
    EXPECT_EQ(L3_UnusedInThisMessage(hex("A1 70")), 1U);
    // With one octet of the 256 missing the element is cut, which a handler reports as size 0.
    EXPECT_EQ(L3_Facility(Bytes{longest}.first(255)), 0U);
}

TEST(Layer3Elements, ACauseIsPrintedOnlyUpToThirtyOctetsAndAlsoWithTheTraceOff) {
    ConsoleCapture console;
    core::tr_l3_Flag = false;
    Buffer thirty = hex("1E 02 81 88 08 1E 80 90");
    thirty.resize(4 + 2 + 30, 0x7D);
    Buffer thirty_one = hex("08 1F 80 90");
    thirty_one.resize(2 + 31, 0x7D);

    L3_SaveCause({MessageType::DISCONNECT, thirty_one});
    L3_SaveCause({MessageType::DISCONNECT, hex("1E 02 81 88 08 05 80 90")});  // none, or only a cut one
    EXPECT_EQ(console.take(), "");

    L3_SaveCause({MessageType::DISCONNECT, thirty});
    // The identifier 08 is left out: the length 1E comes first, then its 30 octets, 80 90 and 28
    // times 7D.
    std::string printed = "1e8090";
    for (int octet = 0; octet < 28; ++octet) printed += "7d";
    EXPECT_EQ(console.take(), printed);
}

TEST(Layer3Elements, TheOutputTraceShowsTheChannelTheLengthAndTheOctets) {
    ConsoleCapture console;
    core::tr_l3_Flag = true;
    L3_ConsoleOutOutputMessage(3, hex("08 01 89 5A 08 02 80 90"));
    core::tr_l3_Flag = false;
    L3_ConsoleOutOutputMessage(3, hex("08 01 89 5A"));
    EXPECT_EQ(console.take(), "L3< [id=3 ,len = 8]  0801895a08028090\r\n");
}

}  // namespace
}  // namespace gw::test
