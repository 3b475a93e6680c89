#include "app/dspctl/boot.h"

#include <numeric>

#include "app/dspctl/api/boot_loader.h"
#include "app/dspctl/api/call.h"

namespace gw::dspctl {
namespace {

// With its header, a piece stays within the 1360 bytes of a message.
constexpr size_t kDownloadPiece = 1344;

struct Section {
    uint32_t address = 0;
    std::vector<uint8_t> bytes;
};

struct BootImage {
    std::array<Section, 2> sections;  // code and data
    uint32_t zero_address = 0;
    uint32_t zero_size = 0;
    uint32_t entry = 0;
};
using SharedImage = std::shared_ptr<const BootImage>;

// Null when a section lies outside the image.
SharedImage parse_image(Bytes bytes) {
    auto image = std::make_shared<BootImage>();
    ByteReader header{bytes};
    for (Section& section : image->sections) {
        ByteReader in{bytes};
        in.skip(header.le32());
        const Bytes contents = in.bytes(header.le32());
        if (!in.ok()) return nullptr;
        section = {header.le32(), {contents.begin(), contents.end()}};
    }
    image->zero_address = header.le32();
    image->zero_size = header.le32();
    image->entry = header.le32();
    return header.ok() ? image : nullptr;
}

Step await_supervisor(VcoreRequest&) {
    return listen({Function::kSupervisorReady}, stDCTLConfig_g.response_timeout_seconds, [](VcoreRequest& told) {
        const int error = told.status != 0 ? told.status : first_command(told.answer)->parameter(0).value_or(0xFFFF);
        if (error == 0) return finish();
        UT_ErrorLog(kCoreLog, "Supervisor Ready returned an error %d\n", error);
        return finish(DCTL_ERR_SUPERVISOR_READY);
    });
}

Step verify(const Section& section, const Handler& then) {
    const uint32_t expected = std::accumulate(section.bytes.begin(), section.bytes.end(), uint32_t{0});
    const auto size = static_cast<uint32_t>(section.bytes.size());
    return ask_boot_loader(VCORE_RunCheckSum(section.address, size), [expected, then](VcoreRequest& answered) {
        ByteReader sum{boot_answer_data(answered)};
        if (sum.le16() == high_word(expected) && sum.le16() == low_word(expected) && sum.ok()) return then(answered);
        UT_ErrorLog(kCoreLog, "VCORE_BootDevice: FRM Checksum Failed Status -> %d\n", DCTL_ERR_CHECKSUM);
        return finish(DCTL_ERR_CHECKSUM);
    });
}

// Goes on from a place in a section to the end of the boot.
Step download(const SharedImage& image, size_t number, size_t offset) {
    if (number == image->sections.size()) return ask_boot_loader(VCORE_RunMsp(image->entry), await_supervisor);

    const Section& section = image->sections[number];
    const Bytes rest = Bytes{section.bytes}.subspan(offset);
    if (rest.empty()) return verify(section, [=](VcoreRequest&) { return download(image, number + 1, 0); });

    const Bytes piece = rest.first(std::min(rest.size(), kDownloadPiece));
    return ask_boot_loader(VCORE_CsmDownload(section.address + static_cast<uint32_t>(offset), piece),
                           [=, next = offset + piece.size()](VcoreRequest&) { return download(image, number, next); });
}

Step VCORE_BootDevice(VcoreRequest& request, const SharedImage& image) {
    request.device().state = DeviceState::kBooting;
    leads_to_state(request, DeviceState::kUp);
    if (!image) return finish(DCTL_ERR_INVALID_IMAGE);

    return set_up_clock_and_memory([image](VcoreRequest&) {
        return ask_boot_loader(VCORE_SendBRMZeroFill(image->zero_address, image->zero_size),
                               [image](VcoreRequest&) { return download(image, 0, 0); });
    });
}

}  // namespace

int DCTL_AssignBootMAC(uint32_t device, DctlRequest request) {
    ApiCall call{"DCTL_AssignBootMAC", request};
    call.find_device(device);
    if (!call.ok()) return call.status();

    const DeviceState state = call.device().state;
    call.require(call.device().info.interface_type == InterfaceType::kCsme, DCTL_ERR_NOT_CSME,
                 "DCTL_AssignMAC: Interface in not CSME\n");
    call.require(state != DeviceState::kClosing, DCTL_ERR_DEVICE_NOT_UP, "DCTL_AssignMAC: Device is not up\n");
    call.require(state != DeviceState::kMacAssigned, DCTL_ERR_MASS_ASSIGN_STATE,
                 "DCTL_AssignMAC: MAAS already done \n");
    call.require(state != DeviceState::kUp && state != DeviceState::kBooting, DCTL_ERR_DEVICE_STATE,
                 "DCTL_AssignMAC: Device already booted\n");
    return call.run([](VcoreRequest& running) {
        leads_to_state(running, DeviceState::kMacAssigned);
        return VCORE_AssignBootMAC(running, [](VcoreRequest&) { return finish(); });
    });
}

int DCTL_BootDevice(uint32_t device, Bytes image, DctlRequest request) {
    const SharedImage parsed = parse_image(image);
    ApiCall call{"DCTL_BootDevice", request};
    call.require(!image.empty(), DCTL_ERR_NULL_POINTER, "MSP image buffer is NULL\n");
    call.find_device(device);
    if (!call.ok()) return call.status();

    const DeviceState state = call.device().state;
    call.require(state != DeviceState::kClosing, DCTL_ERR_DEVICE_NOT_UP, "DCTL_BootDevice: Device is not up\n");
    call.require(state == DeviceState::kMacAssigned || call.device().info.interface_type != InterfaceType::kCsme,
                 DCTL_ERR_MASS_ASSIGN_STATE, "DCTL_BootDevice: MAAS assign not done\n");
    call.require(state != DeviceState::kUp, DCTL_ERR_DEVICE_STATE, "DCTL_BootDevice: Device already booted\n");
    return call.run([parsed](VcoreRequest& running) { return VCORE_BootDevice(running, parsed); });
}

}  // namespace gw::dspctl
