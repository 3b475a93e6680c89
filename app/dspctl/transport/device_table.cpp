#include "app/dspctl/transport/device_table.h"

#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/core/text.h"
#include "app/dspctl/log.h"
#include "platform/descriptor.h"

namespace gw::dspctl {
namespace {

// A further DSP on the LAN, which the library would have to boot.
constexpr CsmeUserData lan_device(uint8_t id) {
    return {.device = id,
            .needs_boot = true,
            .device_mac = {0x00, 0x11, 0x22, 0x33, 0x44, static_cast<uint8_t>(0x55 + id)},
            .interface_name = "eth0"};
}

constexpr std::array astCSMEUserData{
    CsmeUserData{.device = 0, .device_mac = {0x00, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E}, .interface_name = "eth1"},
    lan_device(1),
    lan_device(2),
    lan_device(3),
    lan_device(4),
    lan_device(5),
    lan_device(6),
    lan_device(7),
    lan_device(8),
    lan_device(9),
};

std::optional<MacAddress> GetHostMac(const char* interface_name) {
    const platform::Descriptor socket{::socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, 0)};
    if (!socket) {
        const int error = errno;
        UT_ErrorLog(kTransportLog, "GetHostMac: Socket:%s errno = %d", std::strerror(error), error);
        return std::nullopt;
    }
    ifreq request{};
    core::copy_text(request.ifr_name, interface_name);
    if (ioctl(socket.get(), SIOCGIFHWADDR, &request) != 0) {
        UT_ErrorLog(kTransportLog, "GetHostMac: IOCTL:%s", std::strerror(errno));
        return std::nullopt;
    }
    MacAddress mac;
    std::memcpy(mac.data(), request.ifr_hwaddr.sa_data, mac.size());
    return mac;
}

}  // namespace

std::vector<CsmeUserData> USR_QueryDeviceEnumerate() {
    std::vector<CsmeUserData> devices(astCSMEUserData.begin(), astCSMEUserData.end());
    for (CsmeUserData& entry : devices) {
        if (const auto mac = GetHostMac(entry.interface_name)) {
            entry.host_mac = *mac;
        } else {
            UT_VxLog(core::LogModule::kApp, kWarning, "GetHostMac returned FAILURE so using default HostMAC\n");
        }
        const MacAddress& mac = entry.host_mac;
        std::printf("Devid = %u Host Mac = %x %x %x %x %x %x ", entry.device, mac[0], mac[1], mac[2], mac[3], mac[4],
                    mac[5]);
    }
    return devices;
}

uint16_t GetDefaultMaxChnls(uint8_t device_type) {
    constexpr std::array<uint16_t, 3> kByType{400, 400, 256};
    return device_type < kByType.size() ? kByType[device_type] : 0;
}

}  // namespace gw::dspctl
