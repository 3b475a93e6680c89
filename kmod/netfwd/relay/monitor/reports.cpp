#include "kmod/netfwd/relay/monitor/reports.h"

#include "kmod/netfwd/relay/address_text.h"
#include "kmod/netfwd/relay/control_device.h"
#include "kmod/netfwd/relay/monitor/profiling.h"
#include "kmod/netfwd/relay/tables.h"

namespace gw::relay {
namespace {

constexpr char kStatisticsName[] = "relay_stat";
constexpr char kPortsName[] = "relay_ports";

void if_relay_show_stat(gwk_report* report) {
    const kernel::PacketLock lock;
    HeadCounters total;
    for_each_head([&total](const if_head& head) {
        total.rx += head.counters.rx;
        total.tx += head.counters.tx;
        total.drop += head.counters.drop;
        total.drop_ssrc += head.counters.drop_ssrc;
        total.mc_gen += head.counters.mc_gen;
    });

    gwk_report_printf(report, "VERSION=%s\n\r", kRevision);
    gwk_report_printf(report, "CPU: %u %u\n\r", hook_profile.spent.seconds, hook_profile.spent.microseconds);
    gwk_report_printf(report, "TOTAL PACKETS: %u %u %u %u %u\n\r", total.rx, total.tx, total.drop, total.drop_ssrc,
                      total.mc_gen);
}

void show_head(gwk_report* report, const if_head& head) {
    const HeadCounters& count = head.counters;
    gwk_report_printf(report, "%5u: %10u %10u %10u %10u %10u %10u %10u type: %x\n\r", head.local.port, count.rx,
                      count.tx, count.drop, count.drop_ssrc, count.drop_cr, count.drop_ip, count.mc_gen, head.flags);

    if (head.has(kHeadMulticast)) gwk_report_printf(report, "      mc: %s\n\r", _inet_htoa(head.local.address).data());
    if (head.has(kHeadSourceLock)) {
        gwk_report_printf(report, "      ipf: %s:%d\n\r", _inet_htoa(head.source_lock.address).data(),
                          head.source_lock.port);
    }
    if (head.has(kHeadSsrcFilter)) gwk_report_printf(report, "      f_ssrc: %08x\n\r", head.expected_ssrc);
    if (head.has(kHeadSsrcLock)) {
        gwk_report_printf(report, "      nf_ssrc: %08x, s_cnt=%u, r_cnt=%u\n\r", head.expected_ssrc,
                          head.ssrc_lock.needed, head.ssrc_lock.seen);
    }
    for (const DiscardList::Slot& slot : head.discard_list.slots) {
        if (slot.used) gwk_report_printf(report, "      d_ssrc: %08x, discard=%u\n\r", slot.ssrc, slot.discarded);
    }
}

const char* device_label(OutDevice device) {
    if (device == OutDevice::kNet) return "net";
    return device == OutDevice::kDsp ? "dsp" : "lo";
}

void show_node(gwk_report* report, int number, const if_node& node) {
    gwk_report_printf(report, "\t[%02d] %10u     out_dev: %s", number, node.sent, device_label(node.device));
    if (node.has(abi::NODE_MODE_SSRC_CNV)) gwk_report_printf(report, "  ssrc_cnv: %08x", node.ssrc);
    gwk_report_printf(report, "\n\r");
    gwk_report_printf(report, "\t     src %s:%d %s\n\r", _inet_htoa(node.source.address).data(), node.source.port,
                      mac_text(node.source_mac).data());
    gwk_report_printf(report, "\t     dst %s:%d %s (len=%d)\n\r", _inet_htoa(node.destination.address).data(),
                      node.destination.port, mac_text(node.destination_mac).data(), node.destination_mac_length);
}

void if_relay_show_ports(gwk_report* report) {
    const kernel::PacketLock lock;
    gwk_report_printf(report,
                      "P_NUM:         RX         TX       DROP  DROP_SSRC    DROP_CR    DROP_IP     MC_GEN\n\r");
    for_each_head([report](const if_head& head) {
        show_head(report, head);
        int number = 0;
        for (const if_node& node : head.nodes) show_node(report, ++number, node);
    });
}

constexpr gwk_proc_operations kStatisticsFile{if_relay_show_stat, nullptr};
constexpr gwk_proc_operations kPortsFile{if_relay_show_ports, nullptr};

}  // namespace

bool if_create_file() {
    hook_profile = {};
    if (gwk_create_proc_file(kStatisticsName, &kStatisticsFile) != 0) return false;
    if (gwk_create_proc_file(kPortsName, &kPortsFile) == 0) return true;

    gwk_remove_proc_file(kStatisticsName);
    return false;
}

void if_remove_file() {
    gwk_remove_proc_file(kPortsName);
    gwk_remove_proc_file(kStatisticsName);
}

}  // namespace gw::relay
