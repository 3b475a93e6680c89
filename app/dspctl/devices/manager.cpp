#include "app/dspctl/devices/manager.h"

#include "app/core/ut/avl_tree.h"
#include "app/core/ut/sorted_array.h"
#include "app/dspctl/log.h"

namespace gw::dspctl {
namespace {

// Never destroyed: the receive and timer threads still run while the program exits.
auto& pastDevices_g = *new std::vector<std::unique_ptr<SDevice>>;
auto& pstDeviceArr_g = *new core::UT_SortedArray<SDevice*>{stDCTLConfig_g.max_devices};
auto& pstConnTree_g = *new core::UT_AVLTree<VcoreChannel*>;
auto& pstConfTree_g = *new core::UT_AVLTree<SConference*>;

bool slot_is_free(const SDevice& device, uint16_t channel, const char* out_of_range) {
    if (channel >= device.channels.size()) {
        UT_ErrorLog(kCoreLog, "%s", out_of_range);
        return false;
    }
    if (device.channels[channel] != nullptr) {
        UT_ErrorLog(kCoreLog, "Channel %u already exists on dev. %u\n", channel, device.id);
        return false;
    }
    return true;
}

}  // namespace

int DMGR_AddDevice(std::unique_ptr<SDevice> device) {
    if (DMGR_GetDevice(device->id) != nullptr) return DCTL_ERR_DEVICE_EXISTS;
    if (!UT_AddElement(pstDeviceArr_g, device->id, device.get())) return DCTL_ERR_NO_MEMORY;
    pastDevices_g.push_back(std::move(device));
    return 0;
}

void DMGR_RemoveDevice(uint32_t id) {
    SDevice* device = DMGR_GetDevice(id);
    if (device == nullptr) {
        UT_ErrorLog(kCoreLog, "DMGR_RemoveDevice: Dev does not exist\n");
        return;
    }
    for (uint16_t index = 0; index < kMaxConferences; ++index) DMGR_RemoveConf(*device, index);
    UT_RemElement(pstDeviceArr_g, id);
    std::erase_if(pastDevices_g, [&](const auto& each) { return each.get() == device; });
}

SDevice* DMGR_GetDevice(uint32_t id) { return UT_SearchElement(id, pstDeviceArr_g).value_or(nullptr); }

std::span<const std::unique_ptr<SDevice>> DMGR_GetDevices() { return pastDevices_g; }

VcoreChannel* DMGR_GetChannel(uint32_t device_id, uint16_t channel) {
    SDevice* device = DMGR_GetDevice(device_id);
    if (device == nullptr) return nullptr;
    if (channel == kSupervisorChannel) return &device->supervisor;
    return channel < device->channels.size() ? device->channels[channel] : nullptr;
}

VcoreChannel* DMGR_GetConnection(uint32_t connection) {
    return UT_SearchInAVLTree(pstConnTree_g, connection).value_or(nullptr);
}

VcoreChannel* DMGR_AddChnl(SDevice& device, uint16_t channel, uint32_t connection) {
    if (!slot_is_free(device, channel, "DMGR_AddChnl: Could not add, Invalid channel id\n")) return nullptr;

    auto record = std::make_unique<VcoreChannel>();
    record->connection = connection;
    record->device = &device;
    record->id = channel;
    if (!UT_AddToAVLTree(pstConnTree_g, connection, record.get())) {
        UT_ErrorLog(kCoreLog, "Could not add channel, Invalid ConnId");
        return nullptr;
    }
    device.channels[channel] = device.connections.emplace_back(std::move(record)).get();
    return device.channels[channel];
}

void DMGR_RemoveChnl(VcoreChannel& channel) {
    DMGR_ReleaseChnl(channel);
    UT_RemFromAVLTree(pstConnTree_g, channel.connection);
    if (channel.conference != nullptr) std::erase(channel.conference->participants, channel.connection);
    std::erase_if(channel.device->connections, [&](const auto& each) { return each.get() == &channel; });
}

void DMGR_ReleaseChnl(VcoreChannel& channel) {
    if (std::exchange(channel.on_dsp, false)) channel.device->channels[channel.id] = nullptr;
}

bool DMGR_MoveChnl(VcoreChannel& channel, uint16_t to) {
    if (!slot_is_free(*channel.device, to, "DMGR_MoveChnl: Could not move, Invalid channel id\n")) return false;
    channel.device->channels[to] = &channel;
    channel.id = to;
    channel.on_dsp = true;
    return true;
}

SConference* DMGR_GetConfById(uint32_t conference) {
    return UT_SearchInAVLTree(pstConfTree_g, conference).value_or(nullptr);
}

SConference* DMGR_GetConfByNo(uint32_t device_id, uint16_t index) {
    const SDevice* device = DMGR_GetDevice(device_id);
    return device != nullptr && index < kMaxConferences ? device->conferences[index].get() : nullptr;
}

SConference* DMGR_AddConf(SDevice& device, uint16_t index, uint32_t conference) {
    if (index >= kMaxConferences) {
        UT_ErrorLog(kCoreLog, "DMGR_AddConf: Could not add, Invalid conference id\n");
        return nullptr;
    }
    if (device.conferences[index]) {
        UT_ErrorLog(kCoreLog, "Conference %u already exists on dev. %u\n", index, device.id);
        return nullptr;
    }
    auto record = std::make_unique<SConference>(SConference{conference, index, &device});
    if (!UT_AddToAVLTree(pstConfTree_g, conference, record.get())) {
        UT_ErrorLog(kCoreLog, "Could not add conference, Invalid ConfId");
        return nullptr;
    }
    device.conferences[index] = std::move(record);
    return device.conferences[index].get();
}

void DMGR_RemoveConf(SDevice& device, uint16_t index) {
    if (index >= kMaxConferences || !device.conferences[index]) return;
    UT_RemFromAVLTree(pstConfTree_g, device.conferences[index]->id);
    device.conferences[index].reset();
}

}  // namespace gw::dspctl
