#include "app/web/ftpcli/link.h"

#include <sys/socket.h>

#include <cerrno>

#include "app/core/addressing.h"
#include "app/core/console/print.h"
#include "app/core/net/interface.h"
#include "app/core/text.h"

namespace gw::web {
namespace {

using core::mt_printf;
using namespace std::chrono_literals;

constexpr auto kConnectPoll = 10ms;

// 0 or the error number.
int connect_and_wait(const Descriptor& socket, Endpoint server) {
    const sockaddr_in address = core::set_sockaddr(server.address, server.port);
    if (::connect(socket.get(), core::as_sockaddr(address), sizeof address) != 0 && errno != EINPROGRESS) return errno;

    pollfd wanted{socket.get(), POLLOUT, 0};
    for (const ActivityTimer waiting; platform::poll({&wanted, 1}, kConnectPoll) <= 0;) {
        if (waiting.expired()) return ETIMEDOUT;
        mt_printf(" FTP connect error [Is_Connected]\r\n");
    }

    int error = 0;
    socklen_t size = sizeof error;
    return ::getsockopt(socket.get(), SOL_SOCKET, SO_ERROR, &error, &size) == 0 ? error : errno;
}

}  // namespace

uint32_t _FTPGetIPAddress() {
    const uint32_t address = ntohl(core::g_dwLocalIpAddr);
    mt_printf("\r\n\nwIPAddress : %8x\r\n", address);
    return address;
}

std::string _FTPGetMACAddress() {
    const MacAddress mac = core::g_oMacAddress.load();
    mt_printf("mac %2x:%2x:%2x:%2x:%2x:%2x\r\n", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
    return core::format("%02x%02x%02x%02x%02x%02x", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
}

bool _FTPNonBlockConnect(const Descriptor& socket, Endpoint server) {
    const int error = connect_and_wait(socket, server);
    if (error != 0) mt_printf("connected fail [err = %d]\r\n", error);
    mt_printf("Connected %s [S:%d][%s][%d]\r\n", error == 0 ? "Server" : "fail !", socket.get(),
              core::ipv4_inet_htoa(server.address).c_str(), server.port);
    return error == 0;
}

bool _SendData_NonBlock(const Descriptor& socket, std::string_view text) {
    const bool secret = text.starts_with("PASS ");
    mt_printf("FTP >> %s \r\n", secret ? "PASS ***" : std::string{text}.c_str());

    for (ActivityTimer activity; !activity.expired(); platform::sleep(10ms)) {
        const ssize_t sent = _HttpSafeSend(socket.get(), text);
        if (!secret) mt_printf("_HttpSafeSend [%zu] >> [%zd] \r\n", text.size(), sent);
        if (sent < 0) {
            mt_printf("Connection closed [_SendData_NonBlock] \r\n");
            return false;
        }
        text.remove_prefix(static_cast<size_t>(sent));
        if (text.empty()) return true;
        if (sent > 0) activity.refresh();
    }
    mt_printf("FTP timeout 2 \r\n");
    return false;
}

}  // namespace gw::web
