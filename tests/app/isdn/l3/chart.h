// Plays message charts against layer 3, in the places of layer 2, call control and the timer thread.
//
//     64 > 01 SETUP speech b1     TEI 64 sends a message with call reference octet 01 (">": into layer 3)
//     K0 < SETUP speech b1        the KORB must get this event on circuit 0
//     K0 > ALERTING               the KORB's command
//     64 < 81 ALERTING            this must go to TEI 64; "UI" in front marks unit data
//     64 > RELEASED               a primitive of layer 2; see kPrimitives
//     64 >> 01 CONNECT            queued, but no pass is run yet
//     wait 266                    ticks; nothing may come out before the last
//     state 0 10                  circuit 0 is in state 10
//     line 2                      the following lines concern line 2
//     idle                        no call, no per-terminal process and no timer is left
//
// Information elements are in hex, or one of the words in kElements. Whatever comes out must stand in the chart before
// the next input, in order for each of the line and the KORB.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/console_capture.h"

namespace gw::test {

class Layer3Chart : public testing::Test {
protected:
    enum class Side { kNetwork, kUser };

    explicit Layer3Chart(Side side);

    void play(const std::string& chart);

    // The circuits whose voice channels were to be torn down, since the last call.
    static std::vector<int> take_teardowns();

    ConsoleCapture console_;

private:
    void step(const std::vector<std::string>& words);
    void from_layer2(const std::vector<std::string>& words);

    int line_ = 0;
};

}  // namespace gw::test
