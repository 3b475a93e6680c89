// The web server with the board's real callbacks. The first byte chooses the peer and the size of the reads; the rest
// is a request, and is also tried as a page and as the fault log.
#include <fcntl.h>
#include <sys/socket.h>

#include <cstdlib>
#include <fstream>
#include <tuple>

#include "app/core/board.h"
#include "app/core/config_store.h"
#include "app/core/fault_log.h"
#include "app/core/text.h"
#include "app/web/authentication.h"
#include "app/web/http/request.h"
#include "app/web/http/substitution.h"
#include "app/web/pages/forms.h"
#include "app/web/pages/log_view.h"
#include "app/web/upgrade/upload.h"
#include "sim/clock/clock.h"
#include "tests/fuzz/finding.h"

namespace gw::web {
namespace {
using test::require;

// Without the fields that restart the board, start a thread or take long.
PostResult tame_form(uint32_t peer, HttpPostVars& form) {
    // A peer that is not authenticated keeps these fields, so the real callback has to refuse them
    // by itself.
    if (_HttpCheckAuthentication(peer)) {
        std::erase_if(form.fields, [](const FormField& field) {
            return field.name == "RESET" || field.name == "NEWPASSWORD" || field.value == "lanset.htm" ||
                   field.value == "lldp_conf.htm";
        });
    }
    return DefaultWebPostCallback(peer, form);
}

bool prepare() {
    sim::clock::freeze();
    core::set_board_size(4);
    core::ConfigParamInit();
    _UpgradeInit();
    HttpPostRegister(tame_form);
    return true;
}

void serve(std::string_view request, size_t read_size) {
    std::array<int, 2> ends{};
    // Both ends are driven from this one thread, so neither may block.
    require(socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, ends.data()) == 0);
    const Descriptor client{ends[0]};
    HttpSocket slot{HTTPSOCKETSTATE_RECEIVING, Descriptor{ends[1]}, 1};

    while (slot.hssState == HTTPSOCKETSTATE_RECEIVING) {
        const ssize_t sent = send(client.get(), request.data(), std::min(request.size(), read_size), MSG_NOSIGNAL);
        if (sent > 0) request.remove_prefix(static_cast<size_t>(sent));
        // The server then sees the end of the stream, so a request that stops halfway does not
        // leave it waiting for more.
        if (request.empty()) shutdown(client.get(), SHUT_WR);
        _HttpProcessSocket(slot);
    }

    // Taken before the slot goes back to the server, which works on it while sending.
    const size_t announced = slot.response.content_length;
    std::string response;
    while (slot.hssState == HTTPSOCKETSTATE_SENDING) {
        _HttpProcessSocket(slot);
        // Drained after each step, or a long response would fill the socket and the sending could
        // not finish.
        std::ignore = receive_into(client, response, 4096);
    }
    // No response at all is accepted. Otherwise, with the blank line found at 60 and 100 bytes
    // announced, exactly 164 must have arrived.
    require(response.empty() || response.size() == response.find("\r\n\r\n") + 4 + announced);
    require(!core::g_bDownloading);
}

}  // namespace
}  // namespace gw::web

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace gw;
    [[maybe_unused]] static const bool prepared = web::prepare();
    ByteReader in{{data, size}};
    const uint8_t choice = in.u8();
    const std::string text{core::as_text(in.rest())};

    core::ConfigClearAll();
    // The value names itself twice, so a substitution that expanded its own output again would
    // double without end.
    core::config_set("SELF", "$$SELF$$ $$SELF$$");
    // Measured after SELF is stored, as the mark a stranger's request must not move.
    const uint32_t used = core::ConfigGetInfo().used;
    // The temporary stream is closed at the end of this statement, so the log is on disk before
    // the server runs.
    std::ofstream{core::kFaultLogPath} << text;

    const bool stranger = (choice & 1) != 0;
    web::g_bAuthenticationOn = stranger;
    // The low three bits are forced on, which gives reads of 7 to 255 bytes: 0x40 becomes 71.
    web::serve(text, choice | 7);
    web::require(!stranger || core::ConfigGetInfo().used == used);

    std::ignore = web::_HttpSubstVariables(text);
    static const platform::Descriptor sink{::open("/dev/null", O_WRONLY | O_CLOEXEC)};
    std::ignore = web::Http_Reset_Log({(choice & 2) != 0, (choice & 4) != 0, (choice & 8) != 0}, sink.get());
    return 0;
}
