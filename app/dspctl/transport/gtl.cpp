#include "app/dspctl/transport/gtl.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <shared_mutex>

#include "app/core/ut/sorted_array.h"
#include "app/dspctl/log.h"
#include "app/dspctl/transport/device_table.h"
#include "app/dspctl/transport/teth.h"

namespace gw::dspctl {
namespace {

struct GtlItf {
    InterfaceType type;
    int (*init)(GtlReadCallback callback, GtlItfOps& operations);
    GtlItfOps operations{};
};

struct GtlDevice {
    GtlDeviceInfo info;
    const GtlItfOps* operations = nullptr;
    bool open = false;
    TransportHandle handle;
};
using DeviceList = core::UT_SortedArray<std::shared_ptr<GtlDevice>>;

std::array astItfList{GtlItf{InterfaceType::kCsme, TETH_Init}};

// Writers share the lock, so they never wait for each other.
std::shared_mutex device_list_lock;

// Null until GTL_Init has succeeded. Never destroyed: other threads still write while the program exits.
auto& pstDeviceList = *new std::unique_ptr<DeviceList>;

GtlDeviceInfo describe(const CsmeUserData& entry) {
    const uint16_t channels = entry.channel_count.value_or(GetDefaultMaxChnls(entry.device_type));
    return {entry.interface_type,
            entry.needs_boot,
            {entry.device_mac, entry.host_mac, entry.acknowledge, channels, entry.interface_name},
            entry.device_type,
            channels};
}

// A device that no interface reaches is left out.
int add_device(DeviceList& list, const CsmeUserData& entry) {
    if (entry.interface_type > InterfaceType::kPci) return GTL_ERR_INVALID_ITF_TYPE;
    const bool csme = entry.interface_type == InterfaceType::kCsme;
    UT_VxLog(kTransportLog, kTrace, csme ? "Adding a CSME device %u\n" : "Adding a PCI device %u\n", entry.device);
    UT_VxLog(kTransportLog, kTrace, "GTL_Init: Adding Device(DevId %u,Itftype %d) to devlist\n", entry.device,
             raw(entry.interface_type));

    const auto* interface = std::find_if(astItfList.begin(), astItfList.end(),
                                         [&](const GtlItf& each) { return each.type == entry.interface_type; });
    if (interface == astItfList.end()) return 0;
    const GtlDevice device{describe(entry), &interface->operations};
    if (!UT_AddElement(list, entry.device, std::make_shared<GtlDevice>(device))) {
        UT_ErrorLog(kTransportLog, " GTL_Init : ERROR while adding device\n");
        return GTL_ERR_WRITE;
    }
    return 0;
}

// `unknown` is the text for an id that the list lacks, with the id in it; without it the text names the operation.
template <typename Lock, typename Action>
int with_device(const char* operation, uint32_t id, Action action, const char* unknown = nullptr) {
    const TransportTrace trace{operation};
    const Lock lock{device_list_lock};
    if (!pstDeviceList) {
        UT_ErrorLog(kTransportLog, "%s : GTL not initialized\n", operation);
        return GTL_ERR_NOT_INITIALIZED;
    }
    const auto device = UT_SearchElement(id, *pstDeviceList);
    if (!device) {
        if (unknown != nullptr) {
            UT_ErrorLog(kTransportLog, unknown, id);
        } else {
            UT_ErrorLog(kTransportLog, "%s: Device %u does not exist\n", operation, id);
        }
        return GTL_ERR_NO_DEVICE;
    }
    return action(**device);
}

using Reading = std::shared_lock<std::shared_mutex>;
using Changing = std::unique_lock<std::shared_mutex>;

int refuse(int status, const char* text, uint32_t device) {
    UT_ErrorLog(kTransportLog, text, device);
    return status;
}

}  // namespace

int GTL_Init(GtlReadCallback callback) {
    const TransportTrace trace{"GTL_Init"};
    UT_VxLog(kTransportLog, kTrace, "GTL_Init: Number of Interfaces = %zu\n", astItfList.size());
    const Changing lock{device_list_lock};
    if (pstDeviceList) {
        UT_ErrorLog(kTransportLog, "GTL already initialized\n");
        return GTL_ERR_ALREADY_INITIALIZED;
    }
    if (callback == nullptr) {
        UT_ErrorLog(kTransportLog, " GTL Call back is NULL\n");
        return GTL_ERR_NULL_POINTER;
    }

    const std::vector<CsmeUserData> entries = USR_QueryDeviceEnumerate();
    auto list = std::make_unique<DeviceList>(entries.size());
    for (const CsmeUserData& entry : entries) {
        if (const int status = add_device(*list, entry); status != 0) return status;
    }
    for (GtlItf& interface : astItfList) {
        if (const int status = interface.init(callback, interface.operations); status != 0) {
            UT_ErrorLog(kTransportLog, "Failed to initialize GTL Adapter\n");
            return status;
        }
    }
    pstDeviceList = std::move(list);
    return 0;
}

int GTL_Shutdown() {
    const TransportTrace trace{"GTL_Shutdown"};
    Changing lock{device_list_lock};
    if (!pstDeviceList) {
        UT_ErrorLog(kTransportLog, "GTL_Shutdown : GTL not initialized\n");
        return GTL_ERR_NOT_INITIALIZED;
    }
    pstDeviceList.reset();

    // An interface waits for its receive thread, which may be about to write.
    lock.unlock();
    for (const GtlItf& interface : astItfList) interface.operations.shutdown();
    return 0;
}

int GTL_Open(uint32_t id) {
    return with_device<Changing>("GTL_Open", id, [id](GtlDevice& device) {
        if (device.open) return refuse(GTL_ERR_ALREADY_OPEN, "GTL_Open: Device %d is already open\n", id);
        if (device.operations->open(id, device.info.interface_data, device.handle) != 0) {
            return refuse(GTL_ERR_WRITE, "GTL_Open: Error opening Device %d\n", id);
        }
        device.open = true;
        UT_VxLog(kTransportLog, kTrace, "GTL_Open: Opened Device %u successfully\n", id);
        return 0;
    });
}

int GTL_Close(uint32_t id) {
    return with_device<Changing>("GTL_Close", id, [id](GtlDevice& device) {
        if (!device.open) return refuse(GTL_ERR_NOT_OPEN, "GTL_Close: Device %d is already closed\n", id);
        if (device.operations->close(device.handle) != 0) {
            return refuse(GTL_ERR_WRITE, "GTL_Close: Error closing Device %d\n", id);
        }
        device.open = false;
        UT_VxLog(kTransportLog, kTrace, "GTL_Close: Closed Device %u successfully\n", id);
        return 0;
    });
}

int GTL_Reset(uint32_t id) {
    return with_device<Reading>("GTL_Reset", id, [id](const GtlDevice& device) {
        if (device.operations->reset(device.handle) == 0) return 0;
        return refuse(GTL_ERR_WRITE, "GTL_Reset: Error resetting Device %d\n", id);
    });
}

int GTL_QueryInterface(uint32_t id, GtlDeviceInfo& info) {
    return with_device<Reading>(
        "GTL_QueryInterface", id,
        [&](const GtlDevice& device) {
            info = device.info;
            UT_VxLog(kTransportLog, kTrace, "GTL_QueryInterface : EXIT DevId %u,ItfType %d\n", id,
                     raw(info.interface_type));
            return 0;
        },
        "GTL_QueryInterface : Device %u does not exist\n");
}

int GTL_Write(uint32_t id, const GtlMsg& message) {
    return with_device<Reading>("GTL_Write", id, [&](const GtlDevice& device) {
        if (!device.open) return refuse(GTL_ERR_NOT_OPEN, "GTL_Write: Device %d is not open\n", id);
        if (device.operations->write(device.handle, message) == 0) return 0;
        return refuse(GTL_ERR_WRITE, "GTL_Write: Error writing to device %d\n", id);
    });
}

}  // namespace gw::dspctl
