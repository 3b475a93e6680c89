#include "app/syslink/stack_thread.h"

#include "app/core/ethernet_driver.h"
#include "app/syslink/timers.h"

namespace gw::syslink {
namespace {

constexpr size_t kStackBytes = 0x40000;
constexpr PtMsgQParamType2 kTerminate{PT_SUBMSG_TERMINATE, 0x8282DEAD, 0x5454DEAD};
constexpr int kStartSteps = 10;
constexpr uint32_t kStartStepMs = 1;
constexpr int kStopSteps = 10;
constexpr uint32_t kStopStepMs = 5;

// Threads of every run, from their creation to the end of their last pass.
std::atomic<int> g_unfinished_threads{0};

}  // namespace

bool StackThread::open_queue(PtMsgQMode mode) {
    queue_ = ptMsgQOpen(object_, mode);
    return queue_ != kNoQueue;
}

bool StackThread::start(bool (*pass)()) {
    run_ = std::make_shared<Run>();
    ++g_unfinished_threads;
    thread_ = core::UT_ThreadCreate(
        [run = run_, name = name_, pass] {
            core::setthreadname(name);
            run->active = true;
            while (!run->stopping && pass()) {
            }
            core::delthreadname();
            run->active = false;
            --g_unfinished_threads;
        },
        kStackBytes);
    if (!thread_) --g_unfinished_threads;
    for (int step = 0; thread_ && !run_->active && step < kStartSteps; ++step) ptTmrMSleep(kStartStepMs);
    return static_cast<bool>(thread_);
}

void StackThread::stop() {
    if (!thread_) return;

    // A full queue drains while the thread runs.
    const PtMsgQHandle queue = ptMsgQOpen(object_, PT_MSGQ_MODE_SND);
    const auto tell = [&] {
        return ptMsgQSendType2Msg(queue, object_, PtMessage::GenCmd, kTerminate.SubMsg, kTerminate.Value1,
                                  kTerminate.Value2) == 0;
    };
    bool told = tell();
    for (int step = 0; run_->active && step < kStopSteps; ++step) {
        ptTmrMSleep(kStopStepMs);
        if (!told) told = tell();
    }

    // Start-up's rollback must not hang on a thread that is stuck, in a callback for instance.
    run_->stopping = true;
    if (run_->active) {
        core::UT_ThreadDetach(thread_);
    } else {
        core::UT_ThreadJoin(thread_);
    }
}

// Another 50 ms holds a whole pass of a thread that is merely slow: a 30 ms socket wait and a 10 ms pause, besides its
// work. One that is still busy after that is stuck.
bool StackThread::earlier_runs_have_ended() {
    for (int step = 0; g_unfinished_threads > 0 && step < kStopSteps; ++step) ptTmrMSleep(kStopStepMs);
    return g_unfinished_threads == 0;
}

Bytes StackThread::receive(PtMsgQBuffer& buffer) const {
    const int length = ptMsgQReceive(queue_, buffer);
    return Bytes{buffer}.first(length < 0 ? 0 : length);
}

bool StackThread::is_terminate_message(Bytes message) const {
    const auto header = ptMsgQReadHeaderAll(message);
    return header && header->SenderID == object_ && header->Message == PtMessage::GenCmd &&
           ptMsgQGetParamType2(message) == kTerminate;
}

}  // namespace gw::syslink
