#include "app/lldp/local_socket.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include "app/core/text.h"
#include "app/lldp/trace.h"

namespace gw::lldp {
namespace {

constexpr int kBacklog = 5;

void trace_failure(int result, const char* what) {
    if (result < 0) debug_lldp_printf(Trace::kNormal, "[Error] Unable to %s!\n", what);
}

}  // namespace

platform::Descriptor open_local_socket() {
    sockaddr_un local{.sun_family = AF_UNIX};
    core::copy_text(local.sun_path, kLocalSocketPath);
    unlink(kLocalSocketPath);

    platform::Descriptor listener{socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)};
    trace_failure(listener.get(), "open unix domain socket for client registration");
    trace_failure(bind(listener.get(), reinterpret_cast<const sockaddr*>(&local), sizeof local),
                  "bind to the unix domain socket for client registration");
    trace_failure(listen(listener.get(), kBacklog), "listen to the unix domain socket for client registration");
    trace_failure(chmod(kLocalSocketPath, S_IWOTH), "set permissions for domain socket");
    return listener;
}

}  // namespace gw::lldp
