// Feeds the link's receive side a run of datagrams. Each is a control byte, a 16-bit length and its bytes.
#include <netinet/in.h>

#include <cstdlib>
#include <vector>

#include "app/core/addressing.h"
#include "app/core/settings.h"
#include "app/syslink/dispatch.h"
#include "app/syslink/nat_client.h"
#include "app/syslink/queue/queues.h"
#include "app/syslink/receive_thread.h"
#include "app/syslink/retransmission_buffers.h"
#include "app/syslink/stack.h"
#include "app/syslink/timers.h"
#include "app/syslink/transmit_thread.h"
#include "sim/clock/clock.h"
#include "sim/models/korb/link_codec.h"
#include "tests/fuzz/finding.h"

namespace {

using namespace gw;
using namespace gw::syslink;
using gw::test::require;

constexpr uint32_t kKorb = ipv4(127, 0, 0, 2);

// The bits of the control byte.
constexpr uint8_t kSeal = 0x01;  // length, checksum and authenticator are put right
constexpr uint8_t kOnGroup = 0x02;
constexpr uint8_t kFromStranger = 0x04;
constexpr uint8_t kStartNatTest = 0x08;
constexpr uint8_t kLetTimePass = 0x10;

bool set_up() {
    sim::clock::freeze();
    core::load_settings();
    core::g_dwLocalIpAddr = htonl(ipv4(127, 0, 0, 253));
    core::g_oMacAddress.store({2, 0, 0, 0, 0, 5});
    return prepare_stack(PT_INIT_FLAG_STUN) && open_receive_side() && open_transmit_side();
}

void let_time_pass() {
    sim::clock::advance(std::chrono::seconds{2});
    ptTmrAppTimerProcess();
}

void feed(uint8_t control, Bytes bytes) {
    const uint32_t source = (control & kFromStranger) != 0 ? kKorb + 1 : kKorb;
    std::vector<uint8_t> datagram(bytes.begin(), bytes.end());
    if (const auto decoded = sim::korb::decode(bytes, source); decoded && (control & kSeal) != 0) {
        datagram = sim::korb::encode(decoded->packet, source);
    }

    if ((control & kStartNatTest) != 0) ptPktCmnStartSTUNProc(static_cast<StunProcedure>(control >> 6), kKorb, 5588);
    ptPktRxProcessPkt({datagram, {source, PT_SIG_PORT}, (control & kOnGroup) != 0});
    while (ptPktTxMsgQProcess() == QueueStep::kWorked) {
    }
    if ((control & kLetTimePass) != 0) let_time_pass();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const PtMsgQHandle inbox = set_up() ? ptMsgQOpen(PT_MSGQ_OBJ_APP_MAIN, PT_MSGQ_MODE_RCV_NB) : kNoQueue;
    require(inbox != kNoQueue);

    for (ByteReader in{{data, size}}; !in.empty();) {
        const uint8_t control = in.u8();
        const size_t length = in.be16();
        feed(control, in.bytes(std::min(length, in.remaining())));
    }

    // Whatever came, every delivery is well formed, the NAT test ends and no packet stays stored.
    for (PtMsgQBuffer message; ptMsgQReceive(inbox, message) > 0;) require(ptMsgQGetParamType3(message).has_value());
    while (retransmission_buffer_use() != BufferUse{} || ptPktCmnGetSTUNProcState() == PT_STUN_STATE_RUNNING) {
        let_time_pass();
    }
    return 0;
}
