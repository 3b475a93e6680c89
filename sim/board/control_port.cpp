#include "sim/board/control_port.h"

#include <sys/socket.h>

#include <thread>

#include "app/core/board.h"
#include "platform/proc_files.h"
#include "sim/control/control.h"
#include "sim/host/board_link.h"
#include "sim/host/sockets.h"
#include "sim/kernel/machine.h"

namespace gw::sim {
namespace {

std::optional<std::string> control_proc(control::Words words) {
    if (words.empty()) return std::nullopt;
    if (words.size() == 1) return platform::read_driver_file(words[0]);

    std::string text = words[1];
    for (const std::string& word : words.subspan(2)) text += ' ' + word;
    return platform::write_driver_file(words[0], text) ? std::optional<std::string>{""} : std::nullopt;
}

std::optional<std::string> control_board(control::Words words) {
    if (words.size() != 1) return std::nullopt;
    if (words[0] == "ticks") return std::to_string(core::TimeCountInterval);
    if (words[0] == "allocations") return std::to_string(kernel::live_allocations());
    return std::nullopt;
}

[[noreturn]] void serve() {
    for (;;) {
        const Descriptor client{accept4(kControlFd, nullptr, nullptr, SOCK_CLOEXEC)};
        if (!client) continue;
        const auto answer = control::run(read_to_end(client.get()));
        const std::string reply = answer ? '+' + *answer : "-";
        send(client.get(), reply.data(), reply.size(), MSG_NOSIGNAL);
    }
}

}  // namespace

void start_control_port() {
    control::add("proc", control_proc);
    control::add("board", control_board);
    std::thread{serve}.detach();
}

}  // namespace gw::sim
