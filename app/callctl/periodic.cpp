/*
 * Does call control's work for one tick: alarms and statistics on every 100th, call timers and the
 * poll watch on each, with the poll watch deciding on a restart.
 */
#include "app/callctl/periodic.h"

#include "app/callctl/nms/dsp_alarms.h"
#include "app/callctl/nms/statistics.h"
#include "app/callctl/registration/polling.h"
#include "app/callctl/voice/periodic.h"
#include "app/core/board.h"

namespace gw::callctl {
namespace {

constexpr uint32_t kNmsStepTicks = 100;

}  // namespace

Outcome ProcessISDM() {
    if (core::TimeCountInterval % kNmsStepTicks == 0) {
        checkDspAlarm();
        step_statistics();
    }
    run_call_timers();
    return watch_polls();
}

}  // namespace gw::callctl
