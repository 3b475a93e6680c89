// A port's echo canceller, and the jitter buffer that goes with each of its modes. Callers hold lock_calls().
#pragma once

#include "app/callctl/voice/port.h"

namespace gw::callctl {

enum class EchoMode : uint8_t { kOff, kVoice, kFax };

// The port carries fax or modem signals: its jitter buffer is fixed and lost packets are not concealed.
extern PerPort<bool> g_bNonAdaptJitterSet;

// Sends nothing when the mode is in force. For a modem, kFax means off.
void setEchoCancelMode(Port port, EchoMode mode);

// What a port's first connect asks for.
void start_echo_canceller(Port port);

// These send one template for the kind of canceller in use, and leave the port's mode as it is.
void Set_PassThru_EchoCancel(Port port, bool on);
void Set_PassThru_FAX_EchoCancel(Port port);

// Fax without T.38, and with it.
void SetPassThruG711Fax(Port port);
void SetT38FaxOption(Port port);

void reset_echo_canceller(Port port);

}  // namespace gw::callctl
