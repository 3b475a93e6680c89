// The DSP's alerts and refusals, on their way from its receive thread to the KORB.
#pragma once

#include <cstdint>

namespace gw::callctl {

enum class AlarmKind : uint8_t { kAlert = 3, kErrorStatus = 5 };

inline constexpr uint16_t kNoAlarmChannel = 255;

// Any thread. False when ten alarms are waiting already: this one is dropped.
bool saveDspAlarm(AlarmKind kind, uint16_t channel, uint16_t code);

// Sends the waiting alarms.
void checkDspAlarm();

// For service: makes the DSP raise an alert.
void makeAlertIND(uint16_t code);

}  // namespace gw::callctl
