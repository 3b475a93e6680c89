#include "app/callctl/registration/nat.h"

#include <arpa/inet.h>

#include "app/callctl/gwlnk/sender.h"
#include "app/callctl/registration/korb.h"
#include "app/syslink/nat_client.h"

namespace gw::callctl {
namespace {

core::Guarded<NatMapping> last_mapping;

}  // namespace

void start_nat_test() {
    if (!syslink::ptPktCmnCheckSTUNEnabled()) return;
    syslink::ptPktCmnStartSTUNProc(syslink::StunProcedure::kBinding, ntohl(g_dwKORPIpAddr), kKorbUdpPort);
}

NatTest collect_nat_test() {
    if (!syslink::ptPktCmnCheckSTUNEnabled()) return NatTest::kOff;

    switch (syslink::ptPktCmnGetSTUNProcState()) {
        case syslink::PT_STUN_STATE_IDLE: return NatTest::kIdle;
        case syslink::PT_STUN_STATE_RUNNING: return NatTest::kRunning;
        case syslink::PT_STUN_STATE_FAILED: last_mapping.store({}); return NatTest::kFailed;
        case syslink::PT_STUN_STATE_DONE:
            if (const auto mapped = syslink::ptPktCmnGetSTUNCurMappedAddr()) {
                last_mapping.store({mapped->address, mapped->port, syslink::ptPktCmnCheckSTUNRepPeerNATEnv()});
            }
            return NatTest::kDone;
        default: return NatTest::kOff;
    }
}

std::optional<NatMapping> nat_mapping() {
    const NatMapping mapping = last_mapping.load();
    if (mapping.address == 0) return std::nullopt;
    return mapping;
}

}  // namespace gw::callctl
