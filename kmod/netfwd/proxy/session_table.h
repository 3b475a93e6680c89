// A hash table that owns its sessions. Like List, it has no destructor: its owner empties it.
#pragma once

#include "kmod/netfwd/proxy/addresses.h"
#include "kmod/netfwd/relay/local_time.h"

namespace gw::proxy {

inline relay::CalendarTime prx_getrtc() { return relay::calendar_time(relay::local_time().seconds); }

template <typename Session>
class SessionTable {
public:
    static constexpr uint32_t kBuckets = 512;

    [[nodiscard]] List<Session>& bucket(uint32_t hash) { return buckets_[hash % kBuckets]; }

    template <typename Action>
    void for_each(Action action) const {
        for (const List<Session>& sessions : buckets_) {
            for (Session& session : sessions) action(session);
        }
    }

    template <typename Predicate>
    void erase_if(Predicate matches) {
        for (List<Session>& sessions : buckets_) sessions.erase_if(matches);
    }

private:
    std::array<List<Session>, kBuckets> buckets_{};
};

}  // namespace gw::proxy
