/*
 * Picks the fault that strikes a command, trying them in the order in which they were added.
 */
#include "sim/models/dsp/script.h"

namespace gw::sim::dsp {

std::optional<Fault> Script::strike(const Command& command) {
    for (Fault& fault : faults_) {
        if (fault.times == 0 || fault.function.value_or(command.function) != command.function) continue;
        if (fault.after != 0) {
            // The command still goes on to the later faults.
            --fault.after;
            continue;
        }
        if (fault.times != Fault::kAlways) --fault.times;
        return fault;
    }
    return std::nullopt;
}

}  // namespace gw::sim::dsp
