// Plays a message chart against layers 1 and 2 of line 0, through the driver and the chip model.
//
//     > 00 81 7F              the far end sends a frame
//     < 00 81 73              the board has sent one; ".." matches any byte
//     down DATA 64 08 01      layer 3 makes a request
//     up DATA 64 08 01        layer 3 has got an indication
//     wait 900                milliseconds
//     plug N | peb WORDS      far ends are plugged in; the chip model is told something
//     l1 F7 | l2 TEI Assigned the state that the console would show
//
// Steps stand on lines of their own or between semicolons. Each stimulus is followed by 100 ms, and all that the board
// has done by then must be listed before the next one.
#pragma once

#include <gtest/gtest.h>

#include "tests/support/bri_stack.h"

namespace gw::test {

void play(BriStack& stack, const std::string& chart);

struct KorbEvent {
    uint8_t circuit;
    uint8_t code;
    Buffer body;

    bool operator==(const KorbEvent&) const = default;
};

// The test stands in for call control, and for layer 3's call states.
extern std::vector<KorbEvent> events_to_korb;
extern std::array<bool, core::kMaxLines> line_has_call;

}  // namespace gw::test
