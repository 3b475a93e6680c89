// The company that a board has unless it is told --no-peers: a KORB that answers every call and connects it to a far
// party who hums a tone, and a phone on each line. On a board in TE mode the phones play the exchange.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "sim/models/far_party/far_party.h"
#include "sim/models/korb/calls.h"
#include "sim/models/phone/phone.h"
#include "sim/world/world.h"

namespace gw::sim {

inline constexpr double kFarPartyHz = 700;

// Make it before the power comes on. Any thread may call.
class Peers {
public:
    Peers(World& world, unsigned lines);

    [[nodiscard]] const Korb& korb() const { return korb_; }
    [[nodiscard]] const KorbCalls& calls() const { return calls_; }

    // Null until the board has registered: only then is it known which side the lines are.
    [[nodiscard]] std::shared_ptr<phone::Phone> phone(unsigned line) const;

    // Null until a call on that port has been connected.
    [[nodiscard]] std::shared_ptr<const far_party::FarParty> far_party(unsigned port) const;

private:
    void plug_phones_in();
    void connect_voice(unsigned port);
    void disconnect_voice(unsigned port);

    World& world_;
    const unsigned lines_;

    mutable std::mutex mutex_;
    std::optional<phone::Side> side_;
    std::vector<std::shared_ptr<phone::Phone>> phones_;
    std::map<unsigned, std::shared_ptr<far_party::FarParty>> far_parties_;

    Korb korb_;
    KorbCalls calls_;
    std::jthread thread_;
};

}  // namespace gw::sim
