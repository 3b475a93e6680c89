#include "platform/ethernet_driver.h"

#include <net/if.h>
#include <netinet/in.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <cstring>

#include "common/bytes.h"
#include "platform/descriptor.h"

namespace gw::platform {
namespace {

constexpr unsigned IOCTL_GET_VLAN_TAG = 0x89F0;
constexpr unsigned IOCTL_SET_VLAN_TAG = 0x89F1;
constexpr unsigned IOCTL_RESET_VLAN_TAG = 0x89F2;
constexpr unsigned IOCTL_THREAD_NAME = 0x89FA;
constexpr unsigned IOCTL_MSP_MEMORY = 0x89FB;
constexpr unsigned kGetGateway = 0x8939;
constexpr int kLinkStateOption = 0x8000;

constexpr uint8_t THREAD_NAME_SET = 0;
constexpr uint8_t THREAD_NAME_DEL = 1;
constexpr uint8_t THREAD_NAME_GET = 2;
constexpr uint8_t THREAD_REVISION_SET = 3;

using DataArea = std::array<uint8_t, 16>;

struct ThreadBlock {
    static constexpr size_t kIdsSize = 8;

    uint32_t process = 0;
    uint32_t thread = 0;
    char name[256]{};
};

DriverResult request(int family, const char* interface, unsigned command, DataArea& data) {
    const Descriptor socket{::socket(family, SOCK_DGRAM | SOCK_CLOEXEC, 0)};
    if (!socket) return DriverResult::kNoSocket;

    ifreq record{};
    std::string_view{interface}.copy(record.ifr_name, IFNAMSIZ - 1);
    std::memcpy(&record.ifr_ifru, data.data(), data.size());
    if (::ioctl(socket.get(), command, &record) != 0) return DriverResult::kRefused;
    std::memcpy(data.data(), &record.ifr_ifru, data.size());
    return DriverResult::kDone;
}

DriverResult request_with_block(unsigned command, uint8_t sub_command, const void* block, size_t length) {
    const auto address = reinterpret_cast<uintptr_t>(block);
    if (static_cast<uint32_t>(address) != address) return DriverResult::kRefused;  // the driver is a 32-bit board's

    DataArea data{};
    ByteWriter{data}.u8(sub_command).be32(static_cast<uint32_t>(address)).be32(static_cast<uint32_t>(length));
    return request(AF_PACKET, "eth0", command, data);
}

ThreadBlock this_thread() { return {static_cast<uint32_t>(::gettid()), static_cast<uint32_t>(pthread_self())}; }

}  // namespace

DriverResult get_vlan_tag(const char* interface, uint16_t& tag) {
    DataArea data{};
    store_le16(data.data(), sizeof tag);
    const DriverResult result = request(AF_PACKET, interface, IOCTL_GET_VLAN_TAG, data);
    if (result == DriverResult::kDone) tag = load_be16(data.data());
    return result;
}

DriverResult set_vlan_tag(const char* interface, uint16_t tag) {
    DataArea data{};
    store_le32(data.data(), tag);
    return request(AF_PACKET, interface, IOCTL_SET_VLAN_TAG, data);
}

DriverResult reset_vlan_tag(const char* interface) {
    DataArea data{};
    return request(AF_PACKET, interface, IOCTL_RESET_VLAN_TAG, data);
}

DriverResult register_this_thread(std::string_view name) {
    ThreadBlock block = this_thread();
    const size_t length = name.copy(block.name, sizeof block.name - 1);
    return request_with_block(IOCTL_THREAD_NAME, THREAD_NAME_SET, &block, ThreadBlock::kIdsSize + length);
}

DriverResult unregister_thread(uintptr_t thread) {
    const ThreadBlock block = thread == 0 ? this_thread() : ThreadBlock{0, static_cast<uint32_t>(thread)};
    return request_with_block(IOCTL_THREAD_NAME, THREAD_NAME_DEL, &block, ThreadBlock::kIdsSize);
}

DriverResult get_thread_name(unsigned index, ThreadName& entry) {
    ThreadBlock block{-(index + 1), UINT32_MAX};
    const DriverResult result = request_with_block(IOCTL_THREAD_NAME, THREAD_NAME_GET, &block, sizeof block);
    if (result == DriverResult::kDone) entry = {block.process, {block.name, strnlen(block.name, sizeof block.name)}};
    return result;
}

DriverResult set_revision(std::string_view text) {
    return request_with_block(IOCTL_THREAD_NAME, THREAD_REVISION_SET, text.data(), text.size());
}

DriverResult get_msp_memory(MspMemory which, MemoryRegion& region) {
    static_assert(sizeof region == 8);
    return request_with_block(IOCTL_MSP_MEMORY, raw(which), &region, sizeof region);
}

DriverResult get_default_gateway(uint32_t& gateway) {
    DataArea data{};
    const DriverResult result = request(AF_INET, "eth0", kGetGateway, data);
    if (result == DriverResult::kDone) std::memcpy(&gateway, &data[offsetof(sockaddr_in, sin_addr)], sizeof gateway);
    return result;
}

bool tcp_peer_alive(int socket) {
    constexpr int kDead = 0x3;
    int state = 0;
    socklen_t length = sizeof state;
    return ::getsockopt(socket, SOL_SOCKET, kLinkStateOption, &state, &length) != 0 || (state & kDead) == 0;
}

}  // namespace gw::platform
