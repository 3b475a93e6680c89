// The line monitor: it drains the print channels, fills the input channels, and keeps the TCP maintenance port.
//
//     listening --client connects--> asking for the remote password --accepted--> the client has the console
//         ^------ refused, silent or gone ------'                                        |
//         '------------------ client gone, or the supervisor password on the serial line -'
//
// It alone moves channels and frees lines; the line threads only post events.
#pragma once

#include <array>
#include <atomic>

#include "app/core/message_queue.h"
#include "app/core/ut/threads.h"
#include "app/maint/lines/line_thread.h"
#include "platform/descriptor.h"

namespace gw::maint {

class LineMonitor {
public:
    LineMonitor();

    // True when it has printed something.
    bool pass();

private:
    static constexpr int kNoSocket = -1;
    static constexpr int kNoLine = -1;

    struct TcpLine {
        bool taken = false;
        int socket = kNoSocket;  // owned by the line; the serial line's slot has none
        int line = 0;
        bool has_console = false;  // print and input channel 0
        core::UT_Thread thread;
        std::atomic<bool> stop{false};
    };

    struct Event {
        int socket;
        LineEvent code;
    };

    void follow_port();
    void lm_GetClient();
    void lm_CheckLineState();
    void take_events();
    void act(TcpLine& client, LineEvent event);
    void give_console_to(TcpLine& client);
    void lm_RecoverToSvc(TcpLine& client);
    void end_supervisor_prompt();

    TcpLine* lm_AllocTcpLine(int socket, int line);
    TcpLine* lm_SearchTcpLineByFd(int socket);
    TcpLine* lm_SearchTcpLineByLineId(int line);
    [[nodiscard]] bool lm_CreateThread(TcpLine& slot);
    static void lm_DeleteThread(TcpLine& slot);
    // Ends the slot's thread first.
    static void lm_FreeTcpLine(TcpLine& slot);
    static int lm_MakeNewLine(int socket);
    static void lm_CloseLine(int line);

    std::array<TcpLine, 5> g_TcpLine;
    core::MessageQueue qTcpLineEvent;
    platform::Descriptor listener_;
    uint16_t port_;
    Ticks last_listen_attempt_ = 0;
    bool has_client_ = false;
};

[[noreturn]] void LMON_Task(LineMonitor& monitor);

}  // namespace gw::maint
