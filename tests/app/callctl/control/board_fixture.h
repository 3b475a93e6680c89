// Call control on the DSP model. The test plays the main loop, both link queues and the folders above.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/callctl/outcome.h"
#include "tests/support/bytes.h"
#include "tests/support/console_capture.h"

namespace gw::test {

// IEs that tests put together. The board is 10.10.10.253/24 with MAC 02:00:00:00:00:05.
inline const std::string kKorbMac = "23 06 02 00 00 00 00 AB ";
inline const std::string kKorbAddress = "24 04 0A 0A 0A 02 ";
inline const std::string kCallIds = "03 14 01 C0000000 02 C0000001 03 C0000002 04 C0000003 ";
inline const std::string kCallIdSet = kCallIds + kKorbMac + kKorbAddress + "26 04 FF FF FF 00 ";
inline const std::string kZtSystem = "70 01 07 ";

struct Event {
    uint32_t tick = 0;
    bool multicast = false;
    uint32_t address = 0;
    std::optional<std::string> mac;  // when it leaves as a raw frame
    std::string message;             // all of it, in hexadecimal
    uint8_t code = 0;
    std::string body;
};

// What the hooks were asked, a text each, and what they answer.
struct Above {
    std::vector<std::string> calls;
    bool user_side = false;
    uint8_t circuits_in_call = 0;
    bool ftp_starts = true;
};
extern Above above;

class BoardControl : public testing::Test {
protected:
    using Config = std::vector<std::pair<std::string, std::string>>;

    // A board of four channels, up to its main loop.
    void start(const Config& config = {});
    void start_registered(const Config& config = {}, const std::string& more_ies = "");
    void send_tone_tables();

    // On the call id that kCallIds gives the port; port 0 goes by AA BB CC DD. True when the board is to restart.
    bool command(uint8_t code, const std::string& body = "", uint8_t port = 0);
    bool deliver(const std::string& message, uint8_t queue_code = 4, uint32_t sub_message = 2);
    void connect_call(uint8_t port);

    // The events of so many ticks. It stops early when the board is to restart.
    std::vector<Event> run(uint32_t ticks);
    std::vector<Event> take_events();

    // What a restart would find, or "-".
    static std::string committed(const std::string& key);
    static std::string stored(const std::string& key);
    static std::string boot_variable(const std::string& name);
    static std::string take_calls();

    ConsoleCapture console;
    bool restarting = false;

private:
    int32_t event_queue_ = -1;
};

}  // namespace gw::test
