#include "app/callctl/registration/registration.h"

#include "app/callctl/gwlnk/queues.h"
#include "app/callctl/gwlnk/sender.h"
#include "app/callctl/hooks.h"
#include "app/callctl/registration/call_id_set.h"
#include "app/callctl/registration/korb.h"
#include "app/callctl/registration/multicast.h"
#include "app/callctl/registration/nat.h"
#include "app/callctl/registration/polling.h"
#include "app/callctl/registration/status.h"
#include "app/core/addressing.h"
#include "app/core/console/print.h"
#include "app/core/watchdog.h"

namespace gw::callctl {
namespace {

// In ticks.
constexpr int32_t kPreparationLead = 10;
constexpr int32_t kNatTestRecheck = 5;
constexpr int32_t kRoutedInterval = 500;
constexpr int32_t kZtInterval = 2000;

// On the KORB's own link, a board also asks whichever KORB hears the group.
struct Attempt {
    bool unicast;
    int32_t interval;
};
constexpr std::array<Attempt, 3> kDirectAttempts{{{true, 7000}, {false, 8000}, {false, 9000}}};

constexpr int32_t kMaxAttemptsWithoutQueues = 10;

constexpr uint32_t kOptionNoDirectSend = 1;
constexpr uint32_t kOptionDhcp = 2;
constexpr uint8_t kRemoteBoard = 2;
constexpr uint8_t kSecurityCapabilities = 0x19;
constexpr std::array<uint8_t, 4> kPacketizations{1, 20, 2, 20};  // codec, ms

void write_mode(IeWriter& ies) {
    if (g_bRemoteMode) {
        ies.u8(GWS_IE_REMOTE_MODE, kRemoteBoard);
    } else {
        ies.be32(GWS_IE_OPTION_FLAGS, (g_blUseDirectSend ? 0 : kOptionNoDirectSend) | (g_bDhcpMode ? kOptionDhcp : 0));
    }
    if (const auto mapping = nat_mapping(); mapping && !korb_is_direct()) {
        ies.be32(GWS_IE_STUN_MAPPED_IP, mapping->address)
            .be16(GWS_IE_STUN_MAPPED_PORT, mapping->port)
            .u8(GWS_IE_NAT_ENV, mapping->korb_behind_nat ? 1 : 0);
    }
}

void write_channel_states(IeWriter& ies) {
    std::array<uint8_t, core::kMaxChannels> in_call{};
    for (Port port = 0; port < core::MAX_DEV_NO; ++port) in_call[port] = L3_GetState(port) != 0 ? 1 : 0;
    ies.bytes(GWS_IE_CHANNEL_STATE, Bytes{in_call}.first(core::MAX_DEV_NO));
}

void prepare_attempt() {
    if (link_queues_open()) {
        start_nat_test();
        return;
    }
    log_missing_link_queues();
    if (g_iRetryCnt > (korb_is_direct() ? 0 : kMaxAttemptsWithoutQueues)) core::reset_gw("DHCP >>> Restart!!!");
}

// A failed test does not hold the attempt back; it is repeated for the next.
bool nat_test_allows_attempt() {
    if (!link_queues_open()) return true;
    const NatTest state = collect_nat_test();
    if (state == NatTest::kIdle || state == NatTest::kFailed) start_nat_test();
    return state != NatTest::kIdle && state != NatTest::kRunning;
}

Attempt next_attempt() {
    Attempt attempt{true, kRoutedInterval};
    ++g_iRetryCnt;
    if (korb_is_direct()) {
        // Attempts made during calls, after the KORB was lost, may have taken the count beyond the round.
        const size_t number = std::min(static_cast<size_t>(g_iRetryCnt), kDirectAttempts.size());
        attempt = kDirectAttempts[number - 1];
        if (number == kDirectAttempts.size()) g_iRetryCnt = 0;
    }
    if (is_zt_system()) attempt.interval = kZtInterval;
    return attempt;
}

}  // namespace

std::atomic<StartPoint> g_oStartPoint;
std::atomic<bool> g_bSetCallID;
std::atomic<bool> g_bSetCadence;
std::atomic<bool> g_aucSoftRestartChan;
int32_t RetrySec;
int32_t g_iRetryCnt;

void Reg_GWLNK_Msg(bool unicast, StartPoint start_point) {
    IeWriter ies;
    ies.bytes(GWS_IE_MAC_ADDR, core::g_oMacAddress.load())
        .address(GWS_IE_IP_ADDR, core::g_dwLocalIpAddr)
        .u8(GWS_IE_BOARD_TYPE, board_type())
        .be16(GWS_IE_UDP_PORT, kKorbUdpPort)
        .u8(GWS_IE_PORT_NUM, core::MAX_DEV_NO)
        .u8(GWS_IE_CODEC, 0)
        .bytes(GWS_IE_PACKETIZATION, kPacketizations)
        .u8(GWS_IE_START_POINT, raw(start_point))
        .u8(GWS_IE_MAX_PORT_NUM, core::kMaxChannels);
    write_mode(ies);
    ies.u8(GWS_IE_SECURITY, kSecurityCapabilities)
        .address(GWS_IE_KORP_IP_ADDR, g_dwKORPIpAddr)
        .address(GWS_IE_GATEWAY_ADDR, core::g_dwRouterIpAddr);
    if (g_aucSoftRestartChan) write_channel_states(ies);

    Multicast_Membership_Drop_Add(0);
    Send_GWLNK_Msg(kRegistrationCallId, GWS_EVT_REGISTRATION, ies.body(),
                   unicast ? std::optional{g_szKORPIpAddr.load()} : std::nullopt);
}

void Process_IsdmRegGWLNK() {
    if (RetrySec == kPreparationLead) prepare_attempt();
    if (--RetrySec > 0) return;

    g_wSlot = 0;
    g_oSlot = 0;
    RetrySec = kNatTestRecheck;
    if (!nat_test_allows_attempt()) return;

    const Attempt attempt = next_attempt();
    RetrySec = attempt.interval;
    g_bDirectSend = false;
    Reg_GWLNK_Msg(attempt.unicast, g_oStartPoint);
    g_bSetCallID = false;
    g_bSetCadence = false;
}

int32_t staggered_delay() { return core::g_oMacAddress.load().back() % 5 * 100 + 100; }

void begin_registration(StartPoint start_point, int32_t delay) {
    g_oStartPoint = start_point;
    RetrySec = delay;
    g_iRetryCnt = 0;
    g_bSetCallID = false;
    g_bSetCadence = false;
    forget_refused_korb();
}

bool names_another_board(IeList ies) {
    const auto mac = ies.mac(GWS_IE_MAC_ADDR);
    return mac && *mac != core::g_oMacAddress.load();
}

void complete_registration() {
    g_bSetCadence = true;
    g_iRetryCnt = 0;
    set_poll_watch(is_zt_system());
    core::mt_printf("Process_GWLNK_Msg : g_bSetCadence >>> TRUE\r\n");
    g_aucSoftRestartChan = false;
}

}  // namespace gw::callctl
