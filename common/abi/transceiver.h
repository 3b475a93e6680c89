// /dev/isdnio1 to /dev/isdnio4, one for each line. The count of a read or write is no size: it is one of the selectors
// below, or else the address of the PEB 3086 register to read or write. Every call returns 0.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace gw::abi {

inline constexpr std::array<unsigned, 4> kTransceiverMajors{247, 251, 249, 250};

inline constexpr unsigned PEB_RD_D_FRAME = 161;       // PEB_RX_FRAME_REC, or one byte kNothing
inline constexpr unsigned PEB_RD_L1_PRIMITIVE = 162;  // LineReport of an L1Primitive, or one byte kNothing
inline constexpr unsigned PEB_RD_LINE_STATE = 163;    // LineReport of a LineState
inline constexpr unsigned PEB_RD_B_FRAME = 164;       // PEB_RX_FRAME_REC, or two bytes kNothing
inline constexpr unsigned PEB_RD_T_DR_START = 165;    // LineReport: kTimerStart once for each request, else 0
inline constexpr unsigned PEB_RD_T1_START = 166;      // LineReport: kTimerStart for as long as the request stands,
                                                      // then kTimerStop once, then kNothing

inline constexpr unsigned PEB_WR_D_FRAME = 161;       // PEB_TX_FRAME_REC
inline constexpr unsigned PEB_WR_LINE_STATE = 162;    // one byte, a LineState
inline constexpr unsigned PEB_WR_B_FRAME = 163;       // PEB_TX_FRAME_REC
inline constexpr unsigned PEB_WR_B_INIT = 164;        // no data
inline constexpr unsigned PEB_WR_T_DR_TIMEOUT = 165;  // no data

inline constexpr uint8_t kNothing = 255;
inline constexpr uint8_t kTimerStop = 0;
inline constexpr uint8_t kTimerStart = 1;

inline constexpr size_t kMaxDFrame = 264;
inline constexpr size_t kMaxBFrame = 1504;

enum class FrameStatus : uint8_t { kTooLong = 1, kGood = 254 };

// Frames run from the address on and have no FCS. Only the header and `length` bytes of a record are copied.
struct PEB_RX_FRAME_REC {
    uint8_t length[2];   // big-endian
    FrameStatus status;  // of a frame that is too long, the record holds the start
    uint8_t frame[kMaxBFrame];
};
static_assert(sizeof(PEB_RX_FRAME_REC) == 1507 && offsetof(PEB_RX_FRAME_REC, frame) == 3);

struct PEB_TX_FRAME_REC {
    uint8_t length[2];  // big-endian
    uint8_t frame[kMaxBFrame];
};
static_assert(sizeof(PEB_TX_FRAME_REC) == 1506 && offsetof(PEB_TX_FRAME_REC, frame) == 2);

struct LineReport {
    uint8_t line;  // 0 in the two timer reports
    uint8_t value;
    uint8_t zero;
};
static_assert(sizeof(LineReport) == 3);

// I.430 6.2.1: the F states are the user side's, the G states the network side's.
enum class LineState : uint8_t { F1, F2, F3, F4, F5, F6, F7, F8, G1, G2, G3, G4 };

constexpr const char* line_state_name(LineState state) {
    constexpr const char* kNames[] = {"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "G1", "G2", "G3", "G4"};
    return state <= LineState::G4 ? kNames[static_cast<size_t>(state)] : "ERR";
}

// The driver queues only the first three.
enum class L1Primitive : uint8_t { PH_AI, PH_DI, MPH_DI, MPH_AI, MPH_EI, MPH_EI1, MPH_II_C, MPH_II_D };

}  // namespace gw::abi
