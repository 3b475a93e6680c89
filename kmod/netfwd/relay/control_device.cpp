#include "kmod/netfwd/relay/control_device.h"

#include "common/abi/netfwd_trace.h"
#include "kmod/netfwd/relay/hooks.h"
#include "kmod/netfwd/relay/monitor/ipblock.h"
#include "kmod/netfwd/relay/monitor/ipdump.h"
#include "kmod/netfwd/relay/monitor/ipwatch.h"
#include "kmod/netfwd/relay/monitor/profiling.h"
#include "kmod/netfwd/relay/process_trace.h"
#include "kmod/netfwd/relay/security/crypto_commands.h"
#include "kmod/netfwd/relay/table_commands.h"
#include "kmod/netfwd/relay/tables.h"

namespace gw::relay {
namespace {

constexpr int kUnknownCommand = -1;
constexpr int kVersionLengthWithoutRecord = 200;
constexpr std::array<uint32_t, 2> kFeatures{1, 0};

template <typename Record>
int answer(uintptr_t argument, const Record& record) {
    kernel::write_user(argument, record);
    return 0;
}

int get_version_length(uintptr_t argument) {
    return argument == 0 ? kVersionLengthWithoutRecord : answer(argument, uint32_t{sizeof kRevision});
}

int set_profiling(bool on) {
    const kernel::PacketLock lock;
    hook_profile.on = on;
    return 0;
}

int relay_ioctl(unsigned command, uintptr_t argument) {
    using namespace abi;
    switch (command) {
        case IOCTL_SET_PORTMAP: return set_port_map(argument);
        case IOCTL_ADD_RELAY: return run_command(add_relay, argument);
        case IOCTL_DEL_RELAY: return run_command(delete_relay, argument);
        case IOCTL_ADD_RELAY_MC: return run_command(join_group, argument);
        case IOCTL_DEL_RELAY_MC: return run_command(leave_group, argument);
        case IOCTL_ADD_NODE: return run_command(add_node, argument);
        case IOCTL_DEL_NODE: return run_command(delete_node, argument);
        case IOCTL_GET_RELAY: return run_query(get_relay, argument);
        case IOCTL_SET_RELAY: return run_command(set_relay, argument);
        case IOCTL_GET_NAT_COUNT: return run_query(get_nat_count, argument);
        case IOCTL_GET_NAT_INFO: return get_nat_info(argument);
        case IOCTL_FIND_RELAY: return run_command(find_relay, argument);
        case IOCTL_FREE_RELAY: return run_command(free_relay, argument);
        case IOCTL_PROF_ON: return set_profiling(true);
        case IOCTL_PROF_OFF: return set_profiling(false);
        case IOCTL_GET_VERSION_LEN: return get_version_length(argument);
        case IOCTL_GET_VERSION: return answer(argument, kRevision);
        case IOCTL_PROC_TRACE: return if_proc_trace(argument);
        case IOCTL_SET_RFC2833: return run_command(set_telephone_events, argument);
        case IOCTL_GET_RFC2833: return run_query(get_telephone_event, argument);
        case IOCTL_SEND_RFC2833: return send_telephone_events(argument);
        case IOCTL_SET_SSRC: return run_command(set_ssrc, argument);
        case IOCTL_GET_REMOTE: return run_query(get_remote, argument);
        case IOCTL_GET_STAT_PORT: return run_query(get_port_statistics, argument);
        case IOCTL_GET_STAT: return run_query(get_statistics, argument);
        case IOCTL_GET_FEATURE: return answer(argument, kFeatures);
        case IOCTL_SET_DSSRC: return run_command(change_discard_list, argument);
        case IOCTL_GET_RTPTRACE: return get_rtp_trace(argument);
        case IOCTL_SET_SRCLOCK: return run_command(set_source_lock, argument);
        case IOCTL_SET_IPWATCH: return ipwatch_setup(kernel::read_user<uint32_t>(argument));
        case IOCTL_GET_IPWATCH: return run_query(take_detection, argument);
        case IOCTL_ADD_IPDUMP: return run_command(add_mirror_rule, argument);
        case IOCTL_DEL_IPDUMP: return run_command(delete_mirror_rules, argument);
        case IOCTL_ADD_IPDUMP2: return run_command(add_mirror_rule_with_port, argument);
        case IOCTL_SET_IPBLOCK: return run_command(ipblock_setconf, argument);
        case IOCTL_ADD_IPBLOCK: return run_command(add_filter_rules, argument);
        case IOCTL_DEL_IPBLOCK: return run_command(delete_filter_rules, argument);
        case IOCTL_GET_IPBLOCK: return run_query(get_filter_rule, argument);
        default: return kUnknownCommand;
    }
}

long if_ioctl(unsigned /*major*/, unsigned command, uintptr_t argument) {
    if (command >= abi::kFirstCryptoCommand) return crypto_ioctl(command, argument);
    if (command >= abi::kFirstProxyCommand) return proxy::proxy_ioctl(command, argument);
    return relay_ioctl(command, argument);
}

int if_open(unsigned /*major*/) { return 0; }

// Whoever closes the device clears the relay for all. SRTP contexts, the monitors and the proxy stay.
int if_close(unsigned /*major*/) {
    const kernel::PacketLock lock;
    crypto_close();
    if_head_release();
    return 0;
}

constexpr gwk_device_operations kOperations{.open = if_open, .release = if_close, .ioctl = if_ioctl};

}  // namespace

bool register_control_device() {
    if (gwk_register_device(abi::kNetfwdMajor, kDeviceName, &kOperations) == 0) return true;
    gwk_printk("%s:registering fail!\n", kDeviceName);
    return false;
}

void unregister_control_device() { gwk_unregister_device(abi::kNetfwdMajor); }

}  // namespace gw::relay
