#include "app/callctl/nms/dsp_alarms.h"

#include <utility>

#include "app/callctl/gwlnk/ies.h"
#include "app/callctl/gwlnk/sender.h"
#include "app/callctl/log.h"
#include "app/callctl/voice/pass_through.h"
#include "app/core/guarded.h"

namespace gw::callctl {
namespace {

constexpr uint16_t kRaiseAlert = 0x0409;

struct Alarm {
    AlarmKind kind{};
    uint16_t channel = 0;
    uint16_t code = 0;
};

struct WaitingAlarms {
    std::array<Alarm, 10> entries{};
    size_t count = 0;
};
core::Guarded<WaitingAlarms> DspAlarm;

void Send_DSPAlarm(const Alarm& alarm) {
    IeWriter ies;
    ies.u8(NMS_IE_ALARM_KIND, raw(alarm.kind))
        .u8(NMS_IE_ALARM_CHANNEL, static_cast<uint8_t>(alarm.channel))
        .be16(NMS_IE_ALARM_CODE, alarm.code);
    send_event(0, NMS_EVT_DSP_ALARM, ies.body());
}

}  // namespace

bool saveDspAlarm(AlarmKind kind, uint16_t channel, uint16_t code) {
    return DspAlarm.update([&](WaitingAlarms& waiting) {
        if (waiting.count == waiting.entries.size()) return false;
        waiting.entries[waiting.count++] = {kind, channel, code};
        return true;
    });
}

void checkDspAlarm() {
    const WaitingAlarms taken = DspAlarm.update([](WaitingAlarms& waiting) { return std::exchange(waiting, {}); });
    for (size_t i = 0; i < taken.count; ++i) Send_DSPAlarm(taken.entries[i]);
}

void makeAlertIND(uint16_t code) {
    if (send_to_device({kDeviceSetting, kRaiseAlert, {code}}) != 0) log_trace("Alert Generation fail.!!!\r\n");
}

}  // namespace gw::callctl
