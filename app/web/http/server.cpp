#include "app/web/http/server.h"

#include <netinet/in.h>

#include <cerrno>

#include "app/core/clock.h"
#include "app/core/config_store.h"
#include "app/core/console/print.h"
#include "app/core/ethernet_driver.h"
#include "app/core/password.h"
#include "app/core/ut/threads.h"
#include "app/web/authentication.h"
#include "app/web/http/request.h"
#include "app/web/ports.h"
#include "app/web/upgrade/upload.h"

namespace gw::web {
namespace {

using core::mt_printf;

constexpr size_t kStackSize = 128 << 10;
constexpr int kBacklog = 3;
constexpr std::chrono::seconds kLongestWait{1};
constexpr uint32_t kPassPauseMs = 20;

core::UT_Thread server_thread;
std::atomic<bool> g_bKillWebserver;
std::atomic<uint16_t> g_nSocketRcvBuf;

Descriptor _http_setupFd(uint16_t port) { return listening_socket(INADDR_ANY, port, kBacklog); }

void _HttpThread() {
    core::setthreadname("_HttpThread");
    mt_printf("Http server thread started\r\n");
    for (HttpServer server; !g_bKillWebserver; core::msleep(kPassPauseMs)) server.pass();
    core::delthreadname();
}

}  // namespace

HttpServer::HttpServer() : port_(RdPsysHttpPort()), listener_(_http_setupFd(port_)) {
    if (!listener_) mt_printf("Http listen, open(port=%d) error=%d\n", port_, -errno);
}

// A form still coming in may hold a password.
HttpServer::~HttpServer() {
    for (HttpSocket& slot : slots_) core::wipe(slot.request);
}

// A port that could not be opened is tried again: the maintenance port may just be giving it up.
void HttpServer::follow_port() {
    const uint16_t port = RdPsysHttpPort();
    const bool changed = port != port_;
    if (!changed && listener_) return;

    if (changed) mt_printf("Http listen port is changed(%d -> %d)\n", port_, port);
    port_ = port;
    listener_ = _http_setupFd(port);
    if (changed && !listener_) mt_printf("Http listen, reopen(port=%d) error=%d\n", port, -errno);
}

HttpSocket* HttpServer::free_slot() {
    for (HttpSocket& slot : slots_) {
        if (slot.hssState == HTTPSOCKETSTATE_NOTINUSE) return &slot;
    }
    return nullptr;
}

// With all slots in use the client waits in the backlog.
void HttpServer::accept_client() {
    HttpSocket* slot = free_slot();
    if (slot == nullptr) return;
    Connection client = accept_connection(listener_);
    if (!client.socket) return;

    mt_printf("Http connection on socket %d\r\n", client.socket.get());
    if (const uint16_t bytes = g_nSocketRcvBuf; bytes != 0) set_receive_buffer(client.socket, bytes);
    *slot = {HTTPSOCKETSTATE_RECEIVING, std::move(client.socket), client.peer};
    slot->keep_alive();
}

void HttpServer::pass() {
    follow_port();

    std::array<pollfd, 1 + std::tuple_size_v<decltype(slots_)>> wanted{};
    wanted.back() = {listener_.get(), POLLIN, 0};
    for (size_t i = 0; i < slots_.size(); ++i) {
        const bool sending = slots_[i].hssState == HTTPSOCKETSTATE_SENDING;
        wanted[i] = {slots_[i].iSocket.get(), static_cast<short>(sending ? POLLOUT : POLLIN), 0};
    }
    platform::poll(wanted, kLongestWait);

    // Taken first, since installing an image holds this thread for a long time.
    const platform::Duration now = platform::monotonic();
    if (wanted.back().revents != 0) accept_client();
    for (size_t i = 0; i < slots_.size(); ++i) {
        HttpSocket& slot = slots_[i];
        if (wanted[i].revents != 0) _HttpProcessSocket(slot);
        if (slot.hssState != HTTPSOCKETSTATE_NOTINUSE && slot.expiry < now) {
            close_with(slot, "Http socket timeout expired\r\n");
        }
    }
    drop_expired_login();
}

bool HttpWebserverStart() {
    if (server_thread) {
        mt_printf("Error: Webserver thread already running\r\n");
        return true;
    }
    g_bKillWebserver = false;
    _UpgradeInit();
    g_bAuthenticationOn = core::ConfigGetParam(kPasswordKey).has_value();
    server_thread = core::UT_ThreadCreate(_HttpThread, kStackSize);
    return static_cast<bool>(server_thread);
}

void HttpWebserverShutdown() {
    mt_printf("Shutting down web server thread\r\n");
    g_bKillWebserver = true;
    core::UT_ThreadJoin(server_thread);
    mt_printf("Webserver shutdown complete\r\n");
}

uint16_t HttpSetRcvBufSize(uint32_t bytes) { return g_nSocketRcvBuf = static_cast<uint16_t>(bytes); }

}  // namespace gw::web
