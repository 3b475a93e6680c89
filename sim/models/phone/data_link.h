// Multiple frame operation on one data link (Q.921 clause 5), with the basic rate's window of one frame.
#pragma once

#include <chrono>
#include <deque>
#include <functional>

#include "sim/clock/timer.h"
#include "sim/models/phone/lapd_frame.h"

namespace gw::sim::phone {

// What layer 2 tells the layer above.
struct Indication {
    enum class Kind : uint8_t { kData, kUnitData, kEstablished, kReleased };

    Kind kind = Kind::kData;
    uint8_t tei = kGroupTei;
    Octets message{};
};

struct LinkParameters {
    clock::Duration t200 = std::chrono::seconds{1};
    clock::Duration t203 = std::chrono::seconds{10};
    unsigned n200 = 3;
};

class DataLink {
public:
    struct Wiring {
        std::function<void(const Frame&)> transmit;
        std::function<void(Indication)> indicate;
    };

    DataLink(uint8_t tei, LinkParameters parameters, Wiring wiring);

    // On an established link this is a re-establishment.
    void establish();
    void release();

    // Ends the link without a frame: the line or the TEI is gone.
    void abandon();

    // Establishes the link first where needed. The message waits through a re-establishment, but not a release.
    void send(Octets message);

    void set_busy(bool busy);
    void set_refusing(bool refusing) { refusing_ = refusing; }

    void receive(const Frame& frame);
    void run_timers();

    [[nodiscard]] bool established() const { return state_ == State::kEstablished || state_ == State::kTimerRecovery; }
    [[nodiscard]] bool all_acknowledged() const { return queue_.empty(); }

private:
    enum class State : uint8_t { kReleased, kAwaitingEstablishment, kAwaitingRelease, kEstablished, kTimerRecovery };

    void on_sabme(const Frame& frame);
    void on_disc(const Frame& frame);
    void on_ua(const Frame& frame);
    void on_dm(const Frame& frame);
    void on_information(const Frame& frame);
    void on_supervisory(const Frame& frame);
    void on_t200();

    void enter_established();
    [[nodiscard]] bool take_acknowledgement(uint8_t nr);
    void resume_sending();
    void send_next();
    void enquire();
    void await_answer(State state, Frame::Kind command);
    void command(Frame::Kind kind);
    void respond(Frame::Kind kind, bool final);
    [[nodiscard]] Frame::Kind receiver_status() const { return own_busy_ ? Frame::Kind::kRnr : Frame::Kind::kRr; }

    uint8_t tei_;
    LinkParameters parameters_;
    Wiring wiring_;

    State state_ = State::kReleased;
    std::deque<Octets> queue_;  // its first message has the number V(A)
    bool outstanding_ = false;  // that message has been sent, so V(S) is V(A) + 1
    uint8_t va_ = 0;
    uint8_t vr_ = 0;
    unsigned retries_ = 0;
    bool own_busy_ = false;
    bool peer_busy_ = false;
    bool rejecting_ = false;
    bool refusing_ = false;
    clock::Timer t200_;
    clock::Timer t203_;
};

}  // namespace gw::sim::phone
