#pragma once

#include <atomic>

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

    // Returns when the thread has ended, so that the caller may free what it used.
    void stop();

    // The next message of its queue; empty when there is none.
    [[nodiscard]] Bytes receive(PtMsgQBuffer& buffer) const;
    [[nodiscard]] bool is_terminate_message(Bytes message) const;

private:
    const char* name_;
    PtMsgQObject object_;
    PtMsgQHandle queue_ = kNoQueue;
    core::UT_Thread thread_;
    std::atomic<bool> active_{false};
};

}  // namespace gw::syslink
