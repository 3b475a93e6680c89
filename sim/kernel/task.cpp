// The board's threads are this process's, so the host's /proc tells about them.
#include "kmod/kernel/task.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "sim/kernel/locks.h"

// The host shows only the system call's arguments, the stack pointer and the program counter, and only while the
// thread waits. The other registers stay 0.
bool gwk_task_snapshot(int id, gwk_task_state* state) {
    const std::string folder = "/proc/self/task/" + std::to_string(id);
    std::string name;
    if (!std::getline(std::ifstream{folder + "/comm"}, name)) return false;

    *state = {};
    name.copy(state->name, sizeof state->name - 1);

    std::ifstream call{folder + "/syscall"};
    std::vector<uintptr_t> values;
    long number = 0;
    call >> number;
    for (uintptr_t value = 0; values.size() < GWK_REGISTER_FP && call >> std::hex >> value;) values.push_back(value);
    if (values.size() < 2) return true;

    const size_t arguments = values.size() - 2;
    for (size_t i = 0; i < arguments; ++i) state->registers[i] = values[i];
    state->registers[GWK_REGISTER_SP] = values[arguments];
    state->registers[GWK_REGISTER_PC] = values[arguments + 1];
    return true;
}

uint32_t gwk_stored_pc_offset() { return 0; }

// The host's kernel does the reading, into a pipe: a bad address is then an error and no fault. The raw call keeps the
// sanitizers from judging the address.
bool gwk_peek_user(uintptr_t address, uint32_t* word) {
    gw::sim::kernel::might_sleep(__func__);
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return false;

    constexpr long kSize = sizeof *word;
    const bool readable = syscall(SYS_write, ends[1], address, kSize) == kSize && read(ends[0], word, kSize) == kSize;
    close(ends[0]);
    close(ends[1]);
    return readable;
}
