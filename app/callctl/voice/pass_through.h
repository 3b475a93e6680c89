// Sends templates through the DSP library's queues and waits for the answer. A failure is logged and not retried.
#pragma once

#include "app/callctl/voice/port.h"
#include "app/callctl/voice/templates.h"

namespace gw::callctl {

// On the port's connection, which is created when missing, with the port's own words patched in. Sends nothing while
// the port is a clear channel.
void Set_PassThru_Cmd(Port port, Template index);

// The same for a command that the caller has patched.
void Set_PassThru_Cmd(Port port, const DspCommand& command);

// As it stands, on a connection that exists.
void Set_PassThru_Cmd_ConID(uint32_t connection, Template index);
void Set_PassThru_Cmd_ConID(uint32_t connection, Template index, const DspCommand& patched);

// At device level.
void Set_PassThru_Cmd_Device(Template index);
void Set_PassThru_Cmd_Device(Template index, const DspCommand& patched);
void Set_PassThru_PCMLaw(Template index);
void Set_PassThru_DeviceType(Template index);
void Set_PassThru_Redirect(Redirect record);

// Once for each of the time slots 0 to 7.
void Set_PassThru_TSMode(Template index);

// What the senders above are made of. They give the library's status and log nothing.
[[nodiscard]] int send_to_connection(uint32_t connection, const DspCommand& command);
[[nodiscard]] int send_to_device(const DspCommand& command);

}  // namespace gw::callctl
