#include "app/dspctl/engine/statistics.h"

#include <cstdio>

#include "app/dspctl/dctl.h"

namespace gw::dspctl {

DctlStatistics dctl_stat;

void DCTL_InitStatisticsCounters() {
    dctl_stat.api_frames_received = 0;
    dctl_stat.api_error_frames_received = 0;
    dctl_stat.dctl_frames_completed = 0;
    dctl_stat.api_frames_sent = 0;
    dctl_stat.dctl_frames_queued = 0;
}

void DCTL_PrintStatistics() {
    std::printf("dctl_frames_completed=%u\n", dctl_stat.dctl_frames_completed.load());
    std::printf("dctl_frames_queued=%u\n", dctl_stat.dctl_frames_queued.load());
    std::printf("api_frames_received=%u\n", dctl_stat.api_frames_received.load());
    std::printf("api_error_frames_received=%u\n", dctl_stat.api_error_frames_received.load());
    std::printf("api_frames_sent=%u\n", dctl_stat.api_frames_sent.load());
}

}  // namespace gw::dspctl
