/*
 * Runs the far side of the board's calls and the phones on its lines. A background thread waits
 * for the KORB to be registered with and then makes the phones, whose side depends on the board's.
 * The call callbacks attach a humming far party to a port and silence it afterwards. One mutex
 * guards the phones, the far parties and the side, and the getters hand out shared pointers, so an
 * object stays alive for its user after it has been replaced here.
 */
#include "sim/gwsim/peers.h"

#include "sim/models/korb/link.h"
#include "sim/models/korb/voice.h"

namespace gw::sim {

Peers::Peers(World& world, unsigned lines)
    : world_(world),
      lines_(lines),
      calls_(korb_, {.on_answered = [this](unsigned port) { connect_voice(port); },
                     .on_cleared = [this](unsigned port) { disconnect_voice(port); }}) {
    // Each wait is bounded so that a stop request is noticed between two of them. The thread is
    // the last member and so the first destroyed: it is joined while the KORB still exists.
    thread_ = std::jthread{[this](const std::stop_token& stop) {
        while (!stop.stop_requested()) {
            if (korb_.await_registration(Korb::Limit{50})) plug_phones_in();
        }
    }};
}

std::shared_ptr<phone::Phone> Peers::phone(unsigned line) const {
    const std::lock_guard lock{mutex_};
    return line < phones_.size() ? phones_[line] : nullptr;
}

std::shared_ptr<const far_party::FarParty> Peers::far_party(unsigned port) const {
    const std::lock_guard lock{mutex_};
    return far_parties_.contains(port) ? far_parties_.at(port) : nullptr;
}

// A restart may have changed the side.
void Peers::plug_phones_in() {
    const phone::Side side = world_.board_is_network(0) ? phone::Side::kTerminal : phone::Side::kExchange;

    const std::lock_guard lock{mutex_};
    // The side is empty at first, so the first registration makes the phones; a later one with the
    // same side keeps them.
    if (std::exchange(side_, side) == side) return;
    phones_.clear();
    for (unsigned line = 0; line < lines_; ++line) {
        phones_.push_back(std::make_shared<phone::Phone>(world_.state() / ("line" + std::to_string(line)),
                                                         phone::PhoneOptions{.station = {.side = side}}));
    }
}

void Peers::connect_voice(unsigned port) {
    const auto party = std::make_shared<far_party::FarParty>();
    // The party comes first because the board must be told its port. If the connection fails, the
    // party is dropped and the map stays as it was.
    if (!korb_voice::connect_call(korb_, port, {.rtp_port = party->port()})) return;
    party->speak({korb_.link().board().address, korb_.rtp_port(port)}, far_party::sine_voice(kFarPartyHz));

    const std::lock_guard lock{mutex_};
    far_parties_[port] = party;
}

void Peers::disconnect_voice(unsigned port) {
    // A board that does not answer has no stream left either.
    static_cast<void>(korb_voice::disconnect_call(korb_, port));

    const std::lock_guard lock{mutex_};
    // The party stays in the map, so far_party() still finds it after the call, until the next
    // call on that port replaces it.
    if (far_parties_.contains(port)) far_parties_.at(port)->fall_silent();
}

}  // namespace gw::sim
