#include "app/syslink/receive_thread.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include "app/syslink/dispatch.h"
#include "app/syslink/duplicate_check.h"
#include "app/syslink/sockets.h"
#include "app/syslink/stack_thread.h"
#include "app/syslink/timers.h"
#include "platform/clock.h"

namespace gw::syslink {
namespace {

constexpr std::chrono::milliseconds kSocketWait{30};

// Under steady traffic the thread leaves the processor to the others now and then.
constexpr unsigned kBusyLimit = 5;
constexpr uint32_t kBusyPauseMs = 10;

StackThread g_thread{"ptPktRxThread", PT_MSGQ_OBJ_PROT_RX};
unsigned g_busy_count = 0;

void ptPktRxSelectProcess() {
    std::array<pollfd, 2> sockets{{{g_siPktRxSocket, POLLIN, 0}, {g_siPktRxMCSocket, POLLIN, 0}}};
    if (platform::poll(sockets, kSocketWait) <= 0) {
        if (g_busy_count > 0) --g_busy_count;
        return;
    }

    for (const pollfd& socket : sockets) {
        if (socket.revents == 0) continue;
        ptPktRxRcvProcess(socket.fd);
        ++g_busy_count;
    }
    if (g_busy_count > kBusyLimit) {
        g_busy_count = 0;
        ptTmrMSleep(kBusyPauseMs);
    }
}

bool receive_pass() {
    ptPktRxSelectProcess();
    if (!ptPktRxMsgQProcess()) return false;
    ptTmrAppTimerProcess();
    return true;
}

}  // namespace

bool open_receive_side() {
    g_busy_count = 0;
    ptPktRxInitDChk();
    return ptPktRxInitRcvSocket(PT_SIG_PORT) && ptPktRxInitRcvMCSocket() && g_thread.open_queue(PT_MSGQ_MODE_RCV_NB);
}

bool ptPktRxInitialize() { return open_receive_side() && g_thread.start(receive_pass); }

void ptPktRxTerminate() {
    g_thread.stop();
    ptPktRxTermRcvSocket();
    ptPktRxTermRcvMCSocket();
    ptPktRxTermDChk();
}

bool ptPktRxRcvProcess(int socket) {
    // The spare byte makes an oversize datagram fail the length check.
    std::array<uint8_t, kMaxDatagram + 1> buffer;
    sockaddr_in from{};
    socklen_t from_length = sizeof from;
    const ssize_t length =
        recvfrom(socket, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &from_length);
    if (length < 0) return false;

    const Endpoint source{ntohl(from.sin_addr.s_addr), ntohs(from.sin_port)};
    ptPktRxProcessPkt({Bytes{buffer}.first(length), source, socket == g_siPktRxMCSocket});
    return true;
}

bool ptPktRxMsgQProcess() {
    PtMsgQBuffer buffer;
    return !g_thread.is_terminate_message(g_thread.receive(buffer));
}

}  // namespace gw::syslink
