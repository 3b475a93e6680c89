#pragma once

#include <atomic>
#include <cstdint>

namespace gw::dspctl {

struct DctlStatistics {
    std::atomic<uint32_t> api_frames_received;
    std::atomic<uint32_t> api_error_frames_received;
    std::atomic<uint32_t> dctl_frames_completed;  // requests
    std::atomic<uint32_t> api_frames_sent;
    std::atomic<uint32_t> dctl_frames_queued;  // requests that have not ended
};

extern DctlStatistics dctl_stat;

}  // namespace gw::dspctl
