// The KORB's half of Q.931: it decides the calls on the board's circuits, on either side of the interface.
//
//     sim::KorbCalls calls{korb};
//     calls.dial(0, {"11"});
//     ASSERT_TRUE(wait_until([&] { return calls.call(0).active(); }));
//
// It takes the KORB's Q.931 events, on a thread of its own. Any thread may call, and no call waits.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "sim/models/korb/korb.h"
#include "sim/models/q931/call.h"

namespace gw::sim {

struct KorbCallOptions {
    q931::Habits habits{};

    // Where the voice stream is connected and disconnected. They run on the model's thread and may give commands.
    std::function<void(unsigned port)> on_answered{};
    std::function<void(unsigned port)> on_cleared{};  // after on_answered
};

struct KorbCall : q931::CallRecord {
    std::optional<uint8_t> failure;  // the reason of the error event that ended it
};

class KorbCalls {
public:
    explicit KorbCalls(Korb& korb, KorbCallOptions options = {});

    // For calls that begin from now on.
    void set_habits(q931::Habits habits);

    // The port is the B channel, whatever `dialling` says.
    void dial(unsigned port, q931::Dialling dialling);
    void answer(unsigned port);
    void hang_up(unsigned port);

    // The port's latest call; an empty record if it has had none.
    [[nodiscard]] KorbCall call(unsigned port) const;

    // Everything decided so far has reached the board.
    [[nodiscard]] bool settled() const;

private:
    struct Circuit {
        q931::Call call;
        std::optional<uint8_t> failure{};
    };

    void pass();
    void on_event(unsigned port, const KorbEvent& event);
    void follow_voice(unsigned port);
    q931::Call& begin_call(unsigned port);
    void command(unsigned port, const q931::Message& message);

    Korb& korb_;
    mutable std::mutex mutex_;
    KorbCallOptions options_;
    std::map<unsigned, Circuit> circuits_;
    std::map<unsigned, bool> speaking_;

    // What is to be done outside the lock, in order: commands wait for the board's acknowledgement.
    std::vector<std::function<void()>> actions_;
    bool acting_ = false;

    std::jthread thread_;
};

}  // namespace gw::sim
