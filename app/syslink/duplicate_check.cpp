/*
 * Remembers the latest acknowledged packet of each sender for three seconds, to recognise a
 * repeat. Entries hang in two short lists chosen by address and come from a shared pool. The
 * tables have no lock, so lookups and updates belong on one thread.
 */
#include "app/syslink/duplicate_check.h"

#include "app/syslink/node_pool.h"
#include "platform/clock.h"

namespace gw::syslink {
namespace {

constexpr std::chrono::seconds kWindow{3};
constexpr size_t kBuckets = 2;
constexpr size_t kSendersWithoutHeap = 5;
constexpr unsigned kChecksPerSweep = 6;

struct PtDChkNode {
    Endpoint source;
    uint16_t usSeqNo = 0;
    uint16_t usChecksum = 0;
    platform::Duration stRcvTime{};
    PtDChkNode* pstrNext = nullptr;

    [[nodiscard]] bool expired(platform::Duration now) const { return now - stRcvTime >= kWindow; }
};

std::array<PtDChkNode*, kBuckets> g_astrDChkHashTab;
NodePool<PtDChkNode, kSendersWithoutHeap> g_astrDChkStcPool;
unsigned g_ssDChkExpCheckInterval;
size_t g_ssDChkExpCheckIdx;

PtDChkNode*& bucket_of(uint32_t address) {
    return g_astrDChkHashTab[((address >> 24) + (address >> 16) + (address >> 8) + address) % kBuckets];
}

template <typename Predicate>
void forget_if(PtDChkNode*& bucket, Predicate predicate) {
    for (PtDChkNode** link = &bucket; *link != nullptr;) {
        if (predicate(**link)) {
            // `link` stays where it is: the loop relies on erase to put the following node in its
            // place.
            g_astrDChkStcPool.erase(*link);
        } else {
            link = &(*link)->pstrNext;
        }
    }
}

// A check cleans its own bucket; this keeps a bucket without traffic from holding on to memory.
void ptPktRxDChkSupCleaningProc(platform::Duration now) {
    if (++g_ssDChkExpCheckInterval < kChecksPerSweep) return;
    g_ssDChkExpCheckInterval = 0;
    // One bucket is swept on every sixth check, so each gets its turn every twelve.
    g_ssDChkExpCheckIdx = (g_ssDChkExpCheckIdx + 1) % kBuckets;
    forget_if(g_astrDChkHashTab[g_ssDChkExpCheckIdx], [&](const PtDChkNode& node) { return node.expired(now); });
}

}  // namespace

void ptPktRxInitDChk() {
    // Emptying the lists first makes a repeated call harmless to the pool.
    ptPktRxTermDChk();
    g_ssDChkExpCheckInterval = 0;
    g_ssDChkExpCheckIdx = 0;
}

void ptPktRxTermDChk() {
    for (PtDChkNode*& bucket : g_astrDChkHashTab) forget_if(bucket, [](const PtDChkNode&) { return true; });
}

bool is_duplicate(Endpoint source, uint16_t sequence, uint16_t checksum) {
    for (const PtDChkNode* node = bucket_of(source.address); node != nullptr; node = node->pstrNext) {
        if (node->source != source) continue;
        // The first match decides, as a sender has at most one entry. After packets A and B, a
        // second A therefore counts as new.
        return node->usSeqNo == sequence && node->usChecksum == checksum && !node->expired(platform::monotonic());
    }
    return false;
}

bool ptPktRxCheckDupMsg(Endpoint source, uint16_t sequence, uint16_t checksum) {
    // The answer must be found before the sender's old entry is removed below.
    const bool duplicate = is_duplicate(source, sequence, checksum);
    const platform::Duration now = platform::monotonic();
    ptPktRxDChkSupCleaningProc(now);

    PtDChkNode*& bucket = bucket_of(source.address);
    forget_if(bucket, [&](const PtDChkNode& node) { return node.source == source || node.expired(now); });
    // The new entry also replaces that of a repeat, so each repeat restarts the three seconds. If
    // the pool has no node, the packet goes unrecorded and a repeat of it will pass as new.
    if (PtDChkNode* node = g_astrDChkStcPool.take({source, sequence, checksum, now, bucket})) bucket = node;
    return duplicate;
}

}  // namespace gw::syslink
