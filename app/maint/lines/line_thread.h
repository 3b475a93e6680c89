// The threads that ask for a password straight on a line, past the channels: one on a new TCP client, and one on the
// serial line while a client has the console. Each ends after it has told the line monitor the outcome.
#pragma once

#include <atomic>
#include <cstdint>

#include "app/maint/input/arguments.h"
#include "app/maint/input/keyboard.h"

namespace gw::maint {

enum class LineEvent : uint16_t {
    kPasswordRefused = 1,
    kPasswordTimeout = 2,
    kLineBroken = 3,
    kTakeConsole = 10,
    kTakeMediaTrace = 11,
    kTakeMediaTraceToo = 12,
    kPasswordAccepted = 13,
    kSupervisorReturns = 14,
};

// The body of a line thread. It gives up with kLineBroken once `stop` is set.
[[nodiscard]] LineEvent TcpLine_Task(int line, const std::atomic<bool>& stop);

// Reads a password from the line. The serial line has no time-out. kCancelled: a full line without a word.
[[nodiscard]] ReadResult lm_GetArguments(int line, const std::atomic<bool>& stop, ParArgs& args);

// Sends the text on a new row, with three bells.
void announce(int line, std::string_view text);
inline constexpr std::string_view kAnnouncement = "\n\r\a\a\a";

}  // namespace gw::maint
