// The life cycle of the library and of its devices.
#include <cstdio>

#include "app/dspctl/api/call.h"
#include "app/dspctl/api/receive.h"

namespace gw::dspctl {
namespace {

constexpr char gstrCurrentVer[] = "DCTL Library Release 2.3.2, API Version 3.1";

bool require_initialized(const char* operation) {
    if (!bDctlInitialized_g) std::printf("%s: DCTL library not initialized.\n", operation);
    return bDctlInitialized_g;
}

void print_banner() {
    const std::string stars(61, '*');
    std::printf("\n%s\n%s\n%s\n", stars.c_str(), gstrCurrentVer, stars.c_str());
}

std::unique_ptr<SDevice> make_device(uint32_t id, const GtlDeviceInfo& info, DctlEventCallback callback) {
    auto device = std::make_unique<SDevice>();
    device->id = id;
    device->info = info;
    device->config = DMGR_GetDCTLDeviceConfig(info.device_type);
    device->state = info.needs_boot ? DeviceState::kNotBooted : DeviceState::kUp;
    device->channels.resize(info.channel_count);
    device->supervisor.connection = id;
    device->supervisor.device = device.get();
    device->supervisor.callback = callback;
    return device;
}

// The device is open in the transport.
void register_device(ApiCall& call, uint32_t id, DctlEventCallback callback) {
    GtlDeviceInfo info;
    const int queried = GTL_QueryInterface(id, info);
    call.require(queried == 0, queried, "DCTL_OpenDevice: GTL_QueryInterface Failed %d\n", queried);
    call.require(DMGR_GetDCTLDeviceConfig(info.device_type) != nullptr, DCTL_ERR_INVALID_DEVICE_ID,
                 "Invalid device id\n");
    if (!call.ok()) return;

    UT_VxLog(kCoreLog, kTrace, "DCTL_OpenDevice: DevId = %u, ItfType = %d\n", id, raw(info.interface_type));
    const int added = DMGR_AddDevice(make_device(id, info, callback));
    call.require(added == 0, added, "DMGR failed to add device\n");
}

void close_in_transport(uint32_t id) {
    UT_VxLog(kApiLog, kTrace, "Removing Device from GTL\n");
    if (const int status = GTL_Close(id); status != 0) UT_ErrorLog(kApiLog, "GTL_Close Failed %d\n", status);
}

int APPITF_CloseDevice(SDevice& device, uint32_t mode) {
    device.state = DeviceState::kClosing;
    if (mode != 0) {
        UT_ErrorLog(kApiLog, "APPITF_CloseDevice: Unsupported mode\n");
        return DCTL_ERR_UNSUPPORTED;
    }
    close_in_transport(device.id);
    close_channels(device);
    DMGR_RemoveDevice(device.id);
    return 0;
}

}  // namespace

int DCTL_Init() {
    if (bDctlInitialized_g) {
        std::puts("DCTL_Init: DCTL library already initialized.");
        return DCTL_ERR_ALREADY_INITIALIZED;
    }
    DCTL_InitStatisticsCounters();
    if (!core::UT_Init()) {
        std::puts("UT_Init Module Failed to initialize");
        return DCTL_ERR_NO_MEMORY;
    }
    if (const int status = GTL_Init(VCORE_GTLReadCallback); status != 0) {
        UT_ErrorLog(kApiLog, "Failed to initialize GTL Layer\n");
        core::UT_Close();
        return status;
    }
    print_banner();
    bDctlInitialized_g = true;
    UT_VxLog(kApiLog, kTrace, "DCTL Initilized sucessfully\n");
    return 0;
}

int DCTL_Close() {
    if (!require_initialized("DCTL_Close")) return DCTL_ERR_NOT_INITIALIZED;
    UT_VxLog(kApiLog, kTrace, "Entered DCTL_Close\n");
    {
        const EngineLock lock;
        bDctlInitialized_g = false;
        UT_VxLog(kApiLog, kTrace, "Closing DMGR...\n");
        while (!DMGR_GetDevices().empty()) APPITF_CloseDevice(*DMGR_GetDevices().front(), 0);
        UT_VxLog(kApiLog, kTrace, "Closing VCORE...\n");
        VCORE_Close();
    }

    // Both wait for a thread that may need the lock.
    UT_VxLog(kApiLog, kTrace, "Closing GTL...\n");
    const int status = GTL_Shutdown();
    if (status != 0) UT_ErrorLog(kApiLog, "Failed to shutdown GTL Layer\n");
    UT_VxLog(kApiLog, kTrace, "Closing UT...\n");
    core::UT_Close();
    return status;
}

const char* DCTL_GetVersion() { return gstrCurrentVer; }

int DCTL_SetDebugLevel(uint8_t preset, uint8_t application_level) {
    if (!require_initialized("DCTL_SetDebugLevel")) return DCTL_ERR_NOT_INITIALIZED;
    core::UT_SetDebugLevel(preset, application_level);
    return 0;
}

int DCTL_OpenDevice(uint32_t device, DctlEventCallback callback) {
    ApiCall call{"DCTL_OpenDevice"};
    call.without_exit_line();
    call.require(DMGR_GetDevice(device) == nullptr, DCTL_ERR_DEVICE_ALREADY_OPEN, "Device is already Open\n");
    if (!call.ok()) return call.status();

    const int opened = GTL_Open(device);
    call.require(opened == 0, opened == GTL_ERR_ALREADY_OPEN ? DCTL_ERR_DEVICE_ALREADY_OPEN : opened,
                 "GTL Open device Failed\n");
    if (!call.ok()) return call.status();

    register_device(call, device, callback);
    if (!call.ok()) {
        close_in_transport(device);
        return call.status();
    }
    UT_VxLog(kCoreLog, kTrace, "Exiting DCTL_OpenDevice: Status %d\n", call.status());
    return call.status();
}

int DCTL_CloseDevice(uint32_t device, uint32_t mode) {
    ApiCall call{"DCTL_CloseDevice"};
    call.find_device(device);
    return call.ok() ? APPITF_CloseDevice(call.device(), mode) : call.status();
}

}  // namespace gw::dspctl
