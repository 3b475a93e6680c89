#include "app/maint/commands/relay.h"

#include <arpa/inet.h>

#include <cerrno>
#include <cstdio>

#include "app/callctl/voice/relay_path.h"
#include "app/callctl/voice/start.h"
#include "app/core/clock.h"
#include "app/core/console/print.h"
#include "app/core/text.h"
#include "app/maint/commands/capture_report.h"
#include "app/maint/input/keyboard.h"
#include "app/maint/output.h"
#include "common/abi/netfwd_srtp.h"
#include "platform/devices.h"
#include "platform/proc_files.h"

namespace gw::maint {
namespace {

using core::format;
using core::mt_printf;

constexpr size_t kNone = std::string_view::npos;
constexpr std::string_view kLineEnd = "\n\r";
constexpr std::string_view kNoDriver = "driver is not support!\n\r";
constexpr uint32_t kPollsPerUnit = 100;

constexpr std::string_view kDumpUsage =
    "simple packet snapshot\n\r"
    " usage : rd[ump] port=port-num [ip=ip-address] [src|dest] [rx|tx]\n\r"
    "              [crypto] [stop] [decode] [esp|udpencap|rtp|rtcp] [wait=seconds]\n\r"
    "  arguments:\n\r"
    "   port-num: the udp port to capture\n\r"
    "   ip-address: ip address in dotted decimal, default=local\n\r"
    "   src|dest: target in ip/udp layer, source or destination, default=dest\n\r"
    "   rx|tx: machine in tcp/ip machines, rx or tx machine, default=rx\n\r"
    "   crypto: before the crypto engine or after, default=after crypto engine\n\r"
    "   decode: decode rtp/rtcp header information, default=not\n\r"
    "   esp|udpencap|rtp|rtcp: specifies the packet type\n\r"
    "   wait: waiting time in seconds, default=0.1 second\n\r"
    "   stop: deactivate capture\n\r";

// Empty when it cannot be read.
std::string prof_getRelayMisc(std::string_view name) { return platform::read_driver_file(name).value_or(""); }

int last_error() { return errno != 0 ? -errno : -EIO; }

// 0 or a negative error number.
int prof_setRelayDump(std::string_view text) {
    errno = 0;
    return platform::write_driver_file("relay_dump", text) ? 0 : last_error();
}

void print_first_line(std::string_view text) {
    constexpr size_t kLongest = 159;
    mnt_DumpPrint(text.substr(0, std::min(text.find(kLineEnd), kLongest)));
    mnt_DumpPrint(kLineEnd);
}

void release_srtp_contexts() {
    for (const uint32_t list : {0U, abi::kSrtpTransmit}) {
        abi::srtp_del_req request{.flags = list};
        const int result =
            platform::control_device(callctl::g_fdIpFilter, abi::IOCTL_DEL_SRTP, mutable_bytes_of(request));
        if (result < 0) mt_printf("error=%d\n\r", result);
    }
}

// The blocks of the list "RX" or "TX" that hold the filter word.
void print_srtp_list(std::string_view text, const char* list, std::string_view filter) {
    const std::string block_mark = format(" [%s INFO(index=", list);
    const std::string end_mark = format(" [%s INFO(end)]", list);
    const size_t end = text.find(end_mark);
    if (end == kNone) return;

    text = text.substr(0, end);
    for (size_t start = text.find(block_mark); start != kNone;) {
        const size_t next = text.find(block_mark, start + 1);
        if (const std::string_view block = text.substr(start, next - start); block.find(filter) != kNone) {
            mnt_DumpPrint(block);
        }
        start = next;
    }
    mnt_DumpPrint(end_mark + "\n\r");
}

bool has(const ParArgs& args, std::string_view text) { return mnt_getargline(args, text).has_value(); }

std::optional<PayloadKind> wanted_decoding(const ParArgs& args, uint16_t port) {
    if (!has(args, "decode")) return std::nullopt;
    if (has(args, "esp")) return PayloadKind::kEsp;
    if (has(args, "udpencap")) return PayloadKind::kEncapsulatedEsp;
    if (has(args, "rtcp")) return PayloadKind::kRtcp;
    if (has(args, "rtp")) return PayloadKind::kRtp;
    return port % 2 != 0 ? PayloadKind::kRtcp : PayloadKind::kRtp;
}

void await_capture(uint64_t polls, std::optional<PayloadKind> decoding) {
    for (; polls > 0 && !had_ctrlc(); --polls) {
        core::msleep(1);
        errno = 0;
        const auto text = platform::read_driver_file("relay_dump");
        if (!text) {
            mt_printf("mnt_ProcRelayDump, read, status=%d\n\r", last_error());
            return;
        }
        if (const auto report = capture_report(*text, decoding)) return mnt_DumpPrint(*report);
    }
}

}  // namespace

void mnt_ProcRelayPorts(const ParArgs& args) {
    mt_printf("\r\n");
    if (args.argc() == 1) return mnt_DumpPrint("\n\r [usage] rp[ort] port-number|all");
    const std::string text = prof_getRelayMisc("relay_ports");
    if (text.empty()) return mnt_DumpPrint(kNoDriver);
    if (args[1] == "all") return mnt_DumpPrint(text);

    const uint32_t port = leading_number(args[1]);
    const size_t line = text.find(format("%5u:", port));
    if (line == kNone) return mnt_DumpPrint(format("%u, not registered relay port!\n\r", port));
    if (text.find(kLineEnd) == kNone) return mnt_DumpPrint("un-recognized format!\n\r");
    print_first_line(text);
    print_first_line(std::string_view{text}.substr(line));
}

void mnt_ProcRelayCrypto(const ParArgs&) {
    mt_printf("\r\n");
    const std::string text = prof_getRelayMisc("relay_crypt");
    mnt_DumpPrint(text.empty() ? kNoDriver : text);
}

void mnt_ProcRelayStat(const ParArgs&) {
    constexpr std::string_view kLabel = "TOTAL PACKETS:";
    const std::string text = prof_getRelayMisc("relay_stat");
    if (text.empty()) return mnt_DumpPrint(std::string{"\r\n"}.append(kNoDriver));
    const size_t label = text.find(kLabel);
    if (label == kNone) return;

    const ParArgs numbers{std::string_view{text}.substr(label + kLabel.size())};
    mt_printf("\r\n STAT:         RX         TX       DROP  DROP_SSRC     MC_GEN\n\r");
    mt_printf("       %10u %10u %10u %10u %10u\n\r", leading_number(numbers[0]), leading_number(numbers[1]),
              leading_number(numbers[2]), leading_number(numbers[3]), leading_number(numbers[4]));
}

void mnt_ProcRelaySrtp(const ParArgs& args) {
    if (args.argc() == 1) return mnt_DumpPrint("\n\r [usage] srtp [tx|rx|all] [rtp|rtcp]");
    if (args[1] == "release") {
        if (args[2] == "all") release_srtp_contexts();
        return;
    }
    const std::string text = prof_getRelayMisc("relay_srtp");
    if (args[1] == "rx" || args[1] == "all") print_srtp_list(text, "RX", args[2]);
    if (args[1] == "tx" || args[1] == "all") print_srtp_list(text, "TX", args[2]);
}

void mnt_ProcRelayDump(const ParArgs& args) {
    mt_printf("\r\n");
    if (args.argc() == 1 || has(args, "?") || has(args, "h")) return mnt_DumpPrint(kDumpUsage);
    if (has(args, "stop")) {
        prof_setRelayDump("stop");
        return mnt_DumpPrint("disable snapshot...\n\r");
    }

    const auto address_text = mnt_getargline(args, "ip=");
    const auto address = address_text ? core::ipv4_inet_atoh(*address_text) : ntohl(callctl::RdPsysHostIpAddr());
    if (!address) return mnt_DumpPrint(" invalid ip-address!\n\r");
    const auto port_text = mnt_getargline(args, "port=");
    if (!port_text) return mnt_DumpPrint("port number was not specified!\n\r");
    const auto port = static_cast<uint16_t>(leading_number(*port_text));

    // The relay has one capture for everybody: after a refusal it is someone else's, and is not stopped.
    const int status =
        prof_setRelayDump(format("ip=%x port=%d %s dir=%s %s", *address, port, has(args, "src") ? "src" : "dest",
                                 has(args, "tx") ? "tx" : "rx", has(args, "crypto") ? "crypto" : "no"));
    if (status < 0) return mnt_DumpPrint(format("mnt_ProcRelayDump, write, status=%d\n\r", status));

    const uint64_t units = leading_number(mnt_getargline(args, "wait=").value_or("1"));
    await_capture(units * kPollsPerUnit, wanted_decoding(args, port));
    prof_setRelayDump("stop");
}

}  // namespace gw::maint
