// What the fuzzers share: a check that stops the run, and netfwd loaded for one input that is read as steps.
#pragma once

#include <algorithm>
#include <chrono>
#include <tuple>

#include "common/bytes.h"
#include "kmod/kernel/kernel.h"
#include "sim/clock/clock.h"
#include "sim/kernel/machine.h"
#include "tests/fuzz/finding.h"
#include "tests/support/relay_traffic.h"

namespace gw::test {

template <typename Record>
void must(unsigned command, const Record& record) {
    require(netfwd_command(command, record) == 0);
}

// Loads netfwd on a clock a minute on, so that the last input's fragments and neighbours are forgotten, and reads the
// input as steps of a kind, a choice and up to 255 bytes. Afterwards every allocation may succeed again, `finish` reads
// what it likes, and the unloaded module must have freed everything.
template <typename SetUp, typename Step, typename Finish>
void fuzz_netfwd(Bytes input, SetUp set_up, Step step, Finish finish) {
    [[maybe_unused]] static const bool frozen = (sim::clock::freeze(), true);
    sim::clock::advance(std::chrono::minutes{1});
    sim::kernel::take_log();
    set_up();
    for (ByteReader in{input}; in.remaining() >= 3;) {
        const uint8_t kind = in.u8();
        const uint8_t choice = in.u8();
        const size_t length = in.u8();
        step(kind, choice, in.bytes(std::min(length, in.remaining())));
    }
    sim::kernel::fail_allocations_after(-1);
    finish();
    if_exit();
    require(sim::kernel::live_allocations() == 0);
}

}  // namespace gw::test
