#include "kmod/netfwd/proxy/sip/timer_rules.h"

namespace gw::proxy {
namespace {

using Timer = decltype(prx_sipses::timer);

// In ticks.
constexpr uint32_t kLinger = 200;  // the dialog is over, but for retransmissions
constexpr uint32_t kTransaction = 1800;
constexpr uint32_t kUnansweredInvite = 6600;
constexpr uint32_t kClearing = 13000;
constexpr uint32_t kProceedingInvite = 13200;

struct Wait {
    uint32_t ticks;
    ReleaseCause cause;
};

// In the order of the methods' codes.
constexpr std::array<Wait, kUpdate - kAck + 1> kWaitAfterRequest{{
    {kTransaction, ReleaseCause::kAck},
    {kClearing, ReleaseCause::kBye},
    {kClearing, ReleaseCause::kCancel},
    {kUnansweredInvite, ReleaseCause::kInvite},
    {kTransaction, ReleaseCause::kInfo},
    {kTransaction, ReleaseCause::kMessage},
    {kTransaction, ReleaseCause::kNotify},
    {kTransaction, ReleaseCause::kOptions},
    {kTransaction, ReleaseCause::kPrack},
    {kTransaction, ReleaseCause::kRegister},
    {kTransaction, ReleaseCause::kRefer},
    {kTransaction, ReleaseCause::kSubscribe},
    {kTransaction, ReleaseCause::kUpdate},
}};

uint32_t prx_timer_val(LineCode method) { return kWaitAfterRequest[method - kAck].ticks; }
ReleaseCause prx_cause_val(LineCode method) { return kWaitAfterRequest[method - kAck].cause; }

void wait_as_after(Timer& timer, LineCode method) { timer.set(prx_timer_val(method), prx_cause_val(method)); }

unsigned prx_sipreq_count(const Messages& messages, LineCode code) {
    unsigned count = 0;
    for (const prx_sipreq& seen : messages) count += seen.code == code ? 1 : 0;
    return count;
}

bool has_request(const Messages& messages, Method method) {
    return prx_sipreq_getmethod(messages, method, method) != nullptr;
}

void after_request(Timer& timer, LineCode method, const Messages& same_way, const Messages& other_way) {
    switch (method) {
        case kAck:
            if (timer.runs_for(ReleaseCause::kAck)) timer.set(kLinger, ReleaseCause::kAck);
            break;
        case kBye:
        case kCancel:
        case kRegister: wait_as_after(timer, method); break;
        case kInvite:
            // A re-INVITE must not put a limit on the call.
            if (prx_sipreq_count(same_way, kInvite) + prx_sipreq_count(other_way, kInvite) <= 1) {
                wait_as_after(timer, method);
            }
            break;
        default:
            // Nor must any other request within a call.
            if (!has_request(same_way, kInvite) && !has_request(other_way, kInvite)) wait_as_after(timer, method);
    }
}

void end_after_ack(Timer& timer, const Messages& requests, ReleaseCause cause) {
    has_request(requests, kAck) ? timer.set(kLinger, cause) : wait_as_after(timer, kAck);
}

void after_invite_response(Timer& timer, LineCode status, const Messages& requests) {
    const unsigned status_class = status / 100;
    if (status == 100 || status_class == 3) {
        timer.set(kProceedingInvite, ReleaseCause::kInvite);
    } else if ((status >= 180 && status <= 183) || status_class == 2) {
        timer.stop();
    } else if (status_class == 4) {
        end_after_ack(timer, requests, ReleaseCause::kCancel);
    } else if (status_class >= 5) {
        timer.set(kLinger, ReleaseCause::kInvite);
    }
}

void after_response(Timer& timer, LineCode status, CSeq cseq, const Messages& requests) {
    if (prx_sipreq_get(requests, cseq.method, cseq) == nullptr) return;

    const bool concludes = status == 200 || status >= 400;
    switch (cseq.method) {
        case kInvite: after_invite_response(timer, status, requests); break;
        case kBye:
        case kCancel:
            if (concludes) end_after_ack(timer, requests, prx_cause_val(cseq.method));
            break;
        case kRegister:
            if (status == 100) wait_as_after(timer, kRegister);
            if (concludes) timer.set(kLinger, ReleaseCause::kRegister);
            break;
        default: break;
    }
}

}  // namespace

void prx_sipreq_set(prx_sipses& session, const Messages& same_way, const Messages& other_way,
                    const SipMessage& message) {
    if (is_method(message.code)) {
        after_request(session.timer, message.code, same_way, other_way);
    } else {
        after_response(session.timer, message.code, message.cseq, other_way);
    }
}

void limit_stray_session(prx_sipses& session) {
    if (!session.timer.running()) session.timer.set(kTransaction, ReleaseCause::kUnknown);
}

}  // namespace gw::proxy
