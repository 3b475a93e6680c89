#include "app/callctl/voice/requests.h"

#include <map>
#include <optional>

#include "app/callctl/board/settings.h"
#include "app/callctl/log.h"
#include "app/callctl/voice/fax.h"
#include "app/core/clock.h"
#include "app/core/console/print.h"
#include "app/core/guarded.h"

namespace gw::callctl {
namespace {

using dspctl::CommandLevel;

// What the completion is expected to name. The expected status is always 0.
struct ResultNode {
    uint32_t connection = 0;
    CommandLevel level = CommandLevel::kConnection;
};

core::Guarded<std::map<uint32_t, ResultNode>> pstTree_g;  // by request id
std::atomic<uint32_t> uiReqId_g;

uint32_t GenerateReqId() { return ++uiReqId_g; }

dspctl::DctlRequest InitRequestStruct(dspctl::DctlReqCompletionCallback callback, bool asynchronous) {
    return {GenerateReqId(), asynchronous ? callback : nullptr};
}

void AddResNode(ResultNode node, uint32_t id) {
    log_trace("AddResNode: uiID=%u, ucCmdLevel=%d, uiTag=%u\n", node.connection, raw(node.level), id);
    pstTree_g.update([&](auto& nodes) { nodes[id] = node; });
}

std::optional<ResultNode> take_node(uint32_t id) {
    return pstTree_g.update([&](auto& nodes) -> std::optional<ResultNode> {
        const auto found = nodes.extract(id);
        if (found.empty()) return std::nullopt;
        return found.mapped();
    });
}

struct Completion {
    ResultNode actual;
    int status = 0;
    Bytes response;
    uint32_t id = 0;

    [[nodiscard]] bool succeeded() const { return status == 0 && response.empty(); }
};

// The answer's address as a 32-bit board shows it; 0 without an answer.
unsigned low_word(Bytes response) {
    return response.empty() ? 0 : static_cast<unsigned>(reinterpret_cast<uintptr_t>(response.data()));
}

// `claim` sees a known request first, and tells whether it has dealt with a failure.
template <typename Claim>
void check_result(const char* name, const Completion& done, Claim claim) {
    const auto tag = static_cast<int>(done.id);
    log_trace("%s :ENTRY\tTag:%d\n", name, tag);

    if (const auto expected = take_node(done.id); !expected) {
        log_error("TEST %s: Unknown response for ReqId %d\nuiConId=%u\nucCmdLevel=%dResult=%d\npvRetData=%x\n", name,
                  tag, done.actual.connection, raw(done.actual.level), done.status, low_word(done.response));
    } else {
        if (expected->connection != done.actual.connection || expected->level != done.actual.level) {
            log_error("TEST %s: Unexpected ConId or Cmd Level\n", name);
            log_error("TEST %s: Exp ConId %u, Exp CmdLevel %u Actual ConId %u Actual Cmd Level %u\n", name,
                      expected->connection, raw(expected->level), done.actual.connection, raw(done.actual.level));
        }
        if (done.succeeded()) log_trace("TEST %s: Results Matched for Request %u \n", name, done.id);
        if (!claim() && done.status != 0) {
            log_error("TEST %s: Result mismatch\nExpected=%d, received=%d", name, 0, done.status);
        }
    }
    log_trace("%s :EXIT\tTag:%d\n", name, tag);
}

}  // namespace

dspctl::DctlRequest begin_request(Port port, bool asynchronous) {
    const dspctl::DctlRequest request = InitRequestStruct(CheckResult_PEP, asynchronous);
    AddResNode({port, CommandLevel::kConnection}, request.ReqId);
    return request;
}

int settle_request(Port port, const dspctl::DctlRequest& request, int status) {
    if (status == 0) {
        CheckResult_PEP(port, CommandLevel::kConnection, 0, {}, request.ReqId);
    } else if (status != dspctl::DCTL_ERR_REQUEST_PENDING) {
        take_node(request.ReqId);
    }
    return status;
}

void CheckResult_PEP(uint32_t connection, CommandLevel level, int status, Bytes response, uint32_t ReqId) {
    const Completion done{{connection, level}, status, response, ReqId};
    check_result("CheckResult_PEP", done, [&] {
        return connection < core::kMaxChannels &&
               complete_t38_switch(static_cast<Port>(connection), ReqId, done.succeeded(), status);
    });
}

void CheckResult_P2P(uint32_t connection, CommandLevel level, int status, Bytes response, uint32_t ReqId) {
    check_result("CheckResult_P2P", {{connection, level}, status, response, ReqId}, [] { return false; });
}

bool CondDelay(unsigned seconds) {
    constexpr unsigned kStepMs = 10;
    const auto all_done = [] { return pstTree_g.update([](const auto& nodes) { return nodes.empty(); }); };
    for (unsigned waited = 0; waited < seconds * 1000 && !all_done(); waited += kStepMs) core::msleep(kStepMs);
    return all_done();
}

int32_t CreatePOTSEndPointPort(Port port, uint32_t device, dspctl::ConnectionType type) {
    log_trace("CreatePOTSEndPoint :ENTRY\n");
    const dspctl::DctlRequest request = begin_request(port);
    const uint8_t slot = core::TimeSlot_isdm[port];
    log_trace("Creating uiConId_g=%u on uiDevId=%u, TimeSlot_isdm[%d]=%d\n", port, device, port, slot);

    const int status =
        settle_request(port, request, dspctl::DCTL_CreateConnection(device, port, type, slot, g_TDMCodec, request));
    if (dspctl::accepted(status)) {
        log_trace("CreatePOTSEndPointPort :EXIT with SUCCESS\n");
        return port;
    }
    log_error("CreatePOTSEndPoint : Unable to create connection\n");
    log_trace("CreatePOTSEndPoint :EXIT with FAILURE\n");
    if (status == dspctl::DCTL_ERR_INVALID_CONNID)
        core::mt_printf("CreatePOTSEndPointPort = DCTL_ERR_INVALID_CONNID\r\n");

    // One that is left from a refused tear-down, or was made but not set up, is used and destroyed like any other.
    // The library takes a callback only for a connection that it holds.
    return dspctl::DCTL_RegisterEventCallback(port, dspctl::EventLevel::kConnection, nullptr) == 0 ? port : -1;
}

void GlobalInit() {
    pstTree_g.store({});
    uiReqId_g = 0;
}

}  // namespace gw::callctl
