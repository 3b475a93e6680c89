#include "app/isdn/l1l2/primitives.h"

#include <algorithm>
#include <mutex>

namespace gw::isdn {
namespace {

constexpr size_t kRingBytes = sizeof(_fixed_queue::data);

// Layer 3 writes MDLPRIMQ too, and from two threads.
std::mutex management_writers;

size_t queued_bytes(const _fixed_queue& ring) { return (ring.front + kRingBytes - ring.rear) % kRingBytes; }

uint16_t after_entry(uint16_t index) { return static_cast<uint16_t>((index + sizeof(Primitive)) % kRingBytes); }

void init_rings(LineRings& rings, const std::string& name) {
    for (size_t line = 0; line < rings.size(); ++line) {
        ISDB_InitFixedQueue(rings[line], name + " " + std::to_string(line + 1) + " QUEUE");
    }
}

}  // namespace

LineRings L2TOL1Q;
LineRings L1TOL2Q;
LineRings MDLTOL2Q;
LineRings MDLPRIMQ;
LineRings L2TOITSELFQ;

std::atomic<uint32_t> l2_mdl_queue_full_cnt;

void ISDB_InitFixedQueue(_fixed_queue& ring, std::string_view name) {
    ring.front = 0;
    ring.rear = 0;
    ring.data = {};
    ring.qname = name;
}

bool BRI_PossibleFixedEnqueue(const _fixed_queue& ring, size_t bytes) {
    return queued_bytes(ring) + bytes < kRingBytes;
}

bool BRI_FixLenEnqueue(_fixed_queue& ring, Primitive primitive) {
    if (!BRI_PossibleFixedEnqueue(ring, primitive.size())) return false;
    std::copy(primitive.begin(), primitive.end(), ring.data.begin() + ring.front);
    ring.front = after_entry(ring.front);
    return true;
}

bool BRI_CheckCmd(const _fixed_queue& ring) { return queued_bytes(ring) >= sizeof(Primitive); }

std::optional<Primitive> BRI_Get4ByteFromHDLCQueue(_fixed_queue& ring) {
    if (!BRI_CheckCmd(ring)) return std::nullopt;
    Primitive primitive;
    std::copy_n(ring.data.begin() + ring.rear, primitive.size(), primitive.begin());
    ring.rear = after_entry(ring.rear);
    return primitive;
}

void init_primitive_rings() {
    init_rings(L2TOL1Q, "L2 TO L1");
    init_rings(L1TOL2Q, "L1 TO L2");
    init_rings(MDLTOL2Q, "MDL TO L2");
    init_rings(MDLPRIMQ, "MDL TO PRIM");
    for (_fixed_queue& ring : L2TOITSELFQ) ISDB_InitFixedQueue(ring, "L2TOITSELF QUEUE");
}

bool MDL_SendPrimitiveToMDL(uint8_t line, uint8_t tei, MdlCode code, uint8_t parameter) {
    const std::lock_guard lock{management_writers};
    if (line < MDLPRIMQ.size() && BRI_FixLenEnqueue(MDLPRIMQ[line], {line, tei, raw(code), parameter})) return true;
    ++l2_mdl_queue_full_cnt;
    return false;
}

}  // namespace gw::isdn
