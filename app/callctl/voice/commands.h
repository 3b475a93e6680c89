// The KORB's commands that act on a port's call. One that lacks a mandatory IE is ignored; none is answered.
#pragma once

#include "app/callctl/gwlnk/ies.h"
#include "app/callctl/port.h"

namespace gw::callctl {

void Dev_Connect_Voice(Port port, IeList ies);
void Dev_Disconnect_Voice(Port port, IeList ies);
void Dev_Tone_Ring(Port port, IeList ies);
void Dev_Send_Tone(Port port, IeList ies);
void Dev_Dtmf_Cmd(Port port, IeList ies);
void Set_Dtmf_Mode(Port port, IeList ies);
void Dev_Rtp_Band(Port port, IeList ies);

// These two bodies are plain bytes, not IEs.
void Set_Echo_Cancel(Port port, Bytes body);
void Fax_Tone_Control(Port port, Bytes body);

// A connect command has set a stream up on the port, and its call has not been torn down since.
[[nodiscard]] bool is_voice_connected(Port port);

}  // namespace gw::callctl
