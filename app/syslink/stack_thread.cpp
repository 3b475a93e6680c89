#include "app/syslink/stack_thread.h"

#include "app/core/ethernet_driver.h"
#include "app/syslink/timers.h"

namespace gw::syslink {
namespace {

constexpr size_t kStackBytes = 0x40000;
constexpr PtMsgQParamType2 kTerminate{PT_SUBMSG_TERMINATE, 0x8282DEAD, 0x5454DEAD};
constexpr int kStartSteps = 10;
constexpr uint32_t kStartStepMs = 1;
constexpr uint32_t kStopStepMs = 5;

}  // namespace

bool StackThread::open_queue(PtMsgQMode mode) {
    queue_ = ptMsgQOpen(object_, mode);
    return queue_ != kNoQueue;
}

bool StackThread::start(bool (*pass)()) {
    thread_ = core::UT_ThreadCreate(
        [this, pass] {
            core::setthreadname(name_);
            active_ = true;
            while (pass()) {
            }
            core::delthreadname();
            active_ = false;
        },
        kStackBytes);
    for (int step = 0; thread_ && !active_ && step < kStartSteps; ++step) ptTmrMSleep(kStartStepMs);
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
    while (!tell() && active_) ptTmrMSleep(kStopStepMs);
    core::UT_ThreadJoin(thread_);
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
