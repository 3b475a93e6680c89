#include "platform/physical_memory.h"

#include <sys/mman.h>

#include "platform/descriptor.h"

namespace gw::platform {

// Physical memory is one sparse file, so that two windows on the same addresses agree.
MutableBytes map_physical_memory(uint32_t base, uint32_t size, Access access) {
    const bool writable = access == Access::kReadWrite;
    constexpr uint32_t kMemorySize = kSocRegisterBase + kSocRegisterSize;
    static const Descriptor memory{memfd_create("physical memory", MFD_CLOEXEC)};
    if (base > kMemorySize || size > kMemorySize - base || ftruncate(memory.get(), kMemorySize) != 0) return {};

    void* window = mmap(nullptr, size, PROT_READ | (writable ? PROT_WRITE : 0), MAP_SHARED, memory.get(), base);
    if (window == MAP_FAILED) return {};
    return {static_cast<uint8_t*>(window), size};
}

}  // namespace gw::platform
