#include "app/syslink/timers.h"

#include <algorithm>
#include <mutex>
#include <tuple>

#include "app/syslink/node_pool.h"
#include "app/syslink/queue/queues.h"
#include "platform/clock.h"

namespace gw::syslink {
namespace {

constexpr size_t kTimersWithoutHeap = 60;
constexpr PtTmrID kIdLimit = 0xFFFFFF00;

struct PtTmrNode {
    PtTmrID uiTmrID = 0;
    platform::Duration stExpTime{};
    uint32_t ulParam1 = 0;
    uintptr_t ulParam2 = 0;
    PtMsgQHandle siMsgQID = kNoQueue;
    PtTmrCallback pfnCallback = nullptr;

    // Not read from the packet's record: a timer stays listed while its callback frees that.
    uint32_t destination = 0;

    PtTmrNode* pstrNext = nullptr;

    [[nodiscard]] bool retransmits_to(uint32_t address) const {
        return ulParam1 >> 16 == PT_TMR_RETX_TAG && destination == address;
    }
};

// A place in the list: the head, or a node's pointer to its successor.
using Link = PtTmrNode**;

// Guards all that follows. Taken after the transmit lock.
std::mutex g_tTmrSema;
bool g_blTmrInited = false;
PtTmrNode* g_pstrTmrRegHead = nullptr;
NodePool<PtTmrNode, kTimersWithoutHeap> g_astrTmrStcPool;
PtTmrID g_uiTmrTmrID = 0;
std::array<PtMsgQHandle, kQueueObjects> g_siTmrMsgQIDs;

void ptTmrInitMsgQueues() {
    g_siTmrMsgQIDs.fill(kNoQueue);
    for (const auto object : {PT_MSGQ_OBJ_PROT_RX, PT_MSGQ_OBJ_PROT_TX, PT_MSGQ_OBJ_APP_MAIN, PT_MSGQ_OBJ_APP_SUB1}) {
        g_siTmrMsgQIDs[object] = ptMsgQOpen(object, PT_MSGQ_MODE_SND);
    }
}

// The first place whose node matches; else the end of the list.
template <typename Predicate>
Link find(Predicate predicate) {
    Link link = &g_pstrTmrRegHead;
    while (*link != nullptr && !predicate(**link)) link = &(*link)->pstrNext;
    return link;
}

Link find_packet(uint16_t sequence, uint32_t peer) {
    const uint32_t key = retransmission_key(sequence);
    return find([&](const PtTmrNode& node) { return node.ulParam1 == key && node.destination == peer; });
}

// Gives the place behind the node.
Link insert_at(Link link, PtTmrNode* node) {
    node->pstrNext = *link;
    *link = node;
    return &node->pstrNext;
}

PtTmrNode* take_out(Link link) {
    PtTmrNode* node = *link;
    *link = node->pstrNext;
    return node;
}

Link insert_by_expiry(PtTmrNode* node) {
    return insert_at(find([&](const PtTmrNode& other) { return other.stExpTime > node->stExpTime; }), node);
}

PtTmrInsertResult insert_behind_predecessor(PtTmrNode* node) {
    PtTmrNode* predecessor = nullptr;
    for (PtTmrNode* other = g_pstrTmrRegHead; other != nullptr && other->stExpTime <= node->stExpTime;
         other = other->pstrNext) {
        if (other->retransmits_to(node->destination)) predecessor = other;
    }
    if (predecessor == nullptr) {
        insert_by_expiry(node);
        return PT_TMR_RES_RETX_INSERTED;
    }
    node->stExpTime = predecessor->stExpTime;
    insert_at(&predecessor->pstrNext, node);
    return PT_TMR_RES_RETX_QUEUED;
}

PtTmrInsertResult insert_and_gather(PtTmrNode* node) {
    PtTmrInsertResult result = PT_TMR_RES_REARM_INSERTED;
    Link behind = insert_by_expiry(node);
    for (Link link = &g_pstrTmrRegHead; *link != node;) {
        if ((*link)->retransmits_to(node->destination)) {
            (*link)->stExpTime = node->stExpTime;
            behind = insert_at(behind, take_out(link));
            result = PT_TMR_RES_REARM_GATHERED;
        } else {
            link = &(*link)->pstrNext;
        }
    }
    return result;
}

PtTmrInsertResult ptTmrInsertNodeByNodePtr(PtTmrNode* node, PtTmrInsertMode mode) {
    if (mode == PT_TMR_INS_RETX) return insert_behind_predecessor(node);
    if (mode == PT_TMR_INS_RETX_REARM) return insert_and_gather(node);
    insert_by_expiry(node);
    return PT_TMR_RES_INSERTED;
}

bool ptTmrDeleteNodeByTmrID(PtTmrID id) {
    Link link = find([&](const PtTmrNode& node) { return node.uiTmrID == id; });
    if (*link == nullptr) return false;
    g_astrTmrStcPool.erase(*link);
    return true;
}

void delete_all() {
    while (g_pstrTmrRegHead != nullptr) g_astrTmrStcPool.erase(g_pstrTmrRegHead);
}

// Moves a node to the head and makes it due, without overtaking the expiry of one that is overdue.
void make_due(Link link) {
    const platform::Duration due = std::min(platform::monotonic(), g_pstrTmrRegHead->stExpTime);
    PtTmrNode* node = take_out(link);
    node->stExpTime = due;
    insert_at(&g_pstrTmrRegHead, node);
}

void ptTmrProcessTmrEvt(const PtTmrNode& timer, std::unique_lock<std::mutex>& lock) {
    if (timer.siMsgQID != kNoQueue) {
        std::ignore = ptMsgQSendType2Msg(timer.siMsgQID, PT_MSGQ_OBJ_PROT_TMR, PtMessage::GenEvt, timer.uiTmrID,
                                         timer.ulParam1, static_cast<uint32_t>(timer.ulParam2));
    }
    if (timer.pfnCallback != nullptr) {
        lock.unlock();
        timer.pfnCallback(timer.uiTmrID, timer.ulParam1, timer.ulParam2);
        lock.lock();
    }
}

}  // namespace

void ptTmrInitialize() {
    const std::lock_guard lock{g_tTmrSema};
    if (g_blTmrInited) return;
    ptTmrInitMsgQueues();
    g_blTmrInited = true;
}

void ptTmrTerminate() {
    const std::lock_guard lock{g_tTmrSema};
    g_blTmrInited = false;
    delete_all();
}

std::optional<PtTmrArmed> ptTmrRegister(const PtTmrRequest& request) {
    const std::lock_guard lock{g_tTmrSema};
    const PtMsgQHandle queue =
        request.queue && *request.queue < kQueueObjects ? g_siTmrMsgQIDs[*request.queue] : kNoQueue;
    if (!g_blTmrInited || (queue == kNoQueue && request.callback == nullptr)) return std::nullopt;

    const PtTmrID id = (g_uiTmrTmrID + 1) % kIdLimit;
    const platform::Duration expiry = platform::monotonic() + std::chrono::milliseconds{request.milliseconds};
    PtTmrNode* node = g_astrTmrStcPool.take(
        {id, expiry, request.param1, request.param2, queue, request.callback, request.destination});
    if (node == nullptr) return std::nullopt;

    g_uiTmrTmrID = id;
    return PtTmrArmed{id, ptTmrInsertNodeByNodePtr(node, request.mode)};
}

bool ptTmrKill(PtTmrID id) {
    const std::lock_guard lock{g_tTmrSema};
    return ptTmrDeleteNodeByTmrID(id);
}

bool ptTmrKillAllDrct() {
    const std::lock_guard lock{g_tTmrSema};
    delete_all();
    return g_blTmrInited;
}

std::optional<uintptr_t> ptTmrKillReTx(uint16_t sequence, uint32_t peer, bool bring_forward) {
    const std::lock_guard lock{g_tTmrSema};
    Link link = find_packet(sequence, peer);
    if (*link == nullptr) return std::nullopt;
    const uintptr_t record = (*link)->ulParam2;
    g_astrTmrStcPool.erase(*link);

    // Only the oldest needs to move: when it has been sent, its new timer gathers the others.
    if (bring_forward) {
        Link next = find([&](const PtTmrNode& node) { return node.retransmits_to(peer); });
        if (*next != nullptr) make_due(next);
    }
    return record;
}

bool ptTmrPrioReTx(uint16_t sequence, uint32_t peer) {
    const std::lock_guard lock{g_tTmrSema};
    Link link = find_packet(sequence, peer);
    if (*link == nullptr) return false;
    make_due(link);
    return true;
}

void ptTmrAppTimerProcess() {
    std::unique_lock lock{g_tTmrSema};
    const platform::Duration now = platform::monotonic();
    while (g_pstrTmrRegHead != nullptr && g_pstrTmrRegHead->stExpTime <= now) {
        // It stays listed meanwhile, so that a packet built during the callback still queues behind it.
        const PtTmrNode timer = *g_pstrTmrRegHead;
        ptTmrProcessTmrEvt(timer, lock);
        ptTmrDeleteNodeByTmrID(timer.uiTmrID);
    }
}

void ptTmrMSleep(uint32_t milliseconds) { platform::sleep(std::chrono::milliseconds{milliseconds}); }

}  // namespace gw::syslink
