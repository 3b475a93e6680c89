// A station's TEI management (Q.921 5.3).
#include <utility>

#include "sim/models/phone/station.h"

namespace gw::sim::phone {
namespace {

constexpr uint8_t kManagementEntity = 0x0F;
constexpr clock::Duration kT202 = std::chrono::seconds{2};
// Requests sent before the station gives up.
constexpr unsigned kN202 = 3;

}  // namespace

std::optional<uint8_t> Station::tei() const {
    const std::lock_guard lock{mutex_};
    return tei_;
}

void Station::request_tei() {
    const std::lock_guard lock{mutex_};
    // A terminal that has a TEI keeps it; forget_tei() has to come first for a new one.
    if (!tei_) ask_for_tei();
}

void Station::verify_tei() {
    const std::lock_guard lock{mutex_};
    if (tei_) send_identity(Identity::kVerify, 0, *tei_);
}

void Station::forget_tei() {
    const std::lock_guard lock{mutex_};
    // The group TEI stands for all of them.
    drop_tei(kGroupTei);
}

void Station::check_tei(uint8_t tei) {
    const std::lock_guard lock{mutex_};
    send_identity(Identity::kCheckRequest, 0, tei);
}

void Station::remove_tei(uint8_t tei) {
    const std::lock_guard lock{mutex_};
    // Sent twice in case one is lost, as there is no acknowledgement to wait for.
    send_identity(Identity::kRemove, 0, tei);
    send_identity(Identity::kRemove, 0, tei);
    drop_tei(tei);
}

void Station::on_management(Bytes message) {
    ByteReader reader{message};
    const uint8_t entity = reader.u8();
    const uint16_t reference = reader.be16();
    const auto type = static_cast<Identity>(reader.u8());
    // The low bit is the extension bit: 0x81 gives TEI 64, 0xFF gives 127.
    const uint8_t tei = reader.u8() >> 1;
    // One check after the reads covers a message that is too short at whatever point.
    if (!reader.ok() || entity != kManagementEntity) return;

    options_.side == Side::kTerminal ? as_terminal(type, reference, tei) : as_exchange(type, reference, tei);
}

void Station::as_terminal(Identity type, uint16_t reference, uint8_t tei) {
    const bool addressed = tei_ && (tei == *tei_ || tei == kGroupTei);
    // The reference tells this terminal's answer from those for others on the bus. Stopping T202
    // makes a repeated assignment ineffective.
    if (type == Identity::kAssigned && t202_.running() && reference == reference_) {
        t202_.stop();
        take_tei(tei);
    } else if (type == Identity::kCheckRequest && addressed && !faults_.ignore_tei_checks) {
        // Names the terminal's own TEI, also when the check was for the whole group.
        send_identity(Identity::kCheckResponse, static_cast<uint16_t>(random_()), *tei_);
    } else if (type == Identity::kRemove && addressed) {
        drop_tei(tei);
    }
}

void Station::as_exchange(Identity type, uint16_t reference, uint8_t tei) {
    // A terminal's doubt about its TEI is met with a check of that TEI.
    if (type == Identity::kVerify) return send_identity(Identity::kCheckRequest, 0, tei);
    if (type != Identity::kRequest) return;

    // Takes the lowest automatic TEI without a link, from 64 to 126. Reaching 127 means that none
    // is left.
    uint8_t unused = kFirstAutomaticTei;
    while (links_.contains(unused)) ++unused;
    if (faults_.deny_tei || unused == kGroupTei) return send_identity(Identity::kDenied, reference, kGroupTei);
    // Goes out before take_tei(), which may send waiting messages on a link that the terminal can
    // use only once it knows its TEI.
    send_identity(Identity::kAssigned, reference, unused);
    take_tei(unused);
}

void Station::send_identity(Identity type, uint16_t reference, uint8_t tei) {
    Octets message(5);
    // Shifts the TEI past the extension bit, so 64 becomes 0x81.
    ByteWriter{message}.u8(kManagementEntity).be16(reference).u8(raw(type)).u8(static_cast<uint8_t>(tei << 1 | 1));
    transmit({.sapi = kSapiManagement, .information = std::move(message)});
}

void Station::ask_for_tei() {
    // A running T202 means that a request is already under way, which will serve this caller too.
    if (options_.side != Side::kTerminal || t202_.running()) return;
    identity_requests_ = 0;
    on_t202();
}

// Serves for the first request as well as for each expiry. Requests go out at about 0, 2 and 4
// seconds; at 6 the count is 3, so what waited is dropped and a release is reported.
void Station::on_t202() {
    if (identity_requests_++ == kN202) {
        link_wanted_ = false;
        unsent_.clear();
        return indicate({.kind = Indication::Kind::kReleased});
    }
    // A new reference for each try, so a late answer to an earlier one no longer matches.
    reference_ = static_cast<uint16_t>(random_());
    send_identity(Identity::kRequest, reference_, kGroupTei);
    t202_.start(kT202);
}

void Station::take_tei(uint8_t tei) {
    tei_ = tei;
    DataLink& link = link_of(tei);
    // Both waiting items are cleared as they are taken, so a repeated call for the same TEI, as an
    // exchange makes for frame after frame, does not send them again.
    if (std::exchange(link_wanted_, false)) link.establish();
    for (Octets& message : std::exchange(unsent_, {})) link.send(std::move(message));
}

// A fixed TEI is the station's for good: only its link ends.
void Station::drop_tei(uint8_t tei) {
    for (auto at = links_.begin(); at != links_.end();) {
        const bool meant = tei == kGroupTei || tei == at->first;
        // Ends the link while it still exists, before the next line may erase it.
        if (meant) at->second.abandon();
        at = meant && at->first != options_.fixed_tei ? links_.erase(at) : std::next(at);
    }
    // Restores the rule that tei_ has a link: the fixed one's entry is not erased, and without a
    // fixed TEI the station has none.
    if (tei_ && !links_.contains(*tei_)) tei_ = options_.fixed_tei;
}

}  // namespace gw::sim::phone
