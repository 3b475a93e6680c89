/*
 * Keeps the three network devices, their settings and the one listener that modules can register
 * for changes. Settings are written under the packet lock, but the listener is called after that
 * lock is released and with listener_mutex held, so events reach it one at a time and in order. As
 * that mutex isn't recursive, a listener must not configure an interface or register or unregister
 * a listener itself.
 */
#include "sim/kernel/interfaces.h"

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <string_view>
#include <utility>

#include "kmod/kernel/scoped.h"
#include "sim/kernel/allocations.h"
#include "sim/kernel/locks.h"

using gw::kernel::PacketLock;

namespace gw::sim::kernel {
namespace {

constexpr uint32_t kLoopbackNetwork = 127;

// In the order of `Interface`.
std::array<gwk_netdev, 3> devices{{
    {"eth0",
     2,
     {.mac = {2, 0, 0, 0, 0, 5},
      .address = ipv4(10, 10, 10, 253),
      .netmask = 0xFFFFFF00,
      .gateway = ipv4(10, 10, 10, 1)}},
    {"eth1", 3, {.mac = {2, 0, 0, 0, 1, 5}}},
    {"lo", 1, {.address = ipv4(kLoopbackNetwork, 0, 0, 1), .netmask = 0xFF000000, .mtu = 65535}},
}};

std::mutex listener_mutex;  // also held while the listener is called
void (*listener)(gwk_netdev*, gwk_netdev_event) = nullptr;

// Holds the packet lock just for the read, so callers are free to call the listener with the
// answer.
bool is_present(const gwk_netdev& device) {
    const PacketLock lock;
    return device.settings.present;
}

}  // namespace

// The enumerator's value is the index, so the table above must keep the order of `Interface`.
gwk_netdev& device_of(Interface interface) { return devices[raw(interface)]; }

// Gives a copy, which stays consistent when the interface is configured again.
InterfaceSettings interface_settings(Interface interface) {
    const PacketLock lock;
    return device_of(interface).settings;
}

void configure_interface(Interface interface, const InterfaceSettings& settings) {
    const std::lock_guard listening{listener_mutex};
    gwk_netdev& device = device_of(interface);
    // Read before the settings are replaced, since the event depends on both states: absent to
    // present is UP, present to present CHANGE, present to absent DOWN, and absent to absent
    // nothing.
    const bool was_present = is_present(device);
    {
        const PacketLock lock;
        device.settings = settings;
    }
    if (listener == nullptr) return;
    if (settings.present) listener(&device, was_present ? GWK_NETDEV_CHANGE : GWK_NETDEV_UP);
    if (!settings.present && was_present) listener(&device, GWK_NETDEV_DOWN);
}

void on_transmit(Interface interface, FrameSink sink) {
    const PacketLock lock;
    device_of(interface).sink = std::move(sink);
}

}  // namespace gw::sim::kernel

using namespace gw::sim::kernel;

// A reference counts as an allocation, so that one that is never put shows as a leak.
gwk_netdev* gwk_netdev_get(const char* name) {
    for (gwk_netdev& device : devices) {
        // The count comes last, so that only a device that is really handed out needs a put.
        if (std::string_view{name} == device.name && is_present(device) && count_allocation()) return &device;
    }
    return nullptr;
}

void gwk_netdev_put(gwk_netdev* /*device*/) { count_release(); }

const char* gwk_netdev_name(const gwk_netdev* device) { return device->name; }
const uint8_t* gwk_netdev_mac(const gwk_netdev* device) { return device->settings.mac.data(); }
int gwk_netdev_index(const gwk_netdev* device) { return device->index; }
unsigned gwk_netdev_mtu(const gwk_netdev* device) { return device->settings.mtu; }
uint32_t gwk_netdev_address(const gwk_netdev* device) { return device->settings.address; }
bool gwk_netdev_is_tagged(gwk_netdev* device) { return device->settings.tagged; }

bool gwk_is_local_address(uint32_t address) {
    const auto has_it = [address](const gwk_netdev& device) { return device.settings.address == address; };
    return address >> 24 == kLoopbackNetwork || (address != 0 && std::any_of(devices.begin(), devices.end(), has_it));
}

int gwk_register_netdev_notifier(void (*notify)(gwk_netdev*, gwk_netdev_event)) {
    might_sleep(__func__);
    const std::lock_guard listening{listener_mutex};
    if (listener != nullptr) return -EBUSY;
    listener = notify;
    // The new listener hears of the devices already present before this returns, and the mutex
    // keeps any change from slipping in between.
    for (gwk_netdev& device : devices) {
        if (is_present(device)) listener(&device, GWK_NETDEV_UP);
    }
    return 0;
}

void gwk_unregister_netdev_notifier() {
    might_sleep(__func__);
    // Waits for a call in progress, so the listener isn't running any more once this returns.
    const std::lock_guard listening{listener_mutex};
    listener = nullptr;
}
