// The SRTP and SRTCP contexts, each one direction of one stream. Under the packet lock.
#pragma once

#include "kmod/netfwd/relay/list.h"
#include "kmod/netfwd/relay/security/selector.h"
#include "kmod/netfwd/relay/security/srtp_keys.h"

namespace gw::relay {

struct SrtpCounters {
    uint64_t packets = 0;
    uint64_t e_ssrc = 0;
    uint64_t e_win = 0;  // too old
    uint64_t e_rp = 0;   // repeated
    uint64_t e_mki = 0;
    uint64_t e_expr = 0;  // the keys have expired
    uint64_t e_auth = 0;
    uint64_t e_hwau = 0;  // no digest could be had
    uint64_t e_hwcr = 0;  // the cipher failed
    uint64_t e_etc = 0;   // malformed, or too long
};

struct srtp_ctx {
    srtp_ctx* next = nullptr;
    Selector selector{};
    SrtpKind kind = SrtpKind::kRtp;
    bool bound = false;  // to its SSRC; else it takes that of the stream
    bool index_given = false;
    uint32_t ssrc = 0;
    uint32_t created = 0;  // local time, in seconds

    SrtpCounters counters{};
    IndexState index{};
    KeySet keys{};
    KeySet next_keys{};

    [[nodiscard]] bool has_started() const { return counters.packets != 0; }
};

using SrtpList = List<srtp_ctx>;
extern constinit SrtpList srtp_head_rx;
extern constinit SrtpList srtp_head_tx;

// The first that matches, or null. An SSRC of 0 stands for any.
[[nodiscard]] inline srtp_ctx* srtp_head_target(const SrtpList& list, const Selector& selector, uint32_t ssrc = 0) {
    return list.find([&](const srtp_ctx& context) {
        return context.selector.matches(selector) && (ssrc == 0 || context.ssrc == ssrc);
    });
}

// Makes the next keys current, if the current ones have expired and there are any.
void srtp_copy_session(srtp_ctx& context);

}  // namespace gw::relay
