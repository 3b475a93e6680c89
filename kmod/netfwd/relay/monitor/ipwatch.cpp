#include "kmod/netfwd/relay/monitor/ipwatch.h"

#include <string_view>
#include <utility>

#include "kmod/netfwd/relay/address_text.h"
#include "kmod/netfwd/relay/list.h"
#include "kmod/netfwd/relay/local_time.h"
#include "kmod/netfwd/relay/packet.h"

namespace gw::relay {
namespace {

constexpr char kFileName[] = "ipwatch";
constexpr unsigned kMostDetections = 100;
constexpr int kNoDetection = -1;
constexpr int kInterrupted = -4;

using DeviceName = std::array<char, 16>;

struct Detection {
    Detection* next = nullptr;
    bool probe = false;  // as RFC 2131 asks of a host before it takes an address; otherwise the host uses it already
    DeviceName device{};
    gwk_timeval time{};
    CalendarTime calendar{};
    uint32_t address = 0;
    MacAddress mac{};
};

struct WatchedDevice {
    WatchedDevice* next = nullptr;
    const gwk_netdev* device = nullptr;
    DeviceName name{};
    MacAddress mac{};
};

struct Watch {
    List<Detection> detections;  // newest first
    uint32_t requests_seen = 0;
    bool has_file = false;
    bool watches_arp = false;  // changed only by the holder of `switching`
    gwk_semaphore* switching = nullptr;
};

constinit Watch _ipdup_hd;
constinit List<WatchedDevice> _dev_hd;  // those that are up, while ARP is watched

DeviceName name_of(const gwk_netdev* device) {
    DeviceName name{};
    gwk_snprintf(name.data(), name.size(), "%s", gwk_netdev_name(device));
    return name;
}

void record_detection(bool probe, uint32_t address, const MacAddress& mac, const gwk_netdev* device) {
    auto* const detection = kernel::create<Detection>();
    if (detection == nullptr) return;
    *detection = {
        .probe = probe,
        .device = name_of(device),
        .time = gwk_time_of_day(),
        .calendar = calendar_time(local_time().seconds),
        .address = address,
        .mac = mac,
    };

    List<Detection>& list = _ipdup_hd.detections;
    list.erase_if([&](const Detection& old) { return old.address == address && old.mac == mac; });
    if (list.size() == kMostDetections) list.erase(list.back());
    list.prepend(detection);
}

gwk_verdict ipwatch_in_fn(gwk_packet* packet, gwk_netdev* device) {
    constexpr uint32_t kLoopbackNetwork = 127;

    ByteReader in{{gwk_packet_data(packet), gwk_packet_length(packet)}};
    const auto arp = ArpPacket::read(in);
    if (!arp || arp->operation != ArpPacket::kRequest) return GWK_ACCEPT;
    if (arp->target_address >> 24 == kLoopbackNetwork || is_multicast(arp->target_address)) return GWK_ACCEPT;

    const kernel::PacketLock lock;
    ++_ipdup_hd.requests_seen;
    const bool probe = arp->sender_address == 0;
    const uint32_t address = probe ? arp->target_address : arp->sender_address;
    if (gwk_is_local_address(address)) record_detection(probe, address, arp->sender_mac, device);
    return GWK_ACCEPT;
}

void ipwatch_device_event(gwk_netdev* device, gwk_netdev_event event) {
    const kernel::PacketLock lock;
    WatchedDevice* entry = _dev_hd.find([device](const WatchedDevice& at) { return at.device == device; });
    if (event == GWK_NETDEV_DOWN || event == GWK_NETDEV_UNREGISTER) {
        _dev_hd.erase(entry);
        return;
    }
    if (event == GWK_NETDEV_UP && entry == nullptr) {
        entry = kernel::create<WatchedDevice>();
        if (entry != nullptr) _dev_hd.append(entry);
    }
    if (entry != nullptr) *entry = {entry->next, device, name_of(device), device_mac(device)};
}

int start_watching_arp() {
    if (const int error = gwk_register_netdev_notifier(ipwatch_device_event); error != 0) return error;
    const int error = gwk_register_hook(GWK_HOOK_ARP_INPUT, ipwatch_in_fn);
    if (error != 0) gwk_unregister_netdev_notifier();
    return error;
}

void stop_watching_arp() {
    gwk_unregister_hook(GWK_HOOK_ARP_INPUT);
    gwk_unregister_netdev_notifier();
}

int switch_to(bool on, bool arp) {
    int error = 0;
    if (arp && !_ipdup_hd.watches_arp) error = start_watching_arp();
    if (!arp && _ipdup_hd.watches_arp) stop_watching_arp();

    const kernel::PacketLock lock;
    _ipdup_hd.watches_arp = arp && error == 0;
    if (!_ipdup_hd.watches_arp) _dev_hd.clear();
    if (!on) {
        _ipdup_hd.detections.clear();
        _ipdup_hd.requests_seen = 0;
    }
    return error;
}

bool give_up_file() {
    const kernel::PacketLock lock;
    return std::exchange(_ipdup_hd.has_file, false);
}

void show_watch(gwk_report* report) {
    const kernel::PacketLock lock;
    gwk_report_printf(report, "IPWATCH rev.0\n\r");
    gwk_report_printf(report, " config:%s\n\r", _ipdup_hd.watches_arp ? " arp_req" : "");
    gwk_report_printf(report, " total arp_req=%u\n\r", _ipdup_hd.requests_seen);
    gwk_report_printf(report, " total count=%u\n\r", _ipdup_hd.detections.size());
    if (!_ipdup_hd.detections.empty()) gwk_report_printf(report, "IPWATCH DETECTED:\n\r");

    unsigned number = 0;
    for (const Detection& detection : _ipdup_hd.detections) {
        gwk_report_printf(report, " [%04u] ip=%s mac=%s\n\r", number++, _inet_htoa(detection.address).data(),
                          mac_text(detection.mac).data());
        gwk_report_printf(report, "        dev=%s pkt=%s\n\r", detection.device.data(),
                          detection.probe ? "rfc2131" : "arp_req");
        gwk_report_printf(report, "        time=%s\n\r", calendar_text(detection.calendar).data());
    }
}

int configure_watch(const char* characters, size_t length) {
    const std::string_view text{characters, length};
    if (text.find("op=config") == std::string_view::npos) return 0;
    return ipwatch_setup(text.find(" arp") == std::string_view::npos ? abi::kWatchOn : abi::kWatchOn | abi::kWatchArp);
}

constexpr gwk_proc_operations kFile{show_watch, configure_watch};

}  // namespace

bool ipwatch_create() {
    _ipdup_hd = {.has_file = true, .switching = gwk_semaphore_create()};
    if (_ipdup_hd.switching == nullptr) return false;
    gwk_semaphore_up(_ipdup_hd.switching);
    if (gwk_create_proc_file(kFileName, &kFile) == 0) return true;

    gwk_semaphore_destroy(_ipdup_hd.switching);
    return false;
}

// With the device and the file gone, nobody else can be switching.
void ipwatch_destroy() {
    if (give_up_file()) gwk_remove_proc_file(kFileName);
    switch_to(false, false);
    gwk_semaphore_destroy(_ipdup_hd.switching);
}

int ipwatch_setup(uint32_t mode) {
    const bool on = (mode & abi::kWatchOn) != 0;
    // Removing the file waits for its writers, who may be waiting for the semaphore: so that comes first.
    if (!on && give_up_file()) gwk_remove_proc_file(kFileName);

    if (!gwk_semaphore_down(_ipdup_hd.switching)) return kInterrupted;
    const int result = switch_to(on, on && (mode & abi::kWatchArp) != 0);
    gwk_semaphore_up(_ipdup_hd.switching);
    return result;
}

int take_detection(abi::ipwatch_detect& record) {
    Detection* const newest = _ipdup_hd.detections.front();
    if (newest == nullptr) return kNoDetection;

    record = {
        .kind = abi::kDetectedByArp,
        .device = newest->device,
        .seconds = newest->time.seconds,
        .microseconds = newest->time.microseconds,
        .address = newest->address,
        .hardware_length = GWK_MAC_LENGTH,
    };
    copy_bytes(record.hardware, newest->mac);
    _ipdup_hd.detections.erase(newest);
    return 0;
}

}  // namespace gw::relay
