#include <sys/random.h>

#include <atomic>
#include <cstdlib>

#include "kmod/kernel/kernel.h"
#include "sim/kernel/allocations.h"
#include "sim/kernel/locks.h"
#include "sim/kernel/machine.h"

namespace gw::sim::kernel {
namespace {

// As much as a kernel gives in one piece.
constexpr size_t kLargestBlock = 4 << 20;

// What is live is the sum of these two. The packet lock gives the second one writer at a time, which spares every
// relayed packet two locked instructions.
std::atomic<long> live{0};
std::atomic<long> live_under_lock{0};

std::atomic<int> allocations_left{-1};

void count(long change) {
    if (holds_packet_lock) {
        live_under_lock.store(live_under_lock.load(std::memory_order_relaxed) + change, std::memory_order_relaxed);
    } else {
        live.fetch_add(change, std::memory_order_relaxed);
    }
}

}  // namespace

bool count_allocation() {
    const int left = allocations_left.load(std::memory_order_relaxed);
    if (left == 0) return false;
    if (left > 0) --allocations_left;
    count(1);
    return true;
}

void count_release() { count(-1); }

void fail_allocations_after(int count) { allocations_left = count; }

long live_allocations() { return live + live_under_lock; }

}  // namespace gw::sim::kernel

void* gwk_alloc(size_t size) {
    using namespace gw::sim::kernel;
    return size <= kLargestBlock && count_allocation() ? std::calloc(1, size == 0 ? 1 : size) : nullptr;
}

void gwk_free(void* memory) {
    if (memory != nullptr) gw::sim::kernel::count_release();
    std::free(memory);
}

void gwk_random_bytes(void* buffer, size_t size) {
    if (getrandom(buffer, size, 0) != static_cast<ssize_t>(size)) std::abort();
}
