// The VLAN tag is recorded and reported; frames stay untagged.
#include "platform/ethernet_driver.h"

#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <vector>

namespace gw::platform {
namespace {

constexpr MemoryRegion kUnusedMspMemory{0x00E00000, 0x00100000};
constexpr MemoryRegion kSmiMemory{0x0A000000, 0x00020000};

struct Registration {
    uintptr_t thread;
    ThreadName entry;
};

// Guards the tag, the thread list and the revision below.
std::mutex mutex;
// Empty means that no tag is set, which differs from a tag of 0.
std::optional<uint16_t> vlan_tag;
std::vector<Registration> threads;
std::string revision;

// Sets the tag, or clears it when given nullopt. Interfaces other than eth0 are refused and leave
// it as it was.
DriverResult store_tag(std::string_view interface, std::optional<uint16_t> tag) {
    if (interface != "eth0") return DriverResult::kRefused;
    const std::lock_guard lock{mutex};
    vlan_tag = tag;
    return DriverResult::kDone;
}

}  // namespace

DriverResult get_vlan_tag(const char* interface, uint16_t& tag) {
    const std::lock_guard lock{mutex};
    if (std::string_view{interface} != "eth0" || !vlan_tag) return DriverResult::kRefused;
    tag = *vlan_tag;
    return DriverResult::kDone;
}

DriverResult set_vlan_tag(const char* interface, uint16_t tag) { return store_tag(interface, tag); }

DriverResult reset_vlan_tag(const char* interface) { return store_tag(interface, std::nullopt); }

DriverResult register_this_thread(std::string_view name) {
    // Removes an earlier entry of this thread, so that it has one at most. The first time there is
    // none, and the refusal is ignored. This must precede the lock, because unregister_thread
    // takes the same mutex, which is not recursive.
    std::ignore = unregister_thread(0);
    const std::lock_guard lock{mutex};
    threads.push_back({pthread_self(), {static_cast<uint32_t>(gettid()), std::string{name}}});
    return DriverResult::kDone;
}

DriverResult unregister_thread(uintptr_t thread) {
    // Zero stands for the calling thread.
    const uintptr_t wanted = thread == 0 ? pthread_self() : thread;
    const std::lock_guard lock{mutex};
    const size_t removed = std::erase_if(threads, [wanted](const Registration& one) { return one.thread == wanted; });
    return removed != 0 ? DriverResult::kDone : DriverResult::kRefused;
}

DriverResult get_thread_name(unsigned index, ThreadName& entry) {
    const std::lock_guard lock{mutex};
    // The index is a position in the list. Removing a thread moves the later ones down, so it
    // holds only until the next change.
    if (index >= threads.size()) return DriverResult::kRefused;
    entry = threads[index].entry;
    return DriverResult::kDone;
}

DriverResult set_revision(std::string_view text) {
    const std::lock_guard lock{mutex};
    revision = text;
    return DriverResult::kDone;
}

DriverResult get_msp_memory(MspMemory which, MemoryRegion& region) {
    region = which == MspMemory::MSP_MEM_SMI ? kSmiMemory : kUnusedMspMemory;
    return DriverResult::kDone;
}

DriverResult get_default_gateway(uint32_t& gateway) {
    std::ifstream table{"/proc/net/route"};
    for (std::string line; std::getline(table, line);) {
        std::string device;
        uint32_t destination = 0;
        uint32_t next_hop = 0;
        if (std::istringstream{line} >> device >> std::hex >> destination >> next_hop && device == "eth0" &&
            destination == 0) {
            gateway = next_hop;
            return DriverResult::kDone;
        }
    }
    return DriverResult::kRefused;
}

bool tcp_peer_alive(int socket) {
    pollfd state{socket, POLLRDHUP, 0};
    // With a timeout of 0 this does not wait. A result of 0 means that nothing has happened to the
    // connection; a hang-up or error gives 1. A failing poll gives -1 and counts as alive.
    return ::poll(&state, 1, 0) <= 0;
}

}  // namespace gw::platform
