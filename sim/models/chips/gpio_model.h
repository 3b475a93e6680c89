// The SoC's GPIO block, with the board's straps and the hardware watchdog that hang on it. Freestanding, and without
// a lock: its user keeps accesses apart.
#pragma once

#include <cstdint>

namespace gw::sim {

class GpioModel {
public:
    static constexpr uint32_t kPhysicalAddress = 0x10070000;
    static constexpr uint32_t kWatchdogTimeoutMs = 3000;

    // What the board wires to the inputs.
    uint8_t dsp_code = 12;
    bool four_lines = true;
    uint8_t board_issue = 1;
    bool service_switch = false;
    uint8_t interrupt_requests = 0;  // bit n: transceiver n wants service

    // The straps of the usual board of that size.
    constexpr void fit_lines(unsigned lines) {
        four_lines = lines == 4;
        dsp_code = four_lines ? 12 : 11;
    }

    [[nodiscard]] constexpr uint32_t read(uint32_t offset) const {
        switch (offset) {
            case kOutput: return output_;
            case kOutputEnable: return output_enable_;
            case kControl: return control_;
            case kInput:
                return (~interrupt_requests & 0xFU) << 2 | (board_issue & 0x7U) << 8 | uint32_t{four_lines} << 18 |
                       uint32_t{service_switch} << 23;
            case kIdentification: return (dsp_code & 0xFU) << 8;
            default: return 0;
        }
    }

    constexpr void write(uint32_t offset, uint32_t value) {
        if (offset == kOutputEnable) output_enable_ = value;
        if (offset == kControl) control_ = value;
        if (offset != kOutput) return;

        if (((output_ ^ value) & (kKick | kWatchdogOff)) != 0) unkicked_ms_ = 0;
        output_ = value;
    }

    [[nodiscard]] constexpr uint32_t output() const { return output_; }
    [[nodiscard]] constexpr bool transceivers_in_reset() const { return (output_enable_ & ~output_ & kNotReset) != 0; }
    [[nodiscard]] constexpr bool watchdog_running() const { return (output_ & kWatchdogOff) == 0; }

    // Lets time pass. True when the watchdog has expired, and the board must restart.
    [[nodiscard]] constexpr bool tick(uint32_t milliseconds) {
        if (watchdog_running()) unkicked_ms_ += milliseconds;
        return unkicked_ms_ >= kWatchdogTimeoutMs;
    }

private:
    static constexpr uint32_t kOutput = 0x00;
    static constexpr uint32_t kOutputEnable = 0x04;
    static constexpr uint32_t kControl = 0x0C;
    static constexpr uint32_t kInput = 0x10;
    static constexpr uint32_t kIdentification = 0x1C;

    static constexpr uint32_t kKick = 1U << 6;
    static constexpr uint32_t kNotReset = 1U << 7;
    static constexpr uint32_t kWatchdogOff = 1U << 11;

    uint32_t output_ = kWatchdogOff;
    uint32_t output_enable_ = 0;
    uint32_t control_ = 0;
    uint32_t unkicked_ms_ = 0;
};

}  // namespace gw::sim
