// The user-space kernel as the machine around it sees it: the bus, the interrupt line, the timer tick, the log and the
// memory.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace gw::sim::kernel {

// A chip's registers. Accesses come from any thread, one at a time for the whole bus.
struct RegisterBlock {
    std::function<uint32_t(uint32_t offset)> read;
    std::function<void(uint32_t offset, uint32_t value)> write;
};

void attach_registers(uint32_t physical, RegisterBlock block);
void detach_registers(uint32_t physical);

// Runs `access` while no module is accessing a register: how a model's own threads touch the chips.
void with_bus(const std::function<void()>& access);

// Runs the handler once; false when none is installed. Not from inside a register access or with_bus().
bool raise_irq(unsigned irq);

// Runs the modules' timers that are due on the simulated clock.
void run_timers();

// The log goes to standard output. After the first call here it is kept instead, and each call takes what is new.
std::string take_log();

// After `count` more allocations every one fails; a negative count ends that.
void fail_allocations_after(int count);

// After `count` more operations of the crypto engine every one fails, as does its query; a negative count ends that.
void fail_crypto_after(int count);

// Blocks, packets and keys that the modules hold.
[[nodiscard]] long live_allocations();

}  // namespace gw::sim::kernel
