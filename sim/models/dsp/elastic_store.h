// Turns samples that arrive in bursts into a stream that follows the DSP's clock.
//
// On a PC a source is late whenever its thread is. Filling each such gap with silence would tear tones and digits
// apart, so the store waits for a source that was heard lately and catches up afterwards. Only a source that has
// stopped is replaced by silence.
#pragma once

#include <cstddef>
#include <deque>

#include "sim/models/dsp/message.h"

namespace gw::sim::dsp {

class ElasticStore {
public:
    // False when the store is full and the samples are lost.
    bool put(Bytes samples);

    // What is due now that the clock has moved on by `elapsed` samples.
    [[nodiscard]] Octets take(size_t elapsed, uint8_t silence);

private:
    std::deque<uint8_t> samples_;
    size_t owed_ = 0;
    size_t patience_ = 0;
};

}  // namespace gw::sim::dsp
