// The application's ends of the two queues between it and the system link. Start-up opens them.
#pragma once

#include <atomic>

#include "app/syslink/queue/queues.h"

namespace gw::callctl {

struct LinkQueues {
    std::atomic<syslink::PtMsgQHandle> commands{syslink::kNoQueue};  // PT_MSGQ_OBJ_APP_MAIN
    std::atomic<syslink::PtMsgQHandle> events{syslink::kNoQueue};    // PT_MSGQ_OBJ_PROT_TX
};
extern LinkQueues g_atAppMainMsgQIDs;

[[nodiscard]] bool link_queues_open();
void log_missing_link_queues();

}  // namespace gw::callctl
