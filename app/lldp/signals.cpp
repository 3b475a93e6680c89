// A handler may interrupt any thread anywhere, so it takes no lock, frees nothing and leaves stdio alone.
#include "app/lldp/signals.h"

#include <csignal>
#include <string_view>

#include "app/lldp/local_socket.h"
#include "app/lldp/trace.h"

namespace gw::lldp {
namespace {

// A sanitizer's own report of a segmentation fault says much more than ours.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kCatchSegfaults = false;
#else
constexpr bool kCatchSegfaults = true;
#endif

void say(int descriptor, std::string_view text) {
    [[maybe_unused]] const ssize_t written = write(descriptor, text.data(), text.size());
}

void cleanupLLDP(int) {
    if (lldptrace) say(STDOUT_FILENO, "[SIGNAL] Signal received!\n");
    unlink(kLocalSocketPath);
    _exit(0);
}

void handle_segfault(int) {
    say(STDERR_FILENO, "[FATAL] SIGSEGV  (Segmentation Fault)!\n");
    _exit(-1);
}

// Not SIG_IGN, which the programs that gwmain starts would inherit.
void handle_hup(int) {}

void install(int signal, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = SA_RESTART;
    sigaction(signal, &action, nullptr);
}

}  // namespace

void install_signal_handlers() {
    for (const int signal : {SIGTERM, SIGINT, SIGQUIT}) install(signal, cleanupLLDP);
    if (kCatchSegfaults) install(SIGSEGV, handle_segfault);
    install(SIGHUP, handle_hup);
}

}  // namespace gw::lldp
