// A port's DSP connection: made when something first needs it, destroyed when the call ends.
#pragma once

#include <atomic>

#include "app/callctl/voice/port.h"
#include "app/callctl/voice/templates.h"

namespace gw::callctl {

inline constexpr uint32_t g_uiDevID = 0;

// The port's connection id, or -1. Any thread may read it.
extern PerPort<std::atomic<int32_t>> g_uiConId;

[[nodiscard]] inline bool has_connection(Port port) { return g_uiConId[port] >= 0; }

// The user-data trace: the ports that arm it on their next connection, and where it goes.
extern PerPort<std::atomic<bool>> g_udtrace;
extern std::atomic<Redirect> g_ud_dir;

// The outcome is in g_uiConId.
void Dctl_Create_Channel(Port port);

// Creates the connection if it is missing, and logs that in the caller's name. False when there still is none.
bool ensure_connection(Port port, const char* caller = "Process_GWLNK_Msg");

// Removes all that the call has set up. Restarts the board when the DSP has refused four tear-downs in a row.
void Dctl_Destroy_Channel(Port port);

// Carries out what Gateway_Destroy_Channel() has asked for.
void General_Gateway_Destroy_Channel(Port port);

// Every port's time slot echoes what it receives, and ISDN clearing leaves the connections alone.
void SetBchannelLoopBack();
void ReSetBchannelLoopBack(Port port);

}  // namespace gw::callctl
