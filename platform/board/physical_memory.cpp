#include "platform/physical_memory.h"

#include <fcntl.h>
#include <sys/mman.h>

#include "platform/descriptor.h"

namespace gw::platform {

MutableBytes map_physical_memory(uint32_t base, uint32_t size, Access access) {
    const bool writable = access == Access::kReadWrite;
    const Descriptor memory{::open("/dev/mem", (writable ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_CLOEXEC)};
    if (!memory) return {};

    void* window = ::mmap64(nullptr, size, PROT_READ | (writable ? PROT_WRITE : 0), MAP_SHARED, memory.get(), base);
    if (window == MAP_FAILED) return {};
    return {static_cast<uint8_t*>(window), size};
}

}  // namespace gw::platform
