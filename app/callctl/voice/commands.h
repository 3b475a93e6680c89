// The KORB's commands that act on a port's call. `body` is the GWLNK body; a command that lacks a mandatory IE is
// ignored, and none is answered.
#pragma once

#include "app/callctl/voice/port.h"
#include "common/bytes.h"

namespace gw::callctl {

void Dev_Connect_Voice(Port port, Bytes body);
void Dev_Disconnect_Voice(Port port, Bytes body);
void Dev_Tone_Ring(Port port, Bytes body);
void Dev_Send_Tone(Port port, Bytes body);
void Dev_Dtmf_Cmd(Port port, Bytes body);
void Set_Dtmf_Mode(Port port, Bytes body);
void Dev_Rtp_Band(Port port, Bytes body);

// These two bodies are plain bytes, not IEs.
void Set_Echo_Cancel(Port port, Bytes body);
void Fax_Tone_Control(Port port, Bytes body);

// A connect command has set a stream up on the port, and its call has not been torn down since.
[[nodiscard]] bool is_voice_connected(Port port);

// The KORB's own MAC address has changed.
void Set_ZTMac_Change(Bytes body);

}  // namespace gw::callctl
