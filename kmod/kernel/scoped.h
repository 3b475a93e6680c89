// Owners of the kernel's resources, for the modules' C++ logic.
#pragma once

#include <new>
#include <type_traits>

#include "kmod/kernel/kernel.h"

namespace gw::kernel {

template <gwk_lock_id Lock>
class [[nodiscard]] ScopedLock {
public:
    ScopedLock() { gwk_lock(Lock); }
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;
    ~ScopedLock() { gwk_unlock(Lock); }
};

using PacketLock = ScopedLock<GWK_LOCK_PACKETS>;
using InterruptLock = ScopedLock<GWK_LOCK_INTERRUPT>;

// A new record, or null when there is no memory. Never sleeps.
template <typename Record>
[[nodiscard]] Record* create() {
    void* memory = gwk_alloc(sizeof(Record));
    return memory == nullptr ? nullptr : new (memory) Record{};
}

template <typename Record>
void destroy(Record* record) {
    if (record == nullptr) return;
    record->~Record();
    gwk_free(record);
}

// The caller's record; an unreadable one reads as zeros. Sleeps.
template <typename Record>
Record read_user(uintptr_t address) {
    static_assert(std::is_trivially_copyable_v<Record>);
    Record record;
    gwk_copy_from_user(&record, address, sizeof record);
    return record;
}

// False when the caller's range is not writable. Sleeps.
template <typename Record>
bool write_user(uintptr_t address, const Record& record) {
    static_assert(std::is_trivially_copyable_v<Record>);
    return gwk_copy_to_user(address, &record, sizeof record);
}

}  // namespace gw::kernel
