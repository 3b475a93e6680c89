// The DSP's boot loader and the memory that it loads. It takes over when it is assigned its MAC address, and hands over
// to the firmware when it is told to run.
#pragma once

#include <map>

#include "sim/models/dsp/message.h"

namespace gw::sim::dsp {

class BootLoader {
public:
    // It answers everything on this channel and with this type.
    static constexpr uint16_t kChannel = 0;
    static constexpr Type kAnswer{0x14};

    [[nodiscard]] bool active() const { return active_; }

    // The answer's parameters.
    [[nodiscard]] Words execute(const Command& command);

private:
    void write(uint32_t address, Bytes data);
    [[nodiscard]] Words read(uint32_t address, uint32_t size) const;
    [[nodiscard]] Words checksum(uint32_t address, uint32_t size) const;

    bool active_ = false;
    std::map<uint64_t, uint8_t> memory_;  // what is not here reads as 0
};

}  // namespace gw::sim::dsp
