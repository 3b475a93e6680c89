#include "app/maint/lines/monitor.h"

#include <fcntl.h>

#include <cstdio>

#include "app/core/clock.h"
#include "app/core/console/channels.h"
#include "app/core/console/tcp_line.h"
#include "app/core/ethernet_driver.h"
#include "app/maint/shell/login.h"
#include "app/web/ports.h"
#include "platform/clock.h"

namespace gw::maint {
namespace {

using core::FlagChange;
using core::kConsoleChannel;
using core::kConsoleLine;
using platform::Descriptor;

constexpr size_t kEventQueueBytes = 24;
constexpr size_t kLineThreadStack = 16 << 10;
constexpr int kBacklog = 5;
constexpr Ticks kListenRetry = 100;
constexpr int kMediaTraceChannel = 1;
constexpr core::ChannelFlags kFlowing{.deliver = true, .accept = true};

Descriptor lmon_setupFd(uint16_t port) {
    Descriptor socket{core::vm_DataSocket()};
    const int reuse = 1;
    const bool listens = socket && ::setsockopt(socket.get(), SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse) == 0 &&
                         core::vm_DataBind(socket.get(), port) >= 0 &&
                         core::vm_DataListen(socket.get(), kBacklog) == 0 &&
                         core::vm_DataFcntl(socket.get(), F_SETFL, O_NONBLOCK) == 0;
    return listens ? std::move(socket) : Descriptor{};
}

void turn_away(const Descriptor& socket, std::string_view reason) {
    core::vm_DataSend(socket.get(), text_bytes(std::string{kAnnouncement}.append(reason)));
}

void move_input_to(int line) {
    note_input_moved();
    core::LI_ChangeIputLine(kConsoleChannel, line);
    core::LI_ChangeInputState(kConsoleChannel, kFlowing, FlagChange::kSet);
}

}  // namespace

LineMonitor::LineMonitor() : listener_(lmon_setupFd(web::RdPsysTcpMaintPort())), port_(web::RdPsysTcpMaintPort()) {
    std::printf("TCP maintenance port : %d\r\n", port_);
    if (!qTcpLineEvent.open(kEventQueueBytes)) std::perror("qTcpLineEvent");
}

bool LineMonitor::pass() {
    follow_port();
    lm_GetClient();
    lm_CheckLineState();
    take_events();
    const bool printed = core::LI_PrintAll();
    core::LI_PutCharAll();
    return printed;
}

// A port that cannot be had is tried again each second.
void LineMonitor::follow_port() {
    if (const uint16_t port = web::RdPsysTcpMaintPort(); port != port_) {
        std::printf("TCP listen port is changed(%d -> %d)\n", port_, port);
        port_ = port;
        listener_.reset();
    } else if (listener_ || !par_checktimeout(last_listen_attempt_, kListenRetry)) {
        return;
    }
    listener_ = lmon_setupFd(port_);
    last_listen_attempt_ = lm_gettimeby10ms();
}

// Linux makes a socket and a file for every accept, also for one that finds nobody waiting, so the listener is asked
// first: on an idle board that would be most of the monitor's pass.
void LineMonitor::lm_GetClient() {
    if (!listener_ || !platform::wait_readable(listener_.get(), platform::Duration::zero())) return;
    Descriptor socket{core::vm_DataAccept(listener_.get(), nullptr)};
    if (!socket) return;
    lm_CheckLineState();  // a client that has just left does not keep the next one out
    take_events();        // and what it has posted is not taken for the next one's
    if (has_client_) return;
    core::vm_DataFcntl(socket.get(), F_SETFL, O_NONBLOCK);

    TcpLine* client = lm_AllocTcpLine(socket.get(), kNoLine);
    if (client == nullptr) return turn_away(socket, "Sorry! Port overflow error. Bye...");
    const int line = lm_MakeNewLine(socket.get());
    if (line < 1) {
        lm_FreeTcpLine(*client);
        return turn_away(socket, "Sorry! Line allocation error. Bye...");
    }
    client->socket = socket.release();
    client->line = line;
    has_client_ = true;
    if (lm_CreateThread(*client)) return;

    // Nobody would ask the client for the password, and its slot would keep the next one out.
    lm_CloseLine(client->line);
    lm_FreeTcpLine(*client);
    has_client_ = false;
}

void LineMonitor::lm_CheckLineState() {
    for (TcpLine& slot : g_TcpLine) {
        if (!slot.taken || slot.socket == kNoSocket) continue;
        if (!core::vm_DataIsConnected(slot.socket) || core::COMM_Recv_Bytes(slot.line) < 0) lm_RecoverToSvc(slot);
    }
}

void LineMonitor::take_events() {
    for (uint32_t word = 0; qTcpLineEvent.receive(mutable_bytes_of(word));) {
        const Event event{static_cast<int16_t>(word >> 16), static_cast<LineEvent>(word & 0xFFFF)};
        if (event.socket != kNoSocket) {
            if (TcpLine* client = lm_SearchTcpLineByFd(event.socket)) act(*client, event.code);
        } else if (event.code == LineEvent::kSupervisorReturns) {
            for (TcpLine& slot : g_TcpLine) {
                if (slot.taken && slot.has_console) act(slot, event.code);
            }
            end_supervisor_prompt();
        }
    }
}

void LineMonitor::act(TcpLine& client, LineEvent event) {
    switch (event) {
        case LineEvent::kPasswordRefused:
        case LineEvent::kPasswordTimeout: lm_RecoverToSvc(client); break;
        case LineEvent::kLineBroken: break;  // lm_CheckLineState finds it
        case LineEvent::kTakeConsole:
            give_console_to(client);
            core::LI_ChangePrintLine(kConsoleChannel, client.line);
            break;
        case LineEvent::kTakeMediaTrace:
        case LineEvent::kTakeMediaTraceToo:
            core::LI_ChangePrintLine(kMediaTraceChannel, client.line);
            core::LI_ChangePrintState(kMediaTraceChannel, kFlowing, FlagChange::kSet);
            break;
        case LineEvent::kPasswordAccepted:
            give_console_to(client);
            core::LI_ChangeAllPrintLine(client.line);
            if (TcpLine* serial = lm_AllocTcpLine(kNoSocket, kConsoleLine); serial && !lm_CreateThread(*serial)) {
                lm_FreeTcpLine(*serial);
            }
            break;
        case LineEvent::kSupervisorReturns:
            announce(client.line, "!!! WARNNING !!!!\n\r       Supervisor console want to connect! Bye...");
            lm_RecoverToSvc(client);
            break;
    }
}

void LineMonitor::give_console_to(TcpLine& client) {
    core::LI_EnablePrintLine(kConsoleLine, kConsoleChannel);
    move_input_to(client.line);
    client.has_console = true;
}

void LineMonitor::lm_RecoverToSvc(TcpLine& client) {
    end_supervisor_prompt();
    lm_DeleteThread(client);
    lm_CloseLine(client.line);
    core::LI_RecoverBackupPrintLine();
    if (client.has_console) {
        core::LI_EnablePrintLine(kConsoleLine, kConsoleChannel);
        move_input_to(kConsoleLine);
    }
    lm_FreeTcpLine(client);
    has_client_ = false;
}

void LineMonitor::end_supervisor_prompt() {
    if (TcpLine* serial = lm_SearchTcpLineByLineId(kConsoleLine)) {
        lm_DeleteThread(*serial);
        lm_FreeTcpLine(*serial);
    }
}

LineMonitor::TcpLine* LineMonitor::lm_AllocTcpLine(int socket, int line) {
    for (TcpLine& slot : g_TcpLine) {
        if (slot.taken) continue;
        slot.taken = true;
        slot.socket = socket;
        slot.line = line;
        slot.has_console = false;
        slot.stop = false;
        return &slot;
    }
    return nullptr;
}

LineMonitor::TcpLine* LineMonitor::lm_SearchTcpLineByFd(int socket) {
    for (TcpLine& slot : g_TcpLine) {
        if (slot.taken && slot.socket == socket) return &slot;
    }
    return nullptr;
}

LineMonitor::TcpLine* LineMonitor::lm_SearchTcpLineByLineId(int line) {
    for (TcpLine& slot : g_TcpLine) {
        if (slot.taken && slot.line == line) return &slot;
    }
    return nullptr;
}

// A plug-in line that owns the socket from now on, or a value below 1 when none is free.
int LineMonitor::lm_MakeNewLine(int socket) {
    const int line = core::COMM_Get_Line_Free();
    return line >= 1 && core::COMM_Open_Line_IF(line, core::tcp_line(socket)) ? line : 0;
}

// Closes the line's socket too.
void LineMonitor::lm_CloseLine(int line) { core::COMM_Close_Line_IF(line); }

// An event is the socket in the upper half of a word, all ones for the serial line, and its code in the lower.
bool LineMonitor::lm_CreateThread(TcpLine& slot) {
    const auto run = [&slot, &queue = qTcpLineEvent] {
        const uint32_t word = static_cast<uint32_t>(slot.socket) << 16 | raw(TcpLine_Task(slot.line, slot.stop));
        if (!queue.send(bytes_of(word), true)) std::perror("qTcpLineEvent");
    };
    slot.thread = core::UT_ThreadCreate(run, kLineThreadStack);
    return static_cast<bool>(slot.thread);
}

// The thread watches its flag, so it ends at its next key or poll; none is cancelled.
void LineMonitor::lm_DeleteThread(TcpLine& slot) {
    slot.stop = true;
    if (!slot.thread) return;
    const pthread_t thread = *slot.thread.id;
    slot.thread = {};
    if (const int error = pthread_join(thread, nullptr); error != 0) {
        std::printf("Thread pthread_join failed, err=%d, thread=%08x\n\r", error, static_cast<unsigned>(thread));
    }
}

void LineMonitor::lm_FreeTcpLine(TcpLine& slot) {
    lm_DeleteThread(slot);
    slot.taken = false;
}

void LMON_Task(LineMonitor& monitor) {
    core::setthreadname("LMON_Task");
    for (;;) core::msleep(monitor.pass() || mnt_getInMaintenance() ? 1 : 5);
}

}  // namespace gw::maint
