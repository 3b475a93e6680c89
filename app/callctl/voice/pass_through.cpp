#include "app/callctl/voice/pass_through.h"

#include "app/callctl/log.h"
#include "app/callctl/voice/channel.h"
#include "app/callctl/voice/voice_path.h"
#include "app/dspctl/dctl.h"

namespace gw::callctl {
namespace {

using dspctl::CommandLevel;

constexpr uint16_t kTimeSlotsWithMode = 8;

int pass_through(uint32_t id, CommandLevel level, const DspCommand& command) {
    const dspctl::MspCommand encoded = command.encode();
    const uint16_t channel = level == CommandLevel::kDevice ? dspctl::kSupervisorChannel : 0;
    return dspctl::DCTL_PassThru(id, level,
                                 dspctl::make_message(dspctl::kApplicationMessage, channel, encoded.bytes()));
}

void send_to_device_as(const char* sender, const DspCommand& command) {
    log_error("%s %s\n", sender, dspctl::accepted(send_to_device(command)) ? "SUCCESS" : "Failed");
}

bool takes_commands(Port port) {
    if (!has_connection(port)) {
        Dctl_Create_Channel(port);
        log_trace("Process_GWLNK_Msg : Dctl_Create_Channel : %d ****************************** \r\n", port);
    }
    return has_connection(port) && !g_SetClearCodec[port];
}

}  // namespace

int send_to_connection(uint32_t connection, const DspCommand& command) {
    return pass_through(connection, CommandLevel::kConnection, command);
}

int send_to_device(const DspCommand& command) { return pass_through(g_uiDevID, CommandLevel::kDevice, command); }

// The library logs a refusal, and the call goes on as if the setting had been taken.
void Set_PassThru_Cmd(Port port, Template index) {
    const auto lock = lock_calls();
    if (takes_commands(port)) (void)send_to_connection(port, port_command(port, index));
}

void Set_PassThru_Cmd(Port port, const DspCommand& command) {
    const auto lock = lock_calls();
    if (takes_commands(port)) (void)send_to_connection(port, command);
}

void Set_PassThru_Cmd_ConID(uint32_t connection, Template index) {
    Set_PassThru_Cmd_ConID(connection, index, template_command(index));
}

void Set_PassThru_Cmd_ConID(uint32_t connection, Template index, const DspCommand& patched) {
    log_trace("Set_PassThru_Cmd_ConID : ConId:%u, type:%d\n", connection, raw(index));
    if (const int status = send_to_connection(connection, patched); dspctl::accepted(status)) {
        log_trace("Set_PassThru_Cmd_ConID : SUCCESS !!!!!!\n");
    } else {
        log_trace("Set_PassThru_Cmd_ConID : FAIL = %d !!!!!!\n", status);
    }
}

void Set_PassThru_Cmd_Device(Template index) { Set_PassThru_Cmd_Device(index, template_command(index)); }

void Set_PassThru_Cmd_Device(Template index, const DspCommand& patched) {
    log_trace("Set_PassThru_Multicast : type:%d **************\n", raw(index));
    send_to_device_as("Set_PassThru_Multicast", patched);
}

void Set_PassThru_PCMLaw(Template index) {
    log_trace("Set_PassThru_PCMLaw : type:%d **************\n", raw(index));
    send_to_device_as("Set_PassThru_PCMLaw", template_command(index));
}

void Set_PassThru_DeviceType(Template index) { Set_PassThru_PCMLaw(index); }

void Set_PassThru_Redirect(Redirect record) {
    log_trace("Set_PassThru_Redirect : type:%d **************\n", raw(record));
    send_to_device_as("Set_PassThru_Redirect", redirect_command(record));
}

void Set_PassThru_TSMode(Template index) {
    DspCommand command = template_command(index);
    for (uint16_t slot = 0; slot < kTimeSlotsWithMode; ++slot) {
        command.parameters[0] = slot;
        send_to_device_as("Set_PassThru_TSMode", command);
    }
}

}  // namespace gw::callctl
