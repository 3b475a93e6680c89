// What the FTP client's control and data connections have in common.
#pragma once

#include <string>

#include "app/web/ftpcli/replies.h"
#include "app/web/sockets.h"
#include "platform/clock.h"

namespace gw::web {

// Tells when the server has been silent for 30 s.
class ActivityTimer {
public:
    static constexpr std::chrono::seconds kLimit{30};

    void refresh() { last_ = platform::monotonic(); }
    [[nodiscard]] bool expired() const { return platform::monotonic() - last_ > kLimit; }

private:
    platform::Duration last_ = platform::monotonic();
};

// The board's address in host order, and its MAC as the twelve digits by which the server knows it.
[[nodiscard]] uint32_t _FTPGetIPAddress();
[[nodiscard]] std::string _FTPGetMACAddress();

// Waits at most 30 s.
[[nodiscard]] bool _FTPNonBlockConnect(const Descriptor& socket, Endpoint server);

// True when all went out. The console is not shown a password.
[[nodiscard]] bool _SendData_NonBlock(const Descriptor& socket, std::string_view text);

}  // namespace gw::web
