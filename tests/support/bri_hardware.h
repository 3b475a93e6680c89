// isdnio loaded on the models of its chips, with the test as the far end of every line.
#pragma once

#include <cstdlib>
#include <utility>

#include "kmod/kernel/kernel.h"
#include "sim/kernel/machine.h"
#include "sim/platform/transceiver_bank.h"
#include "tests/support/bytes.h"

namespace gw::test {

using sim::LineRecord;

class BriHardware {
public:
    explicit BriHardware(unsigned lines = 4) {
        gpio.dsp_code = lines == 4 ? 12 : 11;
        gpio.four_lines = lines == 4;
        sim::kernel::attach_registers(sim::GpioModel::kPhysicalAddress,
                                      {[this](uint32_t offset) { return gpio.read(offset); },
                                       [this](uint32_t offset, uint32_t value) { gpio.write(offset, value); }});
        sim::kernel::take_log();
        if (peb_init() != 0) std::abort();
    }
    BriHardware(const BriHardware&) = delete;
    BriHardware& operator=(const BriHardware&) = delete;
    ~BriHardware() {
        peb_exit();
        sim::kernel::detach_registers(sim::GpioModel::kPhysicalAddress);
    }

    void plug(unsigned line, uint8_t far_ends = 1) { chips.receive(line, LineRecord::kPlugs, bytes_of(far_ends)); }

    // The words of the control "peb".
    std::string tell(const std::vector<std::string>& words) { return chips.control(words).value(); }

    // What the far end has received since the last call.
    std::vector<Buffer> take_sent(unsigned line, LineRecord channel = LineRecord::kDFrame) {
        return std::exchange(sent_[line][raw(channel)], {});
    }

    sim::GpioModel gpio;
    sim::TransceiverBank chips{gpio, [this](unsigned line, LineRecord kind, Bytes data) {
                                   if (kind == LineRecord::kSide) return;
                                   sent_[line][raw(kind)].emplace_back(data.begin(), data.end());
                               }};

private:
    std::array<std::array<std::vector<Buffer>, 3>, sim::kLineCount> sent_;
};

}  // namespace gw::test
