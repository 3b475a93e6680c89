// SIP sessions: a dialog, the client that holds it, and the messages seen in it.
#pragma once

#include "kmod/netfwd/proxy/clients.h"
#include "kmod/netfwd/proxy/session_table.h"
#include "kmod/netfwd/proxy/session_timer.h"
#include "kmod/netfwd/proxy/sip/scanner.h"

namespace gw::proxy {

// A count for each status code, for each method, and for all else.
class prx_sipstat {
public:
    void count(LineCode code) { ++counts_[index_of(code)]; }
    [[nodiscard]] uint32_t operator[](LineCode code) const { return counts_[index_of(code)]; }

private:
    static constexpr size_t kStatuses = kLastStatus - kFirstStatus + 1;
    static constexpr size_t kOthers = kStatuses + kUpdate - kAck + 1;

    static constexpr size_t index_of(LineCode code) {
        if (is_status(code)) return code - kFirstStatus;
        return is_method(code) ? kStatuses + code - kAck : kOthers;
    }

    std::array<uint32_t, kOthers + 1> counts_{};
};

struct SipStatistics {
    prx_sipstat sent;
    prx_sipstat retransmitted;
};

struct prx_sipcli : Client {
    prx_sipcli* next = nullptr;
    SipStatistics statistics;  // of the messages that it has sent
};

// One for each distinct message.
struct prx_sipreq {
    prx_sipreq* next = nullptr;
    LineCode code = 0;
    CSeq cseq{};
    uint32_t count = 1;
};

using Messages = List<prx_sipreq>;

// Null when there is no memory.
[[nodiscard]] prx_sipreq* prx_sipreq_alloc(LineCode code, CSeq cseq);
void prx_sipreq_add(Messages& messages, prx_sipreq* message);

[[nodiscard]] prx_sipreq* prx_sipreq_get(const Messages& messages, LineCode code, CSeq cseq);
// The first with that line code in a transaction of that method.
[[nodiscard]] prx_sipreq* prx_sipreq_getmethod(const Messages& messages, LineCode code, Method cseq_method);

struct SessionSide {
    SessionSide() = default;
    SessionSide(const SessionSide&) = delete;
    SessionSide& operator=(const SessionSide&) = delete;
    ~SessionSide() { vacate(); }

    void vacate();

    prx_sipcli* client = nullptr;
    Seizure seizure;  // not held for a REGISTER, nor by a slave that has joined by itself
    Messages sent;    // by the client
    Messages received;
};

// A Call-ID or a tag.
class Identifier {
public:
    static constexpr size_t kLongest = 259;

    // A longer text is cut.
    void assign(std::string_view text);

    [[nodiscard]] std::string_view view() const { return {text_.data(), length_}; }
    [[nodiscard]] const char* c_str() const { return text_.data(); }
    [[nodiscard]] bool empty() const { return length_ == 0; }

private:
    size_t length_ = 0;
    std::array<char, kLongest + 1> text_{};
};

enum class ReleaseCause : uint8_t {
    kUnknown,
    kClosedCall,
    kRegistry,
    kAck,
    kBye,
    kCancel,
    kInvite,
    kRegister,
    kInfo,
    kMessage,
    kNotify,
    kOptions,
    kPrack,
    kRefer,
    kSubscribe,
    kUpdate,
    kBlock,
};

[[nodiscard]] const char* prx_cause_string(ReleaseCause cause);

struct prx_sipses {
    prx_sipses* next = nullptr;
    uint32_t hash = 0;  // of the Call-ID
    uint32_t id = 0;
    relay::CalendarTime started{};
    prx_sestmr<ReleaseCause, prx_cause_string> timer;
    SessionSide master;  // always has a client
    SessionSide slave;   // has one when the call is between two clients
    Identifier call_id;
    Identifier from_tag;
    Identifier to_tag;
};

using SipSessions = SessionTable<prx_sipses>;

// Whether a session has room for the message's Call-ID and tags. The next two take only such a message.
[[nodiscard]] bool fits_session(const SipMessage& message);

// The message's session, in either direction of the dialog. The session takes on the far side's tag.
[[nodiscard]] prx_sipses* prx_search_session(SipSessions& sessions, const SipMessage& message);

// A new session, in no table yet; null when there is no memory.
[[nodiscard]] prx_sipses* prx_sipses_alloc(const SipMessage& message, prx_sipcli& master);
void prx_sipses_add(SipSessions& sessions, prx_sipses* session);

// Frees every session.
void prx_sipses_release(SipSessions& sessions);

// Gives their number.
unsigned end_sessions_of_master(SipSessions& sessions, const prx_sipcli& master);

// Ends those whose timer has run out.
void prx_close_sipses(SipSessions& sessions);

void restart_sip_session_ids();

}  // namespace gw::proxy
