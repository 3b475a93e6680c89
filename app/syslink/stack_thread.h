#pragma once

#include <atomic>
#include <memory>

#include "app/core/ut/threads.h"
#include "app/syslink/queue/queues.h"

namespace gw::syslink {

// One of the stack's two threads, with the queue that it reads. It is stopped by a message through that queue.
class StackThread {
public:
    StackThread(const char* name, PtMsgQObject object) : name_(name), object_(object) {}

    [[nodiscard]] bool open_queue(PtMsgQMode mode);

    // Runs `pass` over and over, until that returns false.
    [[nodiscard]] bool start(bool (*pass)());

    // Tells the thread to end and waits 50 ms at most. A thread that is still busy then is left to end by itself,
    // after the pass that it is in; that pass goes on with what every run shares (the queue's handle, the timers, the
    // retransmission records), so no stack may start until earlier_runs_have_ended().
    void stop();

    // For a start, once every stack thread has been stopped: true when none of them is still in its pass. One that
    // is gets 50 ms more to end.
    [[nodiscard]] static bool earlier_runs_have_ended();

    // The next message of its queue; empty when there is none.
    [[nodiscard]] Bytes receive(PtMsgQBuffer& buffer) const;
    [[nodiscard]] bool is_terminate_message(Bytes message) const;

private:
    // One run of the thread. It stays with a thread that is left behind, so a later start cannot mistake it.
    struct Run {
        std::atomic<bool> active{false};
        std::atomic<bool> stopping{false};
    };

    const char* name_;
    PtMsgQObject object_;
    PtMsgQHandle queue_ = kNoQueue;
    core::UT_Thread thread_;
    std::shared_ptr<Run> run_;
};

}  // namespace gw::syslink
