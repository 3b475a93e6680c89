#include "app/maint/commands/probes.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstdlib>

#include "app/core/addressing.h"
#include "app/core/clock.h"
#include "app/core/console/print.h"
#include "app/core/net/probes.h"
#include "app/core/text.h"
#include "app/maint/input/keyboard.h"
#include "app/maint/output.h"

namespace gw::maint {
namespace {

using core::mt_printf;
using platform::Duration;
using namespace std::chrono_literals;

constexpr uint32_t kDnsTimeoutMs = 2000;
constexpr int kNoArpAnswer = -7;

constexpr std::string_view kCommonOptions =
    "      option(-n) : no proxy arp\n\r"
    "      option(-cCount) : try count\n\r"
    "      option(-iInterval-in-second) : wait interval seconds between sending each packet\n\r"
    "      option(-wWait-in-second) : wait seconds for reply\n\r"
    "      option(-Iifname) : outgoing interface name, eth0 or wan0\n\r";

struct Options {
    uint32_t count;
    Duration interval;
    uint32_t wait_ms;
    bool no_proxy;
    std::optional<core::Interface> interface;  // none: chosen by the target
};

// This board has no WAN port in use: wan0 is offered, but never enabled, and has no address.
core::Interface wanu_NetidLan() { return core::Interface::kEth0; }
core::Interface wanu_NetidWan() { return core::Interface::kWan0; }
bool RdPsysWanuEnable() { return false; }
uint32_t RdPsysWanuDnsPrimary() { return 0; }
uint32_t wanu_RdWanIp() { return 0; }

// Host order, as the probes take them.
uint32_t wanu_RdLanIp() { return ntohl(core::g_dwLocalIpAddr); }
uint32_t wanu_RdLanNetmask() { return ntohl(core::g_dwLocalNetMask); }

bool inet_netmatch(uint32_t address, uint32_t own, uint32_t mask) {
    return address != 0 && own != 0 && mask != 0 && ((address ^ own) & mask) == 0;
}

// The LAN, unless the target lies beyond it and the WAN port is in use.
core::Interface choose_interface(const Options& options, uint32_t target) {
    if (options.interface) return *options.interface;
    const bool beyond_lan = !inet_netmatch(target, wanu_RdLanIp(), wanu_RdLanNetmask());
    return beyond_lan && RdPsysWanuEnable() ? wanu_NetidWan() : wanu_NetidLan();
}

std::optional<core::Interface> named_interface(std::optional<std::string_view> name) {
    if (name == "eth0") return wanu_NetidLan();
    if (name == "wan0") return wanu_NetidWan();
    return std::nullopt;
}

// A decimal fraction, of an hour at most: digits and one point, no sign or exponent. Read by the C library, which
// knows no locale here; the C++ reader of fractions would cost the board's flash a good part of its room.
std::optional<Duration> parse_seconds(std::string_view text) {
    const bool plain = text.find_first_not_of("0123456789.") == std::string_view::npos &&
                       text.find_first_of("0123456789") != std::string_view::npos &&
                       std::count(text.begin(), text.end(), '.') <= 1;
    if (!plain) return std::nullopt;
    const double seconds = std::strtod(std::string{text}.c_str(), nullptr);
    if (!(seconds <= 3600)) return std::nullopt;
    return std::chrono::round<Duration>(std::chrono::duration<double>{seconds});
}

std::optional<Options> parse_options(const ParArgs& args, std::string_view default_count) {
    const auto count = core::parse_number(find_option(args, "-c").value_or(default_count));
    const auto interval = parse_seconds(find_option(args, "-i").value_or("1"));
    const auto wait = parse_seconds(find_option(args, "-w").value_or("0.5"));
    if (!count || !interval || !wait) return std::nullopt;
    return Options{*count, *interval, static_cast<uint32_t>(*wait / 1ms), find_option(args, "-n").has_value(),
                   named_interface(find_option(args, "-I"))};
}

std::string target_word(const ParArgs& args) {
    for (size_t i = 1; i < args.argc(); ++i) {
        if (!args[i].starts_with('-') && !args[i].starts_with("src=")) return args.argv[i];
    }
    return {};
}

// Makes the tries, until one says that there is no use in more.
template <typename Try>
void repeat(const Options& options, Try make_try) {
    for (uint32_t left = options.count; left > 0 && make_try() && --left > 0;) {
        const Duration end = platform::monotonic() + options.interval;
        do {
            if (had_ctrlc()) return;
            platform::sleep(std::clamp<Duration>(end - platform::monotonic(), 0ms, 20ms));
        } while (platform::monotonic() < end);
    }
}

// The board has no DNS server of its own: without -d the query fails.
std::optional<uint32_t> resolve(const ParArgs& args, const std::string& name) {
    const uint32_t server = core::ipv4_inet_atoh(find_option(args, "-d").value_or("")).value_or(RdPsysWanuDnsPrimary());
    std::vector<core::DnsAddress> found;
    const int result = core::dnsquery(server, name, false, kDnsTimeoutMs, found, 1);
    if (result == core::kDnsNoSuchName) {
        mt_printf(" dns query not found!\n\r");
    } else if (result <= 0) {
        mt_printf(" dns query error=%d\n\r", result);
    } else {
        const core::DnsAddress& first = found.front();
        mt_printf(" %s -> %s, ttl=%u seconds\n\r", name.c_str(), core::ipv4_inet_htoa(first.address).c_str(),
                  first.ttl);
        if (first.address != 0) return first.address;
        mt_printf(" no or invalid ip-address2!\n\r");
    }
    return std::nullopt;
}

void print_reply(const std::string& target, uint32_t number, Duration time) {
    const bool long_time = time >= 1s;
    const auto thousandths = static_cast<uint32_t>(long_time ? time / 1ms : time / 1us);
    mt_printf(" reply from %s: seq=%u time=%u.%03u %s\n\r", target.c_str(), number, thousandths / 1000,
              thousandths % 1000, long_time ? "sec" : "ms");
}

void print_arp_result(int result, const MacAddress& mac, bool own_address) {
    if (result == 0) {
        mt_printf(" responded mac -> %s\n\r", core::mac_to_text(mac).c_str());
        if (own_address) mt_printf(" !!!duplicated ip address!!!\n\r");
    } else {
        mt_printf(result == kNoArpAnswer ? " no reply!\n\r" : " arping error!\n\r");
    }
}

}  // namespace

void mnt_Ping(const ParArgs& args) {
    if (args.argc() == 1) {
        mnt_DumpPrint(" usage : ping |options| ip-address\n\r");
        mnt_DumpPrint(kCommonOptions);
        return mnt_DumpPrint("      option(-d-dns-server) : specifying DNS server address\n\r");
    }
    const std::string name = target_word(args);
    if (name.empty()) return mnt_DumpPrint(" no or invalid ip-address!\n\r");
    const auto options = parse_options(args, "3");
    if (!options) return print_bad_input();

    auto target = core::ipv4_inet_atoh(name);
    if (!target) target = resolve(args, name);
    if (!target) return;

    const core::Interface interface = choose_interface(*options, *target);
    uint32_t replies = 0;
    repeat(*options, [&] {
        Duration time{};
        const int result = core::ping(interface, *target, options->wait_ms, options->no_proxy, &time);
        if (result == 0) {
            print_reply(name, ++replies, time);
        } else {
            mt_printf(" ping, failure(%d)\n\r", result);
        }
        return true;
    });
}

void mnt_Arping(const ParArgs& args) {
    if (args.argc() == 1) {
        mnt_DumpPrint(" usage : arping |options| ip-address\n\r      option(-s) : send only\n\r");
        mnt_DumpPrint(kCommonOptions);
        return mnt_DumpPrint("      option(src=x.x.x.x) : source address\n\r");
    }
    const auto target = core::ipv4_inet_atoh(target_word(args));
    const auto source_text = find_option(args, "src=");
    const auto source = core::ipv4_inet_atoh(source_text.value_or(""));
    if (!target || (source_text && !source)) return mnt_DumpPrint(" no or invalid ip-address!\n\r");
    const auto options = parse_options(args, "1");
    if (!options) return print_bad_input();

    const bool send_only = find_option(args, "-s").has_value();
    const core::Interface interface = choose_interface(*options, *target);
    const bool own_address = *target == wanu_RdLanIp() || (wanu_RdWanIp() != 0 && *target == wanu_RdWanIp());
    const uint32_t flags = (send_only ? core::kArpSendOnly : core::kArpWait) |
                           (options->no_proxy ? core::kArpNoProxy : 0) | (own_address ? core::kArpOwnAddress : 0);
    repeat(*options, [&] {
        MacAddress mac{};
        const int result = source ? gethwaddressbysrc(interface, *target, mac, flags, options->wait_ms, *source)
                                  : gethwaddress(interface, *target, mac, flags, options->wait_ms);
        if (!send_only) {
            print_arp_result(result, mac, own_address);
            return true;
        }
        mt_printf(result == 0 ? " an arp request was sent!\n\r" : " send fail!\n\r");
        return result == 0;
    });
}

}  // namespace gw::maint
