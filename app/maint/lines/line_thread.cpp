#include "app/maint/lines/line_thread.h"

#include "app/core/board.h"
#include "app/core/clock.h"
#include "app/core/console/lines.h"
#include "app/core/console/print.h"
#include "app/core/ethernet_driver.h"
#include "app/maint/input/line_reader.h"
#include "app/maint/passwords.h"

namespace gw::maint {
namespace {

using core::COMM_Put_String;
using core::kConsoleLine;

constexpr int kAttempts = 5;
constexpr size_t kScreenRows = 25;

Key wait_on_line(int line, const std::atomic<bool>& stop) {
    const bool remote = line != kConsoleLine;
    for (const Ticks start = lm_gettimeby10ms(); !stop;) {
        uint8_t byte = 0;
        const int result = core::COMM_Get_Char(line, byte);
        if (result == 1 && byte != 0) return {ReadResult::kDone, static_cast<char>(byte)};
        if (remote && result < 0) break;
        if (remote && par_checktimeout(start, kIdleTimeout)) return {ReadResult::kTimeout};
        core::msleep(1);
    }
    return {ReadResult::kClosed};
}

LineEvent admit_client(int line, const std::atomic<bool>& stop) {
    COMM_Put_String(line, std::string(kScreenRows, '\n') + '\r');
    core::COMM_printf(line, "- Welcome to %s, remote maintenance\n\r", core::g_UTIL_NAME);

    ParArgs typed;
    for (int failures = 0; failures < kAttempts;) {
        COMM_Put_String(line, "\n\rTCP_PASS : ");
        const ReadResult result = lm_GetArguments(line, stop, typed);
        if (result == ReadResult::kClosed) return LineEvent::kLineBroken;
        if (result == ReadResult::kTimeout) return LineEvent::kPasswordTimeout;
        if (result != ReadResult::kDone) continue;
        if (password_opens(Door::kRemote, typed)) {
            announce(line, "OK! You are accepted!\n\r");
            return LineEvent::kPasswordAccepted;
        }
        ++failures;
    }
    announce(line, "Sorry! You are not permitted. Bye...");
    return LineEvent::kPasswordRefused;
}

LineEvent await_supervisor(const std::atomic<bool>& stop) {
    announce(kConsoleLine, "### The maintenance console was changed to remote tcp mode!\n\t");
    core::COMM_Reset_Receiver(kConsoleLine);
    announce(kConsoleLine, "Enter password to interrupt the remote tcp maintenance...");

    ParArgs typed;
    do {
        COMM_Put_String(kConsoleLine, "\n\rSVC_PASS : ");
        if (lm_GetArguments(kConsoleLine, stop, typed) == ReadResult::kClosed) return LineEvent::kLineBroken;
    } while (!password_opens(Door::kSupervisor, typed));

    announce(kConsoleLine, "OK! TCP maintenance has been halted!\n\r");
    return LineEvent::kSupervisorReturns;
}

}  // namespace

void announce(int line, std::string_view text) { COMM_Put_String(line, std::string{kAnnouncement}.append(text)); }

ReadResult lm_GetArguments(int line, const std::atomic<bool>& stop, ParArgs& args) {
    args.wipe();
    while (args.line.size() < kMaxLine) {
        const Key key = wait_on_line(line, stop);
        if (key.result != ReadResult::kDone) {
            args.wipe();
            return key.result;
        }
        if (is_enter(key.character)) {
            COMM_Put_String(line, "\n\r");
            par_parse(args);
            return ReadResult::kDone;
        }
        COMM_Put_String(line, type_password_key(args.line, key.character));
    }
    par_parse(args);
    return args.argc() != 0 ? ReadResult::kDone : ReadResult::kCancelled;
}

LineEvent TcpLine_Task(int line, const std::atomic<bool>& stop) {
    core::setthreadname("TcpLine_Task");
    const LineEvent outcome = line == kConsoleLine ? await_supervisor(stop) : admit_client(line, stop);
    core::delthreadname();
    return outcome;
}

}  // namespace gw::maint
