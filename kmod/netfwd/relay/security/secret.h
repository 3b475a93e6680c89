// Key material that does not outlast its owner.
#pragma once

#include <type_traits>

#include "kmod/kernel/crypto.h"

namespace gw::relay {

// A record or array that is wiped when it ends.
template <typename Record>
struct Secret : Record {
    static_assert(std::is_trivially_copyable_v<Record>);

    Secret() : Record{} {}
    Secret(const Secret&) = default;
    Secret& operator=(const Secret&) = default;
    ~Secret() { gwk_wipe(static_cast<Record*>(this), sizeof(Record)); }

    // Takes the first `size` bytes from the caller; unreadable ones read as zeros. Sleeps.
    void read_user(uintptr_t address, size_t size = sizeof(Record)) {
        gwk_copy_from_user(static_cast<Record*>(this), address, size);
    }
};

}  // namespace gw::relay
