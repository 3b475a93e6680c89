#include "app/dspctl/api/boot_loader.h"
#include "app/dspctl/api/call.h"
#include "app/dspctl/boot.h"

namespace gw::dspctl {
namespace {

constexpr size_t kReadPiece = 1400;

// The device's record starts afresh, as if it had been closed and opened again.
void take_down(ApiCall& call) {
    SDevice& device = call.device();
    close_channels(device);
    for (uint16_t index = 0; index < kMaxConferences; ++index) DMGR_RemoveConf(device, index);
    device.settings = {};
    device.state = DeviceState::kNotBooted;
    call.require(GTL_Close(device.id) == 0 && GTL_Open(device.id) == 0 && GTL_Reset(device.id) == 0,
                 DCTL_ERR_ALREADY_INITIALIZED, "DCTL_GetCoreDump: Unable to reset device\n");
}

// Each word holds two bytes of memory, the first in its high half.
Step read_memory(uint32_t address, MutableBytes rest, uint32_t& count) {
    if (rest.empty()) return finish();
    const size_t size = rest.size() == 1 ? 1 : std::min(rest.size() / 2 * 2, kReadPiece);
    const auto piece_size = static_cast<uint32_t>(size);

    return ask_boot_loader(VCORE_BRMFifoRead(address, piece_size), [=, &count](VcoreRequest& answered) {
        const Bytes words = boot_answer_data(answered);
        if (words.size() < size + size % 2) return finish(DCTL_ERR_UNEXPECTED_RESPONSE);
        for (size_t at = 0; at < size; ++at) rest[at] = words[at ^ 1];
        count += piece_size;
        return read_memory(address + piece_size, rest.subspan(size), count);
    });
}

Step enter_boot_loader(VcoreRequest& request, const Handler& then) {
    if (request.device().state == DeviceState::kReadyForDump) return then(request);
    request.device().state = DeviceState::kNotBooted;
    return VCORE_AssignBootMAC(request, [then](VcoreRequest&) {
        return set_up_clock_and_memory([then](VcoreRequest& ready) {
            ready.device().state = DeviceState::kReadyForDump;
            return then(ready);
        });
    });
}

}  // namespace

int DCTL_GetCoreDump(uint32_t device, uint8_t region, MutableBytes buffer, uint32_t& count, uint32_t offset,
                     bool& region_ended) {
    ApiCall call{"DCTL_GetCoreDump"};
    call.require(!buffer.empty(), DCTL_ERR_NULL_POINTER, "NULL pointer passed\n");
    call.find_device(device);
    if (!call.ok()) return call.status();

    const DeviceState state = call.device().state;
    const std::span<const MemoryRegion> regions = call.device().config->memory;
    call.require(state != DeviceState::kBooting && state != DeviceState::kClosing, DCTL_ERR_DUMP_DEVICE_STATE,
                 "DCTL_GetCoreDump: Invalid device state\n");
    call.require(region < regions.size(), DCTL_ERR_DUMP_MEMORY_INDEX,
                 "DCTL_GetCoreDump: Memory index(%d) out of range(0-%zu)\n", region, regions.size() - 1);
    call.require(call.ok() && offset < regions[region].size, DCTL_ERR_DUMP_OFFSET,
                 "DCTL_GetCoreDump: Invalid offset in memory\noffset = 0x%x, memory indx = %d\n", offset, region);
    if (!call.ok()) return call.status();
    if (state == DeviceState::kUp) take_down(call);

    const uint32_t left = regions[region].size - offset;
    const MutableBytes wanted = buffer.first(std::min<size_t>(buffer.size(), left));
    const Handler read = [&](VcoreRequest&) { return read_memory(regions[region].base + offset, wanted, count); };
    const int status = call.run([read](VcoreRequest& running) { return enter_boot_loader(running, read); });
    region_ended = status == 0 && wanted.size() == left;
    return status;
}

}  // namespace gw::dspctl
