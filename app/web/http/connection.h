// One client's connection: a request comes in, one response goes out, and it is closed.
#pragma once

#include <optional>
#include <string>

#include "app/web/http/multipart.h"
#include "app/web/sockets.h"
#include "platform/clock.h"

namespace gw::web {

// The state word keeps its established values.
enum HttpSocketState : uint8_t {
    HTTPSOCKETSTATE_NOTINUSE = 0,
    HTTPSOCKETSTATE_SENDING = 2,
    HTTPSOCKETSTATE_RECEIVING = 3,
};

// The body is `text`, or else `file`.
struct HttpResponse {
    const char* content_type = "";
    size_t content_length = 0;
    std::string text;
    Descriptor file;
    bool bRawDataSend = false;  // a redirect, which goes out without the pauses of a file

    bool header_sent = false;
    size_t body_sent = 0;
    int passes_after_end = 0;
};

struct HttpSocket {
    HttpSocketState hssState = HTTPSOCKETSTATE_NOTINUSE;
    Descriptor iSocket;
    uint32_t peer = 0;  // host order
    platform::Duration expiry{};

    std::string request;  // wiped when the slot is freed: a form may carry a password
    std::optional<HttpMultipartInfo> pxMultipartInfo;
    HttpResponse response;

    // Grants another five seconds.
    void keep_alive() { expiry = platform::monotonic() + std::chrono::seconds{5}; }
};

// Frees the slot, and so aborts an upload in progress.
void _HttpCloseSocket(HttpSocket& slot);

// The same after a message.
[[gnu::format(printf, 2, 3)]] void close_with(HttpSocket& slot, const char* format, ...);

}  // namespace gw::web
