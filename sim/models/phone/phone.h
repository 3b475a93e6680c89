// An ISDN phone, or the exchange that a T line leads to: basic calls after Q.931 on top of a Station.
//
//     Phone phone{board.path("line0")};
//     const auto id = phone.dial({"201"});
//     ASSERT_TRUE(wait_until([&] { return phone.call(id).active(); }));
//
// Every call is thread-safe and none waits.
#pragma once

#include <deque>

#include "sim/models/phone/station.h"
#include "sim/models/q931/call.h"

namespace gw::sim::phone {

struct PhoneOptions {
    StationOptions station{};
    q931::Habits habits{};
};

class Phone {
public:
    // Calls are numbered from 0 as they begin, in either direction.
    using CallId = size_t;

    explicit Phone(std::filesystem::path line, PhoneOptions options = {});

    // For the B channels, the data link and faults. Its indications are the phone's to take.
    [[nodiscard]] Station& station() { return station_; }

    // For calls that begin from now on.
    void set_habits(q931::Habits habits);

    CallId dial(q931::Dialling dialling);
    void answer(CallId id);
    void hang_up(CallId id);

    // Any other message of that call.
    void send(CallId id, q931::Message message);

    [[nodiscard]] size_t call_count() const;

    // An empty record for a call that has not begun.
    [[nodiscard]] q931::CallRecord call(CallId id) const;

private:
    struct Entry {
        uint8_t reference;  // as this end sends it, with the flag
        q931::Call call;
        clock::Timer t309{};
    };

    void pass();
    void on_message(Bytes octets);
    void on_link_lost();
    q931::Call& add_call(uint8_t reference);
    void transmit(uint8_t reference, const q931::Message& message);
    [[nodiscard]] Entry* find_live(uint8_t reference);
    [[nodiscard]] unsigned free_channel() const;
    [[nodiscard]] bool is_exchange() const { return options_.station.side == Side::kExchange; }

    mutable std::mutex mutex_;
    PhoneOptions options_;
    Station station_;
    std::deque<Entry> calls_;
    uint8_t last_reference_ = 0;
    std::jthread thread_;
};

}  // namespace gw::sim::phone
