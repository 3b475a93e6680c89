// Register windows and interrupts.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>

#include "kmod/kernel/kernel.h"
#include "sim/kernel/locks.h"
#include "sim/kernel/machine.h"

// Keeps only the address range. The chip is looked up at each access, so it may be attached after
// the window was mapped, or detached while it exists.
struct gwk_window {
    uint32_t physical;
    uint32_t size;
};

namespace gw::sim::kernel {
namespace {

// Where no chip answers, the bus floats high.
constexpr uint32_t kNoChip = 0xFFFFFFFF;

// Held while a chip's read or write function runs. It is not recursive, so such a function must
// not use the gwk_ register calls or attach and detach blocks.
std::mutex bus_mutex;
std::map<uint32_t, RegisterBlock> blocks;

// Separate from the bus mutex, so that a handler, which runs under this one, can still read and
// write registers.
std::mutex irq_mutex;
std::map<unsigned, void (*)()> handlers;

// Under the bus mutex.
const RegisterBlock* block_behind(const gwk_window& window, uint32_t offset, uint32_t width) {
    // A 32-bit access at offset 6 is misaligned, since 6 % 4 is 2, and ends the program, as does
    // one that starts beyond the window.
    if (offset % width != 0 || offset >= window.size) {
        std::fprintf(stderr, "kernel: bad access at offset 0x%x of the window at 0x%x\n", offset, window.physical);
        std::abort();
    }
    // Blocks are found by their exact start, so a window mapped partway into one finds no chip.
    const auto found = blocks.find(window.physical);
    return found == blocks.end() ? nullptr : &found->second;
}

uint32_t read_register(const gwk_window& window, uint32_t offset, uint32_t width) {
    const std::lock_guard lock{bus_mutex};
    const RegisterBlock* block = block_behind(window, offset, width);
    // An 8-bit read keeps the low byte of this, 0xFF.
    return block != nullptr ? block->read(offset) : kNoChip;
}

void write_register(const gwk_window& window, uint32_t offset, uint32_t width, uint32_t value) {
    const std::lock_guard lock{bus_mutex};
    // A write where no chip answers is lost without a word.
    if (const RegisterBlock* block = block_behind(window, offset, width)) block->write(offset, value);
}

}  // namespace

void attach_registers(uint32_t physical, RegisterBlock block) {
    const std::lock_guard lock{bus_mutex};
    blocks[physical] = std::move(block);
}

void detach_registers(uint32_t physical) {
    const std::lock_guard lock{bus_mutex};
    blocks.erase(physical);
}

// Runs `access` with no register access in between. It must not touch registers through the gwk_
// calls itself, since the mutex is already held.
void with_bus(const std::function<void()>& access) {
    const std::lock_guard lock{bus_mutex};
    access();
}

bool raise_irq(unsigned irq) {
    const std::lock_guard lock{irq_mutex};
    const auto handler = handlers.find(irq);
    if (handler == handlers.end()) return false;
    // The handler runs on the calling thread under the mutex, so it must not request or free an
    // interrupt. If it uses registers, the caller must not hold the bus mutex.
    handler->second();
    return true;
}

}  // namespace gw::sim::kernel

using namespace gw::sim::kernel;

gwk_window* gwk_map_registers(uint32_t physical, uint32_t size) {
    might_sleep(__func__);
    auto* window = static_cast<gwk_window*>(gwk_alloc(sizeof(gwk_window)));
    // A failed allocation is passed on to the caller as null.
    if (window != nullptr) *window = {physical, size};
    return window;
}

void gwk_unmap_registers(gwk_window* window) { gwk_free(window); }

uint8_t gwk_read8(gwk_window* window, uint32_t offset) {
    return static_cast<uint8_t>(read_register(*window, offset, 1));
}
void gwk_write8(gwk_window* window, uint32_t offset, uint8_t value) { write_register(*window, offset, 1, value); }
uint32_t gwk_read32(gwk_window* window, uint32_t offset) { return read_register(*window, offset, 4); }
void gwk_write32(gwk_window* window, uint32_t offset, uint32_t value) { write_register(*window, offset, 4, value); }

int gwk_request_irq(unsigned irq, const char* /*name*/, void (*handler)()) {
    might_sleep(__func__);
    const std::lock_guard lock{irq_mutex};
    // emplace() leaves an existing handler in place, so a second request for the same interrupt
    // gets -EBUSY.
    return handlers.emplace(irq, handler).second ? 0 : -EBUSY;
}

void gwk_free_irq(unsigned irq) {
    might_sleep(__func__);
    // raise_irq() holds this mutex throughout, so once this returns the handler is neither running
    // nor able to start.
    const std::lock_guard lock{irq_mutex};
    handlers.erase(irq);
}
