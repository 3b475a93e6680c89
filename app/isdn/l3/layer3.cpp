// The ways into layer 3: its own thread, and the KORB's commands on the main thread.
#include "app/isdn/l3/layer3.h"

#include <cstdio>
#include <mutex>

#include "app/callctl/board/isdn_commands.h"
#include "app/callctl/hooks.h"
#include "app/core/board.h"
#include "app/core/clock.h"
#include "app/core/console/print.h"
#include "app/core/ethernet_driver.h"
#include "app/core/text.h"
#include "app/isdn/l1l2/hooks.h"
#include "app/isdn/l1l2/lines.h"
#include "app/isdn/l1l2/transfer_codes.h"
#include "app/isdn/l3/network/network_side.h"
#include "app/isdn/l3/network/terminal_processes.h"
#include "app/isdn/l3/transmission.h"
#include "app/isdn/l3/user/user_side.h"

namespace gw::isdn {
namespace {

using namespace l3;

// The pause between two passes, so the real period is this plus the time the pass takes.
constexpr uint32_t kPassIntervalMs = 10;

// With the three octets of the header, a message of 255.
constexpr size_t kLongestCommandBody = 252;

// Held for one unit of work and all that it causes, the sending of events and messages included.
std::mutex layer3_lock;

// The lock is held until the result has been made. The mutex is not recursive, so nothing that
// runs inside `work` may take it again.
template <typename Work>
auto locked(Work work) {
    const std::lock_guard lock{layer3_lock};
    return work();
}

bool is_circuit(unsigned circuit) { return circuit < core::MAX_BCH_NUM; }

void serve_layer2() {
    ISDN_MAILBOX mailbox;
    // A pass takes at most one mailbox. One with a line out of range has already left the queue
    // and is dropped here, before the line is used as an index.
    if (!COM_DeleteQ(L2TOL3Q, mailbox) || mailbox.line >= core::MAX_LINE_NUM) return;
    COM_IS_T_Interface(mailbox.line) ? L3_TE_ServL2Message(mailbox) : L3_NT_ServL2Message(mailbox);
}

// False when no timer has expired.
bool serve_timeout() {
    // The cell names the channel, TEI and timer, which together decide whether a call or a single
    // terminal's process gets the expiry.
    const auto cell = take_expired_timer(L3_TmrBlk);
    if (!cell) return false;

    // Started anew while this expiry waited in the queue.
    if (COM_IsTimerRunning(L3_TmrBlk, cell->channel, cell->tei, cell->id)) return true;

    Call& call = L3_GetControlBoxWithId(cell->channel);
    const auto run = static_cast<Run>(cell->count);
    if (COM_IS_T_Interface(call.line())) {
        L3_TE_TimeOutProcess(call, cell->id, run);
    } else if (cell->tei != kNoTei) {
        // On the network side a TEI in the cell means that the timer belongs to one terminal's
        // process and not to the call as a whole.
        L3_NT_IndProcTimeOutProcess(call, cell->tei, cell->id, run);
    } else {
        L3_NT_TimeOutProcess(call, cell->id, run);
    }
    // True also for a stale expiry that was skipped, so that the loop goes on to the next one.
    return true;
}

void L3_TimeoutManage() {
    // The lock is taken anew for each expiry, which lets a KORB command in between two of them.
    while (locked(serve_timeout)) {
    }
}

std::string channel_states(const char* line_end) {
    std::string text;
    for (uint8_t bch = 0; bch < core::MAX_BCH_NUM; ++bch) {
        const char* const pattern = COM_IS_T_Interface(bch / 2) ? "Channel %d : U%d%s" : "Channel %d : N%d%s";
        text += core::format(pattern, bch + 1, callctl::L3_GetState(bch), line_end);
    }
    return text;
}

}  // namespace

void L3_Initialize() {
    // A KORB command that arrives during the setup waits here until all three parts are ready.
    const std::lock_guard lock{layer3_lock};
    L3_InitSubProcesses();
    init_calls();
    init_transmission();
}

void layer3_pass() {
    // During a download the whole pass is left out: mailboxes stay in their queue and expired
    // timers are not served until it ends.
    if (core::g_bDownloading) return;
    // Each step locks for itself, so the main thread can get in between steps. A message is served
    // before the timers, and the restart check in serve_timeout covers a timer that it started
    // anew.
    locked(serve_layer2);
    L3_TimeoutManage();
    locked(serve_indication);
    locked(serve_request);
}

void _layer_3() {
    std::printf("_layer3 start !\r\n");
    core::setthreadname("_layer_3");
    L3_Initialize();
    for (;;) {
        layer3_pass();
        core::msleep(kPassIntervalMs);
    }
}

bool ISDB_BchannelIsInused(uint8_t circuit) {
    // `circuit` is the first of a pair. L3_GetState gives 0 beyond the last circuit, so the second
    // look needs no range check.
    return callctl::L3_GetState(circuit) != 0 || callctl::L3_GetState(circuit + 1) != 0;
}

void mnt_DisplayLayer3State() { core::mt_putstring(channel_states("\r\n")); }

void LAYER3_GetState(std::string& text) { text += channel_states("<BR>"); }

}  // namespace gw::isdn

namespace gw::callctl {

using namespace isdn::l3;

// The message is known by the type in its body, whichever Q.931 code it came under.
void ISDB_Q931CmdProcess(Port circuit, uint8_t code, Bytes body) {
    // The code serves only as a gate here: one without a message type is dropped, but its type is
    // not compared with the one in the body.
    if (isdn::COM_FindCmdToMsgType(code) == 0 || !isdn::is_circuit(circuit)) return;
    // The body counts from the type octet, so 252 here plus 3 octets of header make 255. The check
    // for empty protects front() below.
    if (body.empty() || body.size() > isdn::kLongestCommandBody) return;
    // The message views `body`, so it is valid only during this call. Its TEI stays kNoTei, as no
    // peer sent it.
    const Message message{static_cast<MessageType>(body.front()), body.subspan(1)};

    const std::lock_guard lock{isdn::layer3_lock};
    // Looked up under the lock, so that the layer-3 thread cannot change the call between here and
    // the end of the handler.
    Call& call = L3_GetControlBoxWithId(circuit);
    isdn::COM_IS_T_Interface(call.line()) ? L3_US_ServMpMessage(call, message) : L3_NS_ServMpMessage(call, message);
}

void ISDB_SetLineAttributes(Port circuit, IeList ies) {
    if (!isdn::is_circuit(circuit)) return;
    for (const T_GWLNK_IE& ie : ies) {
        if (ie.id != GWS_IE_TEI_MODE || ie.value.empty()) continue;
        // Any value other than kAutomatic selects fixed mode, and if the element occurs twice the
        // later one wins.
        const bool automatic = ie.u8() == raw(TeiMode::kAutomatic);
        // The mode belongs to the line: circuits 4 and 5 both set entry 2.
        g_oL2TeiMode[circuit / 2] = automatic ? TeiMode::kAutomatic : TeiMode::kFixed;
        core::mt_printf(
            automatic ? "****** AutoTeiMode Circuit base %d\r\n" : "****** FixedTeiMode Circuit base %d\r\n", circuit);
    }
}

bool ISDB_BchannelIsAvailable(Port) { return true; }

void ISDN_ForcedCallRelease(Port circuit) {
    if (!isdn::is_circuit(circuit)) return;
    const std::lock_guard lock{isdn::layer3_lock};
    // The temporary cause octets live until the end of this statement, which covers the whole call
    // that views them.
    pass_on_and_clear(L3_GetControlBoxWithId(circuit),
                      {MessageType::RELEASE_COMPLETE, L3_MakeInfoCause(Cause::kNormalClearing)});
}

uint8_t L3_GetState(Port circuit) {
    // Reads the state by an atomic load without the lock, so it can be used from any thread and
    // also while the lock is held. A circuit out of range gives 0, the same as the null state.
    return isdn::is_circuit(circuit) ? raw(L3_GetControlBoxWithId(circuit).state.load()) : 0;
}

bool CheckIdleStateToServiceFaxTone(Port circuit) { return L3_GetState(circuit) == 0; }

}  // namespace gw::callctl
