// The ways in which the DSP can be told to misbehave.
#pragma once

#include <limits>
#include <optional>
#include <vector>

#include "sim/clock/clock.h"
#include "sim/models/dsp/message.h"

namespace gw::sim::dsp {

// dsp.add_fault({.kind = Fault::kRefuse, .function = 0x0011, .times = 4});
struct Fault {
    static constexpr unsigned kAlways = std::numeric_limits<unsigned>::max();

    enum Kind {
        kRefuse,   // the command is not carried out, and its answer has `status`
        kSilence,  // the whole message is lost
        kDelay,    // the message is carried out at once, and answered after `delay`
        kRepeat,   // the message is answered twice
    };

    Kind kind = kRefuse;
    std::optional<uint16_t> function;  // none: any
    unsigned after = 0;                // so many matching commands pass unharmed first
    unsigned times = 1;
    uint16_t status = 0x12;
    clock::Duration delay{};
};

class Script {
public:
    void add(const Fault& fault) { faults_.push_back(fault); }
    void clear() { faults_.clear(); }

    // The first fault that strikes this command, which uses it up once.
    [[nodiscard]] std::optional<Fault> strike(const Command& command);

private:
    std::vector<Fault> faults_;
};

}  // namespace gw::sim::dsp
