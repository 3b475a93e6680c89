#include "sim/board/control_port.h"

#include <malloc.h>
#include <sys/socket.h>

#include "app/core/board.h"
#include "app/isdn/l1l2/timers.h"
#include "common/abi/netfwd.h"
#include "platform/proc_files.h"
#include "sim/control/control.h"
#include "sim/host/board_link.h"
#include "sim/host/process.h"
#include "sim/host/sockets.h"
#include "sim/kernel/machine.h"
#include "sim/kernel/syscalls.h"

// There only when a sanitizer has replaced the allocator.
// NOLINTNEXTLINE(bugprone-reserved-identifier)
extern "C" [[gnu::weak]] size_t __sanitizer_get_current_allocated_bytes();

namespace gw::sim {
namespace {

std::optional<std::string> control_proc(control::Words words) {
    if (words.empty()) return std::nullopt;
    if (words.size() == 1) return platform::read_driver_file(words[0]);

    std::string text = words[1];
    for (const std::string& word : words.subspan(2)) text += ' ' + word;
    return platform::write_driver_file(words[0], text) ? std::optional<std::string>{""} : std::nullopt;
}

size_t heap_in_use() {
    if (__sanitizer_get_current_allocated_bytes != nullptr) return __sanitizer_get_current_allocated_bytes();
    const auto heap = mallinfo2();
    return heap.uordblks + heap.hblkhd;
}

std::string cells_in_use(isdn::COM_TIMER_POOL& pool) {
    const std::lock_guard lock{pool.mutex};
    size_t count = pool.cells.size();
    for (uint8_t cell = pool.idle; cell != isdn::kNoCell; cell = pool.cells[cell].next) --count;
    return std::to_string(count);
}

std::optional<std::string> control_board(control::Words words) {
    if (words.size() != 1) return std::nullopt;
    if (words[0] == "ticks") return std::to_string(core::TimeCountInterval);
    if (words[0] == "allocations") return std::to_string(kernel::live_allocations());
    if (words[0] == "heap") return std::to_string(heap_in_use());
    if (words[0] == "timers") {
        return cells_in_use(isdn::L1_TmrBlk) + ' ' + cells_in_use(isdn::L2_TmrBlk) + ' ' +
               cells_in_use(isdn::L3_TmrBlk);
    }
    return std::nullopt;
}

// "netfwd COMMAND BYTE..." is a command of /dev/netfwdc, as a program on the board would give it. The answer is its
// result, and then the bytes of its record.
std::optional<std::string> control_netfwd(control::Words words) {
    const auto command = control::number(words, 0);
    if (!command) return std::nullopt;
    std::vector<uint8_t> record;
    for (size_t at = 1; at < words.size(); ++at) {
        const auto byte = control::number(words, at);
        if (!byte) return std::nullopt;
        record.push_back(static_cast<uint8_t>(*byte));
    }

    std::string answer = std::to_string(kernel::ioctl(abi::kNetfwdMajor, *command, record));
    for (const uint8_t byte : record) answer += ' ' + std::to_string(byte);
    return answer;
}

[[noreturn]] void serve(const ControlAnswerer& answerer) {
    for (;;) {
        const Descriptor client{accept4(kControlFd, nullptr, nullptr, SOCK_CLOEXEC)};
        if (!client) continue;
        const auto answer = answerer(read_to_end(client.get()));
        const std::string reply = answer ? '+' + *answer : "-";
        send(client.get(), reply.data(), reply.size(), MSG_NOSIGNAL);
    }
}

}  // namespace

void start_control_port(ControlAnswerer answer) {
    start_model_thread("control", [answer = std::move(answer)] { serve(answer); });
}

void add_board_controls() {
    control::add("proc", control_proc);
    control::add("netfwd", control_netfwd);
    control::add("board", control_board);
}

}  // namespace gw::sim
