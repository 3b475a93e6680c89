#include "kmod/isdnio/clock_source.h"

#include "kmod/isdnio/registers.h"

namespace gw::isdnio {
namespace {

// In the GPIO output register.
constexpr uint32_t kInternalClock = 1U << 12;
constexpr unsigned kClockLineShift = 13;
constexpr uint32_t kClockLineMask = 3U << kClockLineShift;

uint8_t DEV_L1_ActState;       // a bit for each active line
uint8_t DEV_L1_clock_src;      // the bit of the line that gives the clock; 0: internal
bool DEV_L1_IntClockSelected;  // the source was lost: the next line to activate takes over

uint8_t bit_of(uint8_t line) { return static_cast<uint8_t>(1U << line); }

void select_internal_clock() {
    change_gpio(GpioRegister::kOutput, 0, kInternalClock);
    gwk_printk("Clock_control Inter\n");
}

void select_line_clock(uint8_t line) {
    change_gpio(GpioRegister::kOutput, kInternalClock | kClockLineMask, uint32_t{line} << kClockLineShift);
    gwk_printk("Clock_control Inter %d\n", line);
    DEV_L1_clock_src = bit_of(line);
}

}  // namespace

void reset_clock_source() {
    DEV_L1_ActState = 0;
    DEV_L1_clock_src = 0;
    DEV_L1_IntClockSelected = false;
}

void note_line_activation(uint8_t line, bool active) {
    if (active) {
        if (DEV_L1_IntClockSelected) select_line_clock(line);
        DEV_L1_IntClockSelected = false;
        DEV_L1_ActState |= bit_of(line);
        return;
    }
    if (DEV_L1_clock_src == bit_of(line)) {
        select_internal_clock();
        DEV_L1_IntClockSelected = true;
    }
    DEV_L1_ActState &= ~bit_of(line);
}

void DEV_L1_ClkSrcProc() {
    if (DEV_L1_clock_src != 0 && (DEV_L1_ActState & DEV_L1_clock_src) == 0) {
        select_internal_clock();
        DEV_L1_clock_src = 0;
    }
    if (DEV_L1_clock_src != 0) return;
    for (uint8_t line = 0; line < MAX_LINE_NUM; ++line) {
        if ((DEV_L1_ActState & bit_of(line)) != 0) select_line_clock(line);
    }
}

}  // namespace gw::isdnio
