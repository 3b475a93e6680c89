#include "app/web/http/connection.h"

#include <cinttypes>

#include "app/core/console/print.h"
#include "app/core/password.h"
#include "app/core/text.h"

namespace gw::web {

void _HttpCloseSocket(HttpSocket& slot) {
    const auto address = reinterpret_cast<uintptr_t>(&slot);
    if (slot.hssState == HTTPSOCKETSTATE_NOTINUSE) {
        core::mt_printf("Warning : closing a http socket (phsSkt=%" PRIxPTR ") that is already closed ! \r\n", address);
        return;
    }
    core::mt_printf("Http socket %d closed (phsSkt=%" PRIxPTR ")\r\n", slot.iSocket.get(), address);
    close_connection(slot.iSocket);
    core::wipe(slot.request);
    slot = {};
}

void close_with(HttpSocket& slot, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    core::mt_putstring(core::vformat(format, arguments));
    va_end(arguments);
    _HttpCloseSocket(slot);
}

}  // namespace gw::web
