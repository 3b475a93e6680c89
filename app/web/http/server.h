// The web server: HTTP/1.0 on one thread, for three clients at a time. docs/web-server.md has the design.
#pragma once

#include <array>

#include "app/web/http/connection.h"

namespace gw::web {

// Whether the thread runs.
bool HttpWebserverStart();

// Waits for the thread's end. Start and shutdown belong to the main thread.
void HttpWebserverShutdown();

// The receive buffer of the connections accepted from now on; 0 is the system's default.
uint16_t HttpSetRcvBufSize(uint32_t bytes);

class HttpServer {
public:
    HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;
    ~HttpServer();

    // Waits at most a second for a ready socket, serves those that are, and closes those whose time has run out.
    void pass();

private:
    void follow_port();
    [[nodiscard]] HttpSocket* free_slot();
    void accept_client();

    uint16_t port_;
    Descriptor listener_;
    std::array<HttpSocket, 3> slots_;
};

}  // namespace gw::web
