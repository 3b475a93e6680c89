// Where a device and its connections are: on the TDM bus, on the Ethernet and in IP.
#include <algorithm>

#include "app/core/addressing.h"
#include "app/dspctl/api/call.h"
#include "app/dspctl/api/voice_state.h"
#include "app/dspctl/mspcmds/device.h"

namespace gw::dspctl {
namespace {

Step VCORE_SetTDMParams(const TdmParams& params) {
    const auto describe_bus = [bus = params.bus](VcoreRequest&) { return send(VCORE_SetupTdmParam(bus)); };
    return send(VCORE_SelectTdm(params),
                [=](VcoreRequest&) { return send(VCORE_TdmEnableBus(params.bus_count), describe_bus); });
}

Step VCORE_SetEthMac(VcoreRequest& request, const MacAddress& source, const MacAddress& destination) {
    const MspCommand header = VCORE_SendEthMacAddr(request.level, source, destination);
    if (request.level == CommandLevel::kDevice) {
        return send(header, [](VcoreRequest& answered) {
            answered.device().settings.ethernet_header_set = true;
            return finish();
        });
    }
    if (request.channel().voip() == nullptr) return finish(DCTL_ERR_UNSUPPORTED);
    return with_voice_stopped(request, [header](MediaParams&) { return header; });
}

// ---- A device's addresses

AddressMode mode_of(const DeviceAddresses& record) {
    return record.several ? AddressMode::kSeveral : AddressMode::kOne;
}

bool valid_addresses(const DeviceAddresses& record) {
    if (record.count > record.addresses.size()) return false;
    const size_t used = record.several ? record.count : std::min<size_t>(record.count, 1);
    return std::count(record.addresses.begin(), record.addresses.begin() + used, 0) == 0;
}

// A DSP that the library has booted has no host to answer ARP and ICMP for it.
Step store_addresses(VcoreRequest& request, const DeviceAddresses& record) {
    SDevice& device = request.device();
    device.settings.address = record.addresses[0];
    device.settings.address_mode = mode_of(record);
    if (!device.info.needs_boot) return finish();
    return send(VCORE_EnableARP(), [](VcoreRequest&) { return send(VCORE_EnableICMP()); });
}

Step send_addresses(const DeviceAddresses& record) {
    const BuiltCommand command = record.several ? VCORE_SetIpAddrList(std::span{record.addresses}.first(record.count))
                                                : VCORE_SetIpAddr(record.addresses[0]);
    return send(command, [record](VcoreRequest& answered) { return store_addresses(answered, record); });
}

Step VCORE_SetDeviceIPAddr(VcoreRequest& request, const DeviceAddresses& record) {
    if (!request.device().settings.ethernet_header_set) {
        return refuse(DCTL_ERR_INVALID_OPERATION, "VCORE_SetDeviceIPAddr: Ethernet header not set on Device\n");
    }
    if (request.device().settings.ip_service != IpService::kNone) return send_addresses(record);
    return send(VCORE_IpServiceConfig(record.ip_service[0], record.ip_service[1]), [record](VcoreRequest& answered) {
        answered.device().settings.ip_service = IpService::kConfigured;
        return send_addresses(record);
    });
}

// ---- A connection's IP header

// Only voice is marked with the board's DSCP.
Step send_ip_header(VcoreChannel& channel, const ConnIpParams& addresses) {
    IpHeaderTemplate& header = channel.media()->ip_header;
    if (channel.voip() != nullptr) header.type_of_service = static_cast<uint8_t>(core::g_ucDSCP << 2);
    return send(VCORE_SetIpHdrChnl(CommandLevel::kConnection, header, addresses), [](VcoreRequest& answered) {
        answered.channel().ip_header_set = true;
        return finish();
    });
}

Step VCORE_SetConnIPParams(VcoreRequest& request, const ConnIpParams& params) {
    if (request.device().settings.ip_service != IpService::kConfigured) {
        return refuse(DCTL_ERR_INVALID_OPERATION,
                      "VCORE_SetConnIPParams:Send IP_SERVICE_CONFIG or call DCTL_SetDeviceIpAddr first");
    }
    if (request.channel().media() == nullptr) return finish(DCTL_ERR_INVALID_PARAM);
    return send_ip_header(request.channel(), params);
}

template <typename Store>
Step VCORE_SetSrcDestConIpUdp(VcoreRequest& request, Store store) {
    VcoreChannel& channel = request.channel();
    const SDevice& device = request.device();
    if (channel.media() == nullptr) return finish(DCTL_ERR_UNSUPPORTED);
    if (device.settings.ip_service != IpService::kConfigured) {
        return refuse(DCTL_ERR_INVALID_OPERATION,
                      "VCORE_SetSrcDestConIpUdp:Send IP_SERVICE_CONFIG or call DCTL_SetDeviceIpAddr first\n");
    }

    ConnIpParams& addresses = channel.addresses;
    store(addresses);
    addresses.source_address = device.settings.address;
    if (device.settings.address == 0) {
        return refuse(DCTL_ERR_DEVICE_IP_NOT_SET, "VCORE_SetSrcDestConIpUdp:Call DCTL_SetDeviceIPAddr first\n");
    }
    if (addresses.destination_address == 0 || addresses.destination_port == 0) {
        return refuse(DCTL_ERR_DEST_IP_UDP_MISSING, "VCORE_SetSrcDestConIpUdp:Incomplete info - Dest IP/UDP missing\n");
    }
    if (addresses.source_port == 0) {
        return refuse(DCTL_ERR_SRC_UDP_MISSING, "VCORE_SetSrcDestConIpUdp:Incomplete info - Src UDP missing\n");
    }
    return send_ip_header(channel, addresses);
}

}  // namespace

int DCTL_SetTDMParams(uint32_t device, const TdmParams& params, DctlRequest request) {
    ApiCall call{"DCTL_SetTDMParams", request};
    call.find_device(device);
    call.require_up("DCTL_SetTDMParams: Device is not up.\n", DCTL_ERR_DEVICE_STATE);
    return call.run([params](VcoreRequest&) { return VCORE_SetTDMParams(params); });
}

int DCTL_SetEthMac(uint32_t id, CommandLevel level, const MacAddress& source, const MacAddress& destination,
                   DctlRequest request) {
    ApiCall call{"DCTL_SetEthMac", request};
    call.require(level <= CommandLevel::kDevice, DCTL_ERR_INVALID_PARAM, "DCTL_SetEthMac: Invalid Cmd Level %u\n",
                 raw(level));
    if (level == CommandLevel::kConnection) call.find_connection(id, "Invalid Conn id %u\n");
    if (level == CommandLevel::kDevice) call.find_device(id);
    call.require_up("DCTL_SetEthMac: Device is not up\n");
    return call.run([=](VcoreRequest& running) { return VCORE_SetEthMac(running, source, destination); });
}

int DCTL_SetDeviceIPAddr(uint32_t device, const DeviceAddresses& addresses, DctlRequest request) {
    ApiCall call{"DCTL_SetDeviceIPAddr", request};
    call.find_device(device);
    call.require_up("DCTL_SetDeviceIPAddr: Device is not up\n");
    if (!call.ok()) return call.status();

    const AddressMode mode = call.device().settings.address_mode;
    call.require(mode == AddressMode::kNone || mode == mode_of(addresses), DCTL_ERR_INVALID_PARAM,
                 "DCTL_SetDeviceIPAddr:Invalid switching bw Single/Multiple mode\n");
    call.require(valid_addresses(addresses), DCTL_ERR_INVALID_PARAM, "DCTL_SetDeviceIPAddr: Invalid address list\n");
    return call.run([addresses](VcoreRequest& running) { return VCORE_SetDeviceIPAddr(running, addresses); });
}

int DCTL_SetConnIpParams(uint32_t connection, const ConnIpParams& params, DctlRequest request) {
    ApiCall call{"DCTL_SetConnIpParams", request};
    call.find_connection(connection, "DCTL_SetConnIpParams:Invalid connection id:%d\n");
    call.require_up("DCTL_SetConnIpParams: Device not up\n");
    return call.run([params](VcoreRequest& running) { return VCORE_SetConnIPParams(running, params); });
}

int DCTL_SetConnDestIpUdp(uint32_t connection, uint32_t address, uint16_t port, DctlRequest request) {
    ApiCall call{"DCTL_SetConnDestIpUdp", request};
    call.find_connection(connection, "DCTL_SetConnDestIpUdp:Invalid connection id:%d\n");
    call.require_up("DCTL_SetConnDestIpUdp: Device not up\n");
    return call.run([=](VcoreRequest& running) {
        return VCORE_SetSrcDestConIpUdp(running, [=](ConnIpParams& stored) {
            stored.destination_address = address;
            stored.destination_port = port;
        });
    });
}

int DCTL_SetConnSrcUdp(uint32_t connection, uint16_t port, DctlRequest request) {
    ApiCall call{"DCTL_SetConnSrcUdp", request};
    call.find_connection(connection, "DCTL_SetConnSrcUdp:Invalid connection id\n");
    call.require_up("DCTL_SetSrcUdp: Device not up\n");
    return call.run([=](VcoreRequest& running) {
        return VCORE_SetSrcDestConIpUdp(running, [=](ConnIpParams& stored) { stored.source_port = port; });
    });
}

}  // namespace gw::dspctl
