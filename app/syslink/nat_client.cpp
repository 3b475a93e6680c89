#include "app/syslink/nat_client.h"

#include <mutex>

#include "app/syslink/delivery.h"
#include "app/syslink/nat_messages.h"
#include "app/syslink/nat_server.h"
#include "app/syslink/timers.h"

namespace gw::syslink {

std::atomic<bool> g_blPtSTUNEnabled{false};
std::atomic<uint32_t> g_ulPtMappedSigIPAddr{0};

namespace {

constexpr uint8_t kBindingStep = 0;
constexpr uint8_t kChangePortStep = 4;
constexpr uint8_t kNoStep = 5;
constexpr size_t kProcedure = 5;  // its state follows the steps'

constexpr uint32_t kReplyWaitMs = 4000;

struct Client {
    StunProcedure type = StunProcedure::kBinding;
    uint8_t step = kNoStep;
    uint32_t server_address = 0;
    uint16_t error_code = 0;
    StunPeer replier;
    bool reporting = false;
};

// Guards all that follows. It is held while a request is sent, so that no reply can overtake the start of its step.
std::mutex g_mutex;
Client g_client;
std::array<PtStunState, 6> g_auiPtSTUNTestState;
uint16_t g_usPtMappedSigPort = 0;
std::optional<PtTmrID> g_uiSTUNClientTmrID;

// Who reports the end of a procedure.
constexpr Delivery kByReply{PtMessage::GenRep, PT_SUBMSG_STUN_RESULT, {}, PT_MSGQ_OBJ_PROT_RX};
constexpr Delivery kByTimeOut{PtMessage::GenRep, PT_SUBMSG_STUN_TIMEOUT, {}, PT_MSGQ_OBJ_PROT_TX};

bool running() { return g_auiPtSTUNTestState[kProcedure] == PT_STUN_STATE_RUNNING; }

bool ended() {
    return g_blPtSTUNEnabled && (g_auiPtSTUNTestState[kProcedure] & (PT_STUN_STATE_DONE | PT_STUN_STATE_FAILED)) != 0;
}

Endpoint mapped_address() { return {g_ulPtMappedSigIPAddr, g_usPtMappedSigPort}; }

void set_mapped_address(Endpoint mapped) {
    g_ulPtMappedSigIPAddr = mapped.address;
    g_usPtMappedSigPort = mapped.port;
}

void stop_timer() {
    if (g_uiSTUNClientTmrID) ptTmrKill(*g_uiSTUNClientTmrID);
    g_uiSTUNClientTmrID.reset();
}

void end_step(PtStunState outcome) {
    stop_timer();
    g_auiPtSTUNTestState[g_client.step] = outcome;
    g_client.step = kNoStep;
}

void ptPktCmnReportSTUNClientResultByMsgQ(Delivery report) {
    if (!g_client.reporting) return;
    const PtAddrInfo mapped{mapped_address()};
    report.payload = mapped.bytes();
    deliver(report);
}

void finish(PtStunState step, PtStunState procedure, const Delivery& report) {
    end_step(step);
    g_auiPtSTUNTestState[kProcedure] = procedure;
    if (procedure == PT_STUN_STATE_FAILED) set_mapped_address({});
    ptPktCmnReportSTUNClientResultByMsgQ(report);
}

// Silence after the change of port is a result too: the NAT filters by port, and the mapped address holds.
void finish_unanswered(PtStunState change_port_outcome) {
    if (g_client.step == kBindingStep) {
        finish(PT_STUN_STATE_FAILED, PT_STUN_STATE_FAILED, kByTimeOut);
    } else {
        finish(change_port_outcome, PT_STUN_STATE_DONE, kByTimeOut);
    }
}

void ptPktTxSTUNTmrCB(PtTmrID id, uint32_t /*param1*/, uintptr_t /*param2*/) {
    const std::lock_guard lock{g_mutex};
    if (g_uiSTUNClientTmrID == id && running()) finish_unanswered(PT_STUN_STATE_FAILED);
}

bool begin_step(uint8_t step, const BindRequest& request) {
    g_client.step = step;
    g_auiPtSTUNTestState[step] = PT_STUN_STATE_RUNNING;
    if (!ptPktTxMakeAndSendSTUNBindReqMsg(request)) return false;

    // A step without a timer could run for ever.
    const auto timer = ptTmrRegister({.milliseconds = kReplyWaitMs, .callback = ptPktTxSTUNTmrCB});
    if (timer) g_uiSTUNClientTmrID = timer->id;
    return timer.has_value();
}

void plan_steps(StunProcedure type) {
    g_auiPtSTUNTestState.fill(type == StunProcedure::kFull ? PT_STUN_STATE_IDLE : PT_STUN_STATE_SKIP);
    if (type == StunProcedure::kChangePort) g_auiPtSTUNTestState[kChangePortStep] = PT_STUN_STATE_IDLE;
}

// The mapped address keys the authenticator, so nobody but the server that is being asked may touch it.
bool awaited(const ReceivedPacket& packet) { return running() && packet.source.address == g_client.server_address; }

bool note_replier(const ReceivedPacket& packet) {
    const auto claimed = ptPktCmnGetSTUNAddrTLV(packet.sub_control_tlvs(), PT_STUN_TLV_SRC_ADDR);
    g_client.replier = claimed ? StunPeer{*claimed, packet.source} : StunPeer{};
    return claimed.has_value();
}

void switch_test(bool on) {
    stop_timer();
    g_client.step = kNoStep;
    g_blPtSTUNEnabled = on;
    g_auiPtSTUNTestState[kProcedure] = on ? PT_STUN_STATE_IDLE : PT_STUN_STATE_DISABLED;
}

}  // namespace

void ptPktCmnInitSTUNVars() {
    reset_nat_server();

    const std::lock_guard lock{g_mutex};
    g_client = {};
    set_mapped_address({});
    g_auiPtSTUNTestState.fill(PT_STUN_STATE_DISABLED);
    switch_test(g_blPtSTUNEnabled);
}

int ptPktCmnStartSTUNProc(StunProcedure type, uint32_t server_address, uint16_t server_port) {
    const std::lock_guard lock{g_mutex};
    if (!g_blPtSTUNEnabled || type > StunProcedure::kFull || running()) return -1;

    plan_steps(type);
    g_auiPtSTUNTestState[kProcedure] = PT_STUN_STATE_RUNNING;
    g_client.type = type;
    g_client.server_address = server_address;
    g_client.error_code = 0;
    if (begin_step(kBindingStep, {{server_address, server_port}})) return 0;

    end_step(PT_STUN_STATE_ERROR);
    g_auiPtSTUNTestState[kProcedure] = PT_STUN_STATE_FAILED;
    set_mapped_address({});
    return -1;
}

void ptPktRxProcessSubCtlSTUNBindRep(const ReceivedPacket& packet) {
    const std::lock_guard lock{g_mutex};
    if (!awaited(packet)) return;

    const auto mapped = ptPktCmnGetSTUNAddrTLV(packet.sub_control_tlvs(), PT_STUN_TLV_MAPPED_ADDR);
    const auto changed = ptPktCmnGetSTUNAddrTLV(packet.sub_control_tlvs(), PT_STUN_TLV_CHANGED_ADDR);
    if (!note_replier(packet) || !mapped || !changed) {
        finish(PT_STUN_STATE_ERROR, PT_STUN_STATE_FAILED, kByReply);
        return;
    }
    if (g_client.type == StunProcedure::kFull) return;

    if (g_client.step == kBindingStep) set_mapped_address(*mapped);
    if (g_client.type == StunProcedure::kBinding || g_client.step == kChangePortStep) {
        finish(PT_STUN_STATE_DONE, PT_STUN_STATE_DONE, kByReply);
        return;
    }

    end_step(PT_STUN_STATE_DONE);
    if (!begin_step(kChangePortStep, {.server = packet.source, .change = kChangePort})) {
        finish(PT_STUN_STATE_ERROR, PT_STUN_STATE_FAILED, kByReply);
    }
}

// One that lacks its source or its code decides nothing: the step's timer runs on.
void ptPktRxProcessSubCtlSTUNBindErrRep(const ReceivedPacket& packet) {
    const std::lock_guard lock{g_mutex};
    if (!awaited(packet) || !note_replier(packet)) return;

    if (const auto code = ptPktCmnGetSTUNErrCodeTLV(packet.sub_control_tlvs())) {
        g_client.error_code = *code;
        finish(PT_STUN_STATE_ERROR, PT_STUN_STATE_FAILED, kByReply);
    }
}

void stun_request_lost() {
    const std::lock_guard lock{g_mutex};
    if (running()) finish_unanswered(PT_STUN_STATE_ERROR);
}

bool ptPktCmnCheckSTUNEnabled() { return g_blPtSTUNEnabled; }

PtStunState ptPktCmnGetSTUNProcState() {
    return g_blPtSTUNEnabled ? ptPktCmnGetSTUNStepState(kProcedure) : PT_STUN_STATE_DISABLED;
}

PtStunState ptPktCmnGetSTUNStepState(size_t step) {
    const std::lock_guard lock{g_mutex};
    return step < g_auiPtSTUNTestState.size() ? g_auiPtSTUNTestState[step] : PT_STUN_STATE_DISABLED;
}

StunProcedure ptPktCmnGetSTUNProcType() {
    const std::lock_guard lock{g_mutex};
    return g_client.type;
}

uint16_t stun_error_code() {
    const std::lock_guard lock{g_mutex};
    return g_client.error_code;
}

std::optional<Endpoint> ptPktCmnGetSTUNCurMappedAddr() {
    const std::lock_guard lock{g_mutex};
    return ended() ? std::optional{mapped_address()} : std::nullopt;
}

std::optional<StunPeer> ptPktCmnGetSTUNRepPeerAddr() {
    const std::lock_guard lock{g_mutex};
    return ended() ? std::optional{g_client.replier} : std::nullopt;
}

bool stun_procedure_ended() {
    const std::lock_guard lock{g_mutex};
    return ended();
}

bool ptPktCmnCheckSTUNRepPeerNATEnv() {
    const std::lock_guard lock{g_mutex};
    return g_client.replier.behind_nat();
}

void ptPktCmnEnableSTUN(bool on) {
    const std::lock_guard lock{g_mutex};
    switch_test(on);
}

void ptPktCmnEnableSTUNReportByMsgQ(bool on) {
    const std::lock_guard lock{g_mutex};
    g_client.reporting = on;
}

void ptPktCmnForceSTUNMappedAddr(Endpoint mapped) {
    const std::lock_guard lock{g_mutex};
    set_mapped_address(mapped);
}

}  // namespace gw::syslink
