#include "app/maint/commands/system.h"

#include <sys/resource.h>
#include <sys/utsname.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>

#include "app/callctl/voice/start.h"
#include "app/core/board.h"
#include "app/core/boot_environment.h"
#include "app/core/clock.h"
#include "app/core/config_store.h"
#include "app/core/console/print.h"
#include "app/core/ethernet_driver.h"
#include "app/core/fault_log.h"
#include "app/core/text.h"
#include "app/core/trace_switches.h"
#include "app/core/watchdog.h"
#include "app/maint/output.h"
#include "common/abi/netfwd_trace.h"
#include "platform/devices.h"

namespace gw::maint {
namespace {

using core::config_set;
using core::mt_printf;

constexpr uint32_t kRestartRecords = 20;

struct TraceSwitch {
    std::string_view word;
    std::atomic<bool>* flag;
    const char* key;
    const char* name;
};

constexpr TraceSwitch kTraceSwitches[] = {
    {"cmd", &core::tr_bt_Flag, "BTENABLE", "Board"},       {"dctl", &core::tr_bt_Flag, "BTENABLE", "Dctl"},
    {"t1", &core::tr_l1_Flag, "L1ENABLE", "ISDN Layer 1"}, {"t2", &core::tr_l2_Flag, "L2ENABLE", "ISDN Layer 2"},
    {"t3", &core::tr_l3_Flag, "L3ENABLE", "ISDN Layer 3"},
};

void uart_Print_MSPVersion() { mt_printf("\r\n  MSP version : %s\r\n\r\n", core::g_ascMSPCode); }

void uart_Print_KernelVersion() {
    constexpr size_t kLongestFirstWord = 20;
    utsname kernel{};
    if (::uname(&kernel) != 0) {
        mt_printf("\r\n  Kernel version : N/A\r\n");
        return;
    }
    // The first word is the build's number.
    const std::string_view first = std::string_view{kernel.version}.substr(0, kLongestFirstWord);
    const size_t blank = first.find(' ');
    const size_t start = blank == std::string_view::npos ? first.size() : blank + 1;
    mt_printf("\r\n  Kernel version : %s, %s\r\n\r\n", kernel.release, &kernel.version[start]);
}

void uart_ISDN_TraceOption() {
    mnt_DumpPrint(
        "\r\nSet Trace Option\n\r"
        "usage : trace cmd   - Enable Board Trace\n\r"
        "              t1    - ISDN Layer 1 trace\n\r"
        "              t2    - ISDN Layer 2 trace\n\r"
        "              t3    - ISDN Layer 3 trace\n\r"
        "              off   - Diable Board Trace\n\r");
}

void set_trace(const TraceSwitch& trace, bool on) {
    *trace.flag = on;
    config_set(trace.key, on ? "YES" : "NO");
}

bool has_word(const ParArgs& args, std::string_view word) {
    return std::find(args.argv.begin(), args.argv.end(), word) != args.argv.end();
}

void view_fault_log(bool with_dump, bool last_only) {
    const auto records = core::getfaultlog(with_dump).value_or(std::vector<std::string>{});
    mt_printf("\r\nTotal Fault Count = %zu\n\r", records.size());
    for (size_t i = last_only && !records.empty() ? records.size() - 1 : 0; i < records.size(); ++i) {
        mnt_DumpPrint(core::format("index(%zu)\n\r", i + 1) + std::string(60, '*') + "\n\r" + records[i]);
    }
}

std::string restart_key(uint32_t number) { return core::format("RESET_%02u", number); }

// The number of the newest record. A damaged count is mended.
uint32_t show_restart_count() {
    const auto text = core::ConfigGetParam("RESET_CNT");
    mt_printf("   Reset Count:  %s\r\n", text ? text->c_str() : "no");
    if (!text) return 0;
    if (const auto count = core::parse_number(text->substr(0, 2))) return *count;

    config_set("RESET_CNT", "00");
    core::config_commit();
    return kRestartRecords;
}

void show_restart_log() {
    mt_printf("\r\nsystem reset management tool\n\r");
    const uint32_t newest = std::min(show_restart_count(), kRestartRecords);
    for (uint32_t step = 0; step < kRestartRecords; ++step) {
        const uint32_t number = (newest + step) % kRestartRecords + 1;
        if (const auto record = core::ConfigGetParam(restart_key(number))) {
            mt_printf("   log_%02u:  %s \r\n", number, record->c_str());
        }
    }
}

void delete_restart_log() {
    for (uint32_t number = 1; number <= kRestartRecords; ++number) config_set(restart_key(number), "");
    config_set("RESET_CNT", "00");
    core::config_commit();
    mt_printf("\r\nreset count was deleted.\n\r");
}

// None when there is no such process.
std::optional<int> priority_of(uint32_t pid) {
    errno = 0;
    const int priority = ::getpriority(PRIO_PROCESS, pid);
    return errno == 0 ? std::optional{priority} : std::nullopt;
}

std::optional<int> parse_priority(std::string_view word) {
    const bool negative = word.starts_with('-');
    const auto magnitude = core::parse_number(word.substr(negative ? 1 : 0));
    if (!magnitude || *magnitude > 99) return std::nullopt;
    return static_cast<int>(*magnitude) * (negative ? -1 : 1);
}

void list_threads() {
    mt_printf("*** Thread Information ***\n\r");
    platform::ThreadName thread;
    for (unsigned index = 0; core::getthreadname(index, thread) == 0; ++index) {
        mt_printf("[%02u] pid=%u, entry=%s\n\r", index, thread.task_id, thread.name.c_str());
    }
}

void trace_thread(int32_t pid) {
    const auto request = std::make_unique<abi::proc_trace_req<>>();
    request->header.pid = pid;
    const int result =
        platform::control_device(callctl::g_fdIpFilter, abi::IOCTL_PROC_TRACE, mutable_bytes_of(*request));
    if (result < 0) {
        mt_printf("error=%d\n\r", result);
    } else {
        mnt_DumpPrint({request->text.data(), std::min<size_t>(request->header.size, request->text.size())});
    }
}

}  // namespace

void uart_Print_Version(const ParArgs& args) {
    if (args.argc() == 1) {
        std::string loader;
        if (core::getbootenv("board_version", loader) != 0) loader = "N/A";
        mt_printf("\r\n ArmBoot Ver.  : %s\r\n", loader.c_str());
        mt_printf(" Current Ver.  : %s, %s\r\n", core::g_ascVersion, core::g_ascLastUpdateDate);
        uart_Print_BDIssue(args);
        mt_printf("\r\n\r\n");
    } else if (args[1] == "msp") {
        uart_Print_MSPVersion();
    } else if (args[1] == "ker") {
        uart_Print_KernelVersion();
    } else {
        mnt_DumpPrint(
            "\r\nShow S/W version Display\n\r"
            "usage : ver     - Display Gateway Version\n\r"
            "        ver msp - Display MSP Version\n\r"
            "        ver ker - Display Kernel Version\n\r");
    }
}

void uart_Print_BDIssue(const ParArgs&) { mt_printf(" Board Issue   : %d\r\n", core::g_oBoardIssue); }

void uart_TraceSetting(const ParArgs& args) {
    if (args.argc() == 1) return uart_ISDN_TraceOption();
    mt_printf("\r\n");

    if (args[1] == "off") {
        for (const TraceSwitch& trace : kTraceSwitches) set_trace(trace, false);
        core::config_commit();
        mt_printf("     Trace Disabled.........\r\n");
        return;
    }
    for (const TraceSwitch& trace : kTraceSwitches) {
        if (trace.word != args[1]) continue;
        set_trace(trace, true);
        if (trace.word == "dctl") config_set("T1ENABLE", "YES");
        core::config_commit();
        mt_printf("     %s Trace Enabled.........\r\n", trace.name);
        return;
    }
    mt_printf("\r\n<-- wrong option...\n\r");
}

void mnt_ResetSystem(const ParArgs& args) {
    if (args.argc() == 1 || args[1] == "help") {
        mnt_DumpPrint(
            "\r\nsystem log management tool\n\r"
            "usage : log view|clear [dump last]\n\r"
            "        view   - view reset history\n\r"
            "        clear  - clears reset history\n\r"
            "        dump   - view reset history with stack dump\n\r"
            "        last   - view a latest\n\r");
    } else if (args[1] == "view") {
        view_fault_log(has_word(args, "dump"), has_word(args, "last"));
    } else if (args[1] == "clear") {
        core::clear_fault_log();
        mt_printf("\n\r\n\r");
    }
}

void mnt_ResetFunc(const ParArgs& args) {
    if (args.argc() == 1) {
        mt_printf("\r\nthe adjunct gateway is reset\r\n\r\n");
        core::WatchdogEnable();
        core::reset_gw("reset command in serial");
    }
    if (args[1] == "log") return show_restart_log();
    if (args[1] == "del") return delete_restart_log();
    mt_printf("\r\n!! invalid parameter\n\r");
}

void mnt_ProcessPriority(const ParArgs& args) {
    if (args.argc() < 3 || args[1] == "help") {
        mt_printf("\r\nProcess priority management tool\n\r");
        mt_printf("usage : pid set|get pid #%s\n\r", args[1] == "help" ? "" : " priority");
        mt_printf("   Ex)  pid set 34 00\r\n");
        return;
    }
    const bool setting = args[1] == "set";
    if (!setting && args[1] != "get") return;

    const auto pid = core::parse_number(args[2]);
    const auto present = pid ? priority_of(*pid) : std::nullopt;
    const auto wanted = setting ? parse_priority(args[3]) : present;
    if (!present || !wanted) return print_bad_input();

    mt_printf("\r\npid : %u, priority : %d\r\n", *pid, *wanted);
    if (!setting) return;
    ::setpriority(PRIO_PROCESS, *pid, *wanted);  // the next line shows whether it was allowed
    mt_printf("pid : %u, priority : %d\r\n", *pid, priority_of(*pid).value_or(*present));
}

void mnt_ProcTrace(const ParArgs& args) {
    mt_printf("\r\n");
    if (args.argc() == 1) return list_threads();
    const auto pid = core::parse_number(args[1]);
    if (!pid || *pid > INT32_MAX) return print_bad_input();
    trace_thread(static_cast<int32_t>(*pid));
}

void mnt_ShellProc(const ParArgs& args) {
    constexpr uint32_t kDrainMs = 50;
    mt_printf("\r\n");
    if (args.argc() == 1) {
        mt_printf(" usage : sys shell-command\n\r");
        return;
    }
    // Nothing could interrupt an endless ping.
    const std::string command = args[1] == "ping" ? "ping -c 3 " + args.argv.back() : join_words(args, 1, " ");
    mt_printf("\n\r");
    core::msleep(kDrainMs);

    core::WatchdogDisable();
    if (std::system(command.c_str()) == -1) mt_printf(" the shell could not be started\n\r");
    core::WatchdogEnable();
}

}  // namespace gw::maint
