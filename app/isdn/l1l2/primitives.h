// The fixed rings that carry four-byte primitives between layer 1, the data links and the management entity.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/core/board.h"

namespace gw::isdn {

// The line, then what each ring below says.
using Primitive = std::array<uint8_t, 4>;

// One thread writes and one reads, without a lock. Holds 63 primitives.
struct _fixed_queue {
    std::atomic<uint16_t> front = 0;  // the writer's index
    std::atomic<uint16_t> rear = 0;   // the reader's index
    std::array<uint8_t, 256> data{};
    std::string qname;
};

void ISDB_InitFixedQueue(_fixed_queue& ring, std::string_view name);
[[nodiscard]] bool BRI_PossibleFixedEnqueue(const _fixed_queue& ring, size_t bytes);
[[nodiscard]] bool BRI_FixLenEnqueue(_fixed_queue& ring, Primitive primitive);
[[nodiscard]] bool BRI_CheckCmd(const _fixed_queue& ring);
[[nodiscard]] std::optional<Primitive> BRI_Get4ByteFromHDLCQueue(_fixed_queue& ring);

using LineRings = std::array<_fixed_queue, core::kMaxLines>;

extern LineRings L2TOL1Q;      // an L1Request
extern LineRings L1TOL2Q;      // an abi::L1Primitive
extern LineRings MDLTOL2Q;     // TEI, event
extern LineRings MDLPRIMQ;     // TEI, MdlCode, parameter; written through MDL_SendPrimitiveToMDL() alone
extern LineRings L2TOITSELFQ;  // TEI, event

// Before any thread uses them.
void init_primitive_rings();

enum class L1Request : uint8_t { PH_AR = 0, PH_DR = 1, MPH_DR = 2, L1_BUS_MODE_CLEAR = 3, L1_BUS_MODE_SET = 4 };

enum class MdlCode : uint8_t {
    MDL_ASSIGN_INDICATION = 0,
    MDL_ERROR_INDICATION = 1,  // the parameter is the error code
    MDL_REMOVE_INDICATION = 2,
    MDL_ID_CHECK_REQUEST = 3,
};

// To the line's management entity, from any thread. False when its ring is full, which is counted.
bool MDL_SendPrimitiveToMDL(uint8_t line, uint8_t tei, MdlCode code, uint8_t parameter = 0);

extern std::atomic<uint32_t> l2_mdl_queue_full_cnt;

}  // namespace gw::isdn
