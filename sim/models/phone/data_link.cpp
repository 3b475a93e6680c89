/*
 * Runs the link as a state machine driven by the layer above, by received frames and by
 * run_timers(), which the owner must call for timeouts to take effect. Frames leave through
 * Wiring::transmit, and news for the layer above through Wiring::indicate. A message stays at the
 * head of the queue until the peer acknowledges it, so a repeat or a re-establishment can send it
 * again. T200 runs while an answer is due or the peer is busy, T203 while an established link is
 * idle; starting one goes with stopping the other.
 */
#include "sim/models/phone/data_link.h"

#include <utility>

namespace gw::sim::phone {
namespace {

using Kind = Frame::Kind;

// Sequence numbers have 7 bits: 127 is followed by 0.
uint8_t successor(uint8_t number) { return (number + 1) % 128; }

}  // namespace

DataLink::DataLink(uint8_t tei, LinkParameters parameters, Wiring wiring)
    : tei_(tei), parameters_(parameters), wiring_(std::move(wiring)) {}

void DataLink::establish() {
    // A second call while waiting changes nothing, so it does not restart the retry count. The
    // queue is kept in either case.
    if (state_ != State::kAwaitingEstablishment) await_answer(State::kAwaitingEstablishment, Kind::kSabme);
}

void DataLink::release() {
    if (state_ == State::kReleased || state_ == State::kAwaitingRelease) return;
    queue_.clear();
    outstanding_ = false;
    // The release is indicated later, by abandon(), once the peer answers or the retries run out.
    await_answer(State::kAwaitingRelease, Kind::kDisc);
}

void DataLink::abandon() {
    queue_.clear();
    outstanding_ = false;
    t200_.stop();
    t203_.stop();
    // The state changes before the callback, which may therefore call send() and start anew. A
    // link already released gives no second indication.
    if (std::exchange(state_, State::kReleased) != State::kReleased) {
        wiring_.indicate({.kind = Indication::Kind::kReleased, .tei = tei_});
    }
}

void DataLink::send(Octets message) {
    queue_.push_back(std::move(message));
    if (state_ == State::kReleased) establish();
    // Does nothing until the link is established; resume_sending() then picks the message up.
    send_next();
}

void DataLink::set_busy(bool busy) {
    // The exchange comes first, so the flag is stored in every state, but the peer is told only of
    // a change on an established link.
    if (std::exchange(own_busy_, busy) != busy && established()) respond(receiver_status(), false);
}

void DataLink::receive(const Frame& frame) {
    switch (frame.kind) {
        case Kind::kSabme: return on_sabme(frame);
        case Kind::kDisc: return on_disc(frame);
        case Kind::kUa: return on_ua(frame);
        case Kind::kDm: return on_dm(frame);
        case Kind::kUi: return wiring_.indicate({Indication::Kind::kUnitData, tei_, frame.information});
        case Kind::kXid: return;
        case Kind::kFrmr:
            if (established()) establish();
            return;
        case Kind::kI:
        case Kind::kRr:
        case Kind::kRnr:
        case Kind::kRej: break;
    }

    if (established()) {
        frame.kind == Kind::kI ? on_information(frame) : on_supervisory(frame);
    } else if (state_ == State::kReleased && frame.command && frame.poll_final) {
        respond(Kind::kDm, true);
    }
}

void DataLink::run_timers() {
    if (t200_.expired()) on_t200();
    if (t203_.expired()) enquire();
}

void DataLink::on_sabme(const Frame& frame) {
    if (refusing_ || state_ == State::kAwaitingRelease) return respond(Kind::kDm, frame.poll_final);
    // On an established link this is a reset by the peer: enter_established() zeroes the numbers
    // and sends the unacknowledged message again as number 0.
    respond(Kind::kUa, frame.poll_final);

    // After a collision each end still waits for its own UA (5.5.5.1).
    if (state_ != State::kAwaitingEstablishment) enter_established();
}

void DataLink::on_disc(const Frame& frame) {
    const bool connected = established();
    respond(connected || state_ == State::kAwaitingRelease ? Kind::kUa : Kind::kDm, frame.poll_final);
    // The answer has to go out first. When both ends release at once, this end goes on waiting for
    // its own UA.
    if (connected) abandon();
}

void DataLink::on_ua(const Frame& frame) {
    // SABME and DISC go out with the poll bit, so only a UA with the final bit can answer them.
    if (!frame.poll_final) return;
    if (state_ == State::kAwaitingEstablishment) {
        enter_established();
    } else if (state_ == State::kAwaitingRelease) {
        abandon();
    }
}

void DataLink::on_dm(const Frame& frame) {
    if (!established()) {
        if (frame.poll_final) abandon();
    } else if (!frame.poll_final || state_ == State::kTimerRecovery) {
        establish();
    }
}

void DataLink::on_information(const Frame& frame) {
    // While busy the information is dropped and V(R) stays, so the peer must send it again.
    if (own_busy_) {
        if (frame.poll_final) respond(Kind::kRnr, true);
    } else if (frame.ns == vr_) {
        vr_ = successor(vr_);
        rejecting_ = false;
        // V(R) moves and the RR goes out before the indication, so a message sent from the
        // callback carries the new N(R).
        respond(Kind::kRr, frame.poll_final);
        wiring_.indicate({Indication::Kind::kData, tei_, frame.information});
    } else if (!std::exchange(rejecting_, true)) {
        respond(Kind::kRej, frame.poll_final);
    } else if (frame.poll_final) {
        respond(Kind::kRr, true);
    }

    // N(R) counts even when the information was dropped. In timer recovery sending has to wait for
    // the answer to the enquiry, which on_supervisory() handles.
    if (take_acknowledgement(frame.nr) && state_ == State::kEstablished && !outstanding_ && !peer_busy_) {
        resume_sending();
    }
}

void DataLink::on_supervisory(const Frame& frame) {
    peer_busy_ = frame.kind == Kind::kRnr;
    if (frame.command && frame.poll_final) respond(receiver_status(), true);
    if (!take_acknowledgement(frame.nr)) return;

    if (state_ == State::kTimerRecovery) {
        if (!frame.command && frame.poll_final) resume_sending();
    } else if (!outstanding_ || frame.kind != Kind::kRr) {
        resume_sending();
    }
}

void DataLink::on_t200() {
    if (state_ == State::kEstablished) return enquire();

    // With N200 at 3, SABME or DISC goes out four times before the link is abandoned. An enquiry
    // starts at 1, so it goes out three times before re-establishment.
    if (retries_++ == parameters_.n200) return state_ == State::kTimerRecovery ? establish() : abandon();
    command(state_ == State::kTimerRecovery     ? receiver_status()
            : state_ == State::kAwaitingRelease ? Kind::kDisc
                                                : Kind::kSabme);
}

void DataLink::enter_established() {
    va_ = vr_ = 0;
    peer_busy_ = rejecting_ = false;
    wiring_.indicate({.kind = Indication::Kind::kEstablished, .tei = tei_});
    resume_sending();
}

// An N(R) outside V(A) to V(S) is a sequence error, which re-establishes the link (5.8.2).
bool DataLink::take_acknowledgement(uint8_t nr) {
    if (nr == va_) return true;
    // With a window of one, only V(A) and its successor are possible: at 127 with a message
    // outstanding, 127 or 0. False tells the caller that the link is being re-established and it
    // must stop.
    if (!outstanding_ || nr != successor(va_)) {
        establish();
        return false;
    }
    va_ = nr;
    outstanding_ = false;
    queue_.pop_front();
    return true;
}

// Goes on from V(A): what the peer has not acknowledged by now is sent again.
void DataLink::resume_sending() {
    state_ = State::kEstablished;
    if (peer_busy_) {
        t203_.stop();
        // T200 watches over a busy peer: when it expires, on_t200() enquires whether the peer can
        // receive again.
        return t200_.start(parameters_.t200);
    }
    // Clearing the flag makes send_next() repeat the head of the queue under the same number, as
    // V(A) has not moved.
    outstanding_ = false;
    t200_.stop();
    t203_.start(parameters_.t203);
    send_next();
}

void DataLink::send_next() {
    if (state_ != State::kEstablished || outstanding_ || peer_busy_ || queue_.empty()) return;
    outstanding_ = true;
    wiring_.transmit({.kind = Kind::kI, .tei = tei_, .ns = va_, .nr = vr_, .information = queue_.front()});
    t203_.stop();
    t200_.start(parameters_.t200);
}

void DataLink::enquire() {
    await_answer(State::kTimerRecovery, receiver_status());
    // Must follow await_answer(), which sets the count to 0.
    retries_ = 1;
}

void DataLink::await_answer(State state, Kind kind) {
    state_ = state;
    retries_ = 0;
    t203_.stop();
    command(kind);
}

void DataLink::command(Kind kind) {
    wiring_.transmit({.kind = kind, .poll_final = true, .tei = tei_, .nr = vr_});
    t200_.start(parameters_.t200);
}

void DataLink::respond(Kind kind, bool final) {
    wiring_.transmit({.kind = kind, .command = false, .poll_final = final, .tei = tei_, .nr = vr_});
}

}  // namespace gw::sim::phone
