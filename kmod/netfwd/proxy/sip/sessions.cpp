#include "kmod/netfwd/proxy/sip/sessions.h"

namespace gw::proxy {
namespace {

constexpr std::array kCauseNames{"unknown", "closed call", "registry",  "ack",     "bye",    "cancel",
                                 "invite",  "register",    "info",      "message", "notify", "options",
                                 "prack",   "refer",       "subscribe", "update",  "block"};
static_assert(kCauseNames.size() == raw(ReleaseCause::kBlock) + 1);

constinit uint32_t _sip_ses_id = 0;

// An empty tag matches any.
prx_sipses* prx_sipses_cid(SipSessions& sessions, std::string_view call_id, std::string_view from_tag,
                           std::string_view to_tag = {}) {
    const uint32_t hash = ELFHash(call_id);
    return sessions.bucket(hash).find([&](const prx_sipses& session) {
        return session.hash == hash && session.call_id.view() == call_id &&
               (from_tag.empty() || session.from_tag.view() == from_tag) &&
               (to_tag.empty() || session.to_tag.view() == to_tag);
    });
}

void prx_sipses_update(prx_sipses& session, std::string_view to_tag, const char* reason) {
    trc_printf(kTraceDetail, "   ->: update totag, %s\n\r", reason);
    session.to_tag.assign(to_tag);
}

const char* or_null(const Identifier& value) { return value.empty() ? "null" : value.c_str(); }

void trace_identity(const prx_sipses& session) {
    trace_session_id(session.id);
    trc_printf(kTraceSessions, "   ->: cid=%s[]\n\r", or_null(session.call_id));
    trc_printf(kTraceDetail, "   ->: ftag=%s[]\n\r", or_null(session.from_tag));
    trc_printf(kTraceDetail, "   ->: ttag=%s[]\n\r", or_null(session.to_tag));
}

}  // namespace

prx_sipreq* prx_sipreq_alloc(LineCode code, CSeq cseq) {
    auto* const message = kernel::create<prx_sipreq>();
    if (message != nullptr) *message = {.code = code, .cseq = cseq};
    return message;
}

void prx_sipreq_add(Messages& messages, prx_sipreq* message) { messages.append(message); }

prx_sipreq* prx_sipreq_get(const Messages& messages, LineCode code, CSeq cseq) {
    return messages.find([&](const prx_sipreq& seen) { return seen.code == code && seen.cseq == cseq; });
}

prx_sipreq* prx_sipreq_getmethod(const Messages& messages, LineCode code, Method cseq_method) {
    return messages.find([&](const prx_sipreq& seen) { return seen.code == code && seen.cseq.method == cseq_method; });
}

void SessionSide::vacate() {
    client = nullptr;
    seizure.release();
    sent.clear();
    received.clear();
}

void Identifier::assign(std::string_view text) {
    length_ = copy_bytes(mutable_bytes_of(text_).first(kLongest), text_bytes(text));
    text_[length_] = '\0';
}

const char* prx_cause_string(ReleaseCause cause) { return kCauseNames[raw(cause)]; }

bool fits_session(const SipMessage& message) {
    return message.call_id.size() <= Identifier::kLongest && message.from_tag.size() <= Identifier::kLongest &&
           message.to_tag.size() <= Identifier::kLongest;
}

prx_sipses* prx_search_session(SipSessions& sessions, const SipMessage& message) {
    prx_sipses* const session = prx_sipses_cid(sessions, message.call_id, message.from_tag);
    if (session == nullptr) {
        prx_sipses* const reverse = prx_sipses_cid(sessions, message.call_id, message.to_tag);
        if (reverse != nullptr && reverse->to_tag.empty()) prx_sipses_update(*reverse, message.from_tag, "reverse");
        return reverse;
    }
    if (message.to_tag.empty() || session->to_tag.view() == message.to_tag) return session;
    if (session->to_tag.empty()) {
        prx_sipses_update(*session, message.to_tag, "new");
        return session;
    }

    // A forked request is answered under several tags.
    if (prx_sipses* const exact = prx_sipses_cid(sessions, message.call_id, message.from_tag, message.to_tag)) {
        return exact;
    }
    prx_sipses_update(*session, message.to_tag, "change");
    return session;
}

prx_sipses* prx_sipses_alloc(const SipMessage& message, prx_sipcli& master) {
    auto* const session = kernel::create<prx_sipses>();
    if (session == nullptr) return nullptr;

    session->hash = ELFHash(message.call_id);
    session->id = _sip_ses_id++;
    session->started = prx_getrtc();
    session->master.client = &master;
    session->call_id.assign(message.call_id);
    session->from_tag.assign(message.from_tag);
    session->to_tag.assign(message.to_tag);
    return session;
}

void prx_sipses_add(SipSessions& sessions, prx_sipses* session) { sessions.bucket(session->hash).append(session); }

void prx_sipses_release(SipSessions& sessions) {
    sessions.erase_if([](const prx_sipses&) { return true; });
}

unsigned end_sessions_of_master(SipSessions& sessions, const prx_sipcli& master) {
    unsigned ended = 0;
    sessions.erase_if([&](const prx_sipses& session) {
        if (session.master.client != &master) return false;
        trc_printf(kTraceMain, " s ->: [%u]\n\r", ended++);
        trace_identity(session);
        if (session.timer.running()) trc_printf(kTraceMain, " s ->:  delete a timer...\n\r");
        if (session.slave.seizure.client() != nullptr) trc_printf(kTraceMain, " s ->:  decrease slave usage...\n\r");
        return true;
    });
    return ended;
}

void prx_close_sipses(SipSessions& sessions) {
    sessions.erase_if([now = gwk_jiffies()](const prx_sipses& session) {
        if (!session.timer.expired(now)) return false;
        trc_printf(kTraceMain, "k_thrd: releasing %s session...\n\r", prx_cause_string(session.timer.cause()));
        trace_identity(session);
        return true;
    });
}

void restart_sip_session_ids() { _sip_ses_id = 0; }

}  // namespace gw::proxy
