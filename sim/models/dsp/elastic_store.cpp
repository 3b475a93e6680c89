/*
 * Queues samples as they arrive and hands them out by elapsed clock time; what cannot be paid at
 * once stays owed to a later call.
 */
#include "sim/models/dsp/elastic_store.h"

#include <algorithm>

#include "sim/clock/clock.h"
#include "sim/models/audio/g711.h"

namespace gw::sim::dsp {
namespace {

constexpr size_t kCapacity = 30 * audio::kSampleRate;
constexpr size_t kPatience = 250 * audio::kSamplesPerMs;  // of real time; more than the longest packet

}  // namespace

bool ElasticStore::put(Bytes samples) {
    if (samples_.size() + samples.size() > kCapacity) return false;
    samples_.insert(samples_.end(), samples.begin(), samples.end());
    // take() counts this down in clock samples, so real time is scaled by the clock's speed.
    patience_ = kPatience * clock::speed();
    return true;
}

Octets ElasticStore::take(size_t elapsed, uint8_t silence) {
    owed_ += elapsed;
    const auto end = samples_.begin() + static_cast<ptrdiff_t>(std::min(owed_, samples_.size()));
    Octets due(samples_.begin(), end);
    samples_.erase(samples_.begin(), end);

    patience_ -= std::min(patience_, elapsed);
    if (patience_ == 0) due.resize(owed_, silence);
    // With 160 owed and 100 queued, 60 stay owed; once patience is gone, silence settles them.
    owed_ -= due.size();
    return due;
}

}  // namespace gw::sim::dsp
