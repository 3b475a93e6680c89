// Loading and unloading netfwd.
#include <array>

#include "kmod/netfwd/relay/control_device.h"
#include "kmod/netfwd/relay/hooks.h"
#include "kmod/netfwd/relay/monitor/capture.h"
#include "kmod/netfwd/relay/monitor/ipblock.h"
#include "kmod/netfwd/relay/monitor/ipdump.h"
#include "kmod/netfwd/relay/monitor/ipwatch.h"
#include "kmod/netfwd/relay/monitor/reports.h"
#include "kmod/netfwd/relay/packet_hooks.h"
#include "kmod/netfwd/relay/security/crypto_commands.h"
#include "kmod/netfwd/relay/security/reports.h"
#include "kmod/netfwd/relay/tables.h"

namespace gw::relay {
namespace {

constexpr int kLoadFailed = -22;

void close_tables() {
    {
        const kernel::PacketLock lock;
        if_head_release();
    }
    for (gwk_netdev* device : {relay_head.net, relay_head.dsp, relay_head.loopback}) {
        if (device != nullptr) gwk_netdev_put(device);
    }
}

bool open_tables() {
    relay_head = {.net = gwk_netdev_get("eth0"), .dsp = gwk_netdev_get("eth1"), .loopback = gwk_netdev_get("lo")};
    if (relay_head.net != nullptr && relay_head.dsp != nullptr && relay_head.loopback != nullptr) return true;

    gwk_printk("%s:can't get eth devices!\n", kDeviceName);
    close_tables();
    return false;
}

bool register_hooks() {
    if (gwk_register_hook(GWK_HOOK_PRE_ROUTING, if_prerouting_fn) == 0) {
        if (gwk_register_hook(GWK_HOOK_POST_ROUTING, if_postrouting_fn) == 0) return true;
        gwk_unregister_hook(GWK_HOOK_PRE_ROUTING);
    }
    gwk_printk("%s:registering hook fail!\n", kDeviceName);
    return false;
}

void unregister_hooks() {
    gwk_unregister_hook(GWK_HOOK_PRE_ROUTING);
    gwk_unregister_hook(GWK_HOOK_POST_ROUTING);
}

// A start that fails leaves nothing of its own behind.
struct Stage {
    bool (*start)();
    void (*stop)();
};

// Started in this order and stopped in the opposite one: packets and commands come in only while all state is there.
constexpr Stage kStages[] = {
    {proxy::proxy_open, proxy::proxy_close},
    {crypto_init, crypto_exit},
    {create_security_reports, remove_security_reports},
    {open_tables, close_tables},
    {ipdump_create, ipdump_destroy},
    {ipblock_create, ipblock_destroy},
    {ipwatch_create, ipwatch_destroy},
    {if_create_file, if_remove_file},
    {capture_create, capture_destroy},
    {register_hooks, unregister_hooks},
    {register_control_device, unregister_control_device},
};

void stop_stages(size_t started) {
    while (started != 0) kStages[--started].stop();
}

void print_banner() {
    gwk_printk("%s:installed (crypto info: %s)\n", kDeviceName, crypto_info().data());
    gwk_printk("\trevision:%s\n", kRevision);
    // Only the board's own kernel maps the LAN controller's registers, so this one is not read.
    gwk_printk("\t======== EMAC_ARCCTRL=%08x\n", 0U);
}

}  // namespace
}  // namespace gw::relay

int if_init() {
    using namespace gw::relay;
    for (size_t started = 0; started < std::size(kStages); ++started) {
        if (kStages[started].start()) continue;
        stop_stages(started);
        return kLoadFailed;
    }
    print_banner();
    return 0;
}

void if_exit() {
    using namespace gw::relay;
    stop_stages(std::size(kStages));
    gwk_printk("%s:unregister...\n", kDeviceName);
}
