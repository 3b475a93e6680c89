#include "app/dspctl/api/boot_loader.h"

#include "app/dspctl/log.h"

namespace gw::dspctl {
namespace {

// Written and read back to prove that the loader now takes commands at its new address.
constexpr uint32_t kProbeAddress = 0x9000000;
constexpr uint16_t kProbeValue = 16;

Handler then_ask(const BootCommand& command, const Handler& then, std::optional<int> error = {}) {
    return [=](VcoreRequest&) { return ask_boot_loader(command, then, error); };
}

}  // namespace

Step ask_boot_loader(BootCommand command, const Handler& then, std::optional<int> error) {
    const auto fail = [error](VcoreRequest& failed) { return finish(error.value_or(failed.status)); };
    const auto check = [error, then](VcoreRequest& answered) {
        const auto status = first_command(answered.answer)->parameter(0);
        if (status == 0) return then(answered);
        return finish(error.value_or(status ? -int{*status} : DCTL_ERR_UNEXPECTED_RESPONSE));
    };
    return send_body(kCommandChannel, std::move(command), check, fail);
}

Bytes boot_answer_data(const VcoreRequest& request) {
    return first_command(request.answer)->parameter_bytes().subspan(sizeof(uint16_t));
}

Step VCORE_AssignBootMAC(VcoreRequest& request, const Handler& then) {
    constexpr int kError = DCTL_ERR_MASS_ASSIGN_FAILED;
    const SDevice& device = request.device();
    if (GTL_Reset(device.id) != 0) return finish(kError);

    const auto compare = [then](VcoreRequest& answered) {
        return ByteReader{boot_answer_data(answered)}.le16() == kProbeValue ? then(answered) : finish(kError);
    };
    const Handler read_back = then_ask(VCORE_WordRead(kProbeAddress), compare, kError);
    const Handler write = then_ask(VCORE_WordWrite(kProbeAddress, kProbeValue), read_back, kError);

    UT_VxLog(kCoreLog, kDebug, "VCORE_Boot: Sending MASS assign\n");
    const CsmeItfData& addresses = device.info.interface_data;
    return ask_boot_loader(VCORE_MassAssign(addresses.device_mac, addresses.host_mac), write, kError);
}

Step set_up_clock_and_memory(const Handler& then) {
    const Handler sdram = then_ask(VCORE_BRMSetSdramParam(), then_ask(VCORE_BRMSetSdramParam2(), then));
    const Handler clock_mode = then_ask(VCORE_BRMArmSetClkMode(), then_ask(VCORE_BRMSetCSParam(), sdram));
    return ask_boot_loader(VCORE_BRMSetClock(), clock_mode, DCTL_ERR_BOOT_READY);
}

void leads_to_state(VcoreRequest& request, DeviceState reached) {
    request.on_end = [&device = request.device(), reached](int status) {
        if (device.state != DeviceState::kClosing) device.state = status == 0 ? reached : DeviceState::kNotBooted;
    };
}

}  // namespace gw::dspctl
