// Call control on the real DSP stack and the DSP model, with netfwd's real relay tables. The test is the main loop.
#pragma once

#include <deque>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/callctl/voice/port.h"
#include "sim/platform/csme.h"
#include "tests/support/bytes.h"
#include "tests/support/console_capture.h"

namespace gw::test {

using Lines = std::vector<std::string>;

// netfwd's security commands end here, so that their records can be read byte by byte and refused at will.
struct SecurityCommands {
    struct Record {
        unsigned command = 0;
        Buffer bytes;
        size_t nodes = 0;  // that the relay had at that moment
    };

    std::vector<Record> records;
    std::map<unsigned, std::deque<int>> results;  // by command, for its next calls; then 0
    Buffer unwrapped;                             // what the engine makes of any data
};

class VoiceTest : public testing::Test {
protected:
    // Starts the DSP and the relay on a board of eight ports. dsp_commands() has what that sent.
    void SetUp() override;
    void TearDown() override;

    // Bodies are in hexadecimal. The far party is 10.10.10.2:40000 unless `ies` names another.
    static void connect(callctl::Port port, const std::string& stream, const std::string& ies = "");
    static void connect_both(callctl::Port port, const std::string& ies = "");
    static void disconnect(callctl::Port port, const std::string& stream);
    static void ticks(int count);

    // Runs the main loop's steps until the condition holds, for things that other threads do.
    [[nodiscard]] static bool tick_until(const std::function<bool()>& condition);

    // Since the last call of either: all commands, or those whose text starts with `function`.
    static Lines dsp_commands(const std::string& function = "");

    // "source > destination" of each relay node.
    static Lines nodes();
    static std::string relay_ports();

    // "port: code body" of each event since the last call.
    static Lines events();

    static sim::dsp::Dsp& dsp() { return sim::board_dsp(); }

    ConsoleCapture console_;
};

extern SecurityCommands security;
extern bool isdn_call_is_up;

// GWS_IE_CONNECT_PORT's value.
inline const std::string kRx = "01 01";
inline const std::string kTx = "01 02";

}  // namespace gw::test
