#include "app/callctl/gwlnk/queues.h"

#include "app/callctl/log.h"

namespace gw::callctl {

LinkQueues g_atAppMainMsgQIDs;

bool link_queues_open() { return g_atAppMainMsgQIDs.commands >= 0 && g_atAppMainMsgQIDs.events >= 0; }

void log_missing_link_queues() {
    log_always("KTSProtMsgQueue Open FAIL !!!!!! : MSGQ : APP_MAIN=%d, PROT_TX=%d\r\n",
               g_atAppMainMsgQIDs.commands.load(), g_atAppMainMsgQIDs.events.load());
}

}  // namespace gw::callctl
