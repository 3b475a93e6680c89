#include "app/maint/shell/shell.h"

#include <utility>

#include "app/core/text.h"
#include "app/maint/commands/gateway_words.h"
#include "app/maint/commands/ip_dialog.h"
#include "app/maint/commands/memory.h"
#include "app/maint/commands/network.h"
#include "app/maint/commands/probes.h"
#include "app/maint/commands/relay.h"
#include "app/maint/commands/system.h"
#include "app/maint/input/line_reader.h"
#include "app/maint/output.h"

namespace gw::maint {
namespace {

void mnt_KstackProc(const ParArgs& args);
void mnt_DisplayGreetingMain(const ParArgs& args);

// Only the whole word ends the shell, and never reaches the table.
void mnt_exitProc(const ParArgs&) { mnt_DumpPrint("\r\n"); }

// Help and completion show them in this order.
constexpr T_MAINT_CMD cmd_maint[] = {
    {"ver", uart_Print_Version, "[msp|ker]              - Show S/W version\r\n",
     "\t    msp : Display msp Version\r\n"
     "\t    ker : Display Linux Kernel Version\r\n"},
    {"bdissue", uart_Print_BDIssue, "bdissue  : Show current board issue\r\n"},
    {"nr", mnt_networkResource, "view|set               - View/Set Networking Resources\r\n",
     "\t    view : View network resource\r\n"
     "\t    set  : Set network resource\r\n"},
    {"tr", uart_TraceSetting, "[ace] cmd|off          - Set Trace Options\r\n",
     "\t    cmd : Enable Board Trace\r\n"
     "\t    off : Disable Board Trace\r\n"},
    {"httpport", mnt_setHttpMaintPort, "[port]                 - set HTTP maint port\r\n"},
    {"maintport", mnt_setTcpMaintPort, "[port]                 - set TCP maint port\r\n"},
    {"log", mnt_ResetSystem, "view|clear [dump last] - System log management tool\r\n",
     "\t    view  : print fault log\r\n"
     "\t    clear : clear fault log\r\n"
     "\t    dump  : print fault log with stack dump\r\n"
     "\t    last  : print a last fault log\r\n"},
    {"ts", mnt_ProcTrace, "                       - Display Thread Information\r\n"},
    {"ping", mnt_Ping, "ipaddress              - Send ICMP ECHO REQUEST to network host\r\n"},
    {"clearpw", mnt_ClearWebPw, "                       - Clear Web Password\r\n"},
    {"reset", mnt_ResetFunc, "                       - Reset Gateway\r\n"},
    {"history", mnt_KstackProc, "[!n|reset]             - Commamd history\r\n",
     "\t    !n    : Run n-th command\r\n"
     "\t    reset : Clear histories\r\n"},
    {"sys", mnt_ShellProc, "shell-command          - run linux command\r\n"},
    {"help", mnt_DisplayGreetingMain, "(or ?) [cmd-name]      - Display Help on Menu\r\n", "\t    command-name \r\n"},
    {"srtp", mnt_ProcRelaySrtp, "[tx|rx|all] [rtp|rtcp] - print srtp configuration\r\n"},
    {"exit", mnt_exitProc, "(or x)                 - Exit Monitor Mode\r\n"},
    {"arping", mnt_Arping, "- send ARP REQUEST to a neighbour host\n\r"},
};

// These cannot be abbreviated. One that ends in "." takes any suffix.
struct UnlistedWord {
    std::string_view name;
    void (*handler)(const ParArgs& args);
};

constexpr UnlistedWord kUnlistedWords[] = {
    {"trace", uart_TraceSetting}, {"rp", mnt_ProcRelayPorts},       {"rport", mnt_ProcRelayPorts},
    {"rc", mnt_ProcRelayCrypto},  {"rcrypto", mnt_ProcRelayCrypto}, {"rs", mnt_ProcRelayStat},
    {"rstat", mnt_ProcRelayStat}, {"rd", mnt_ProcRelayDump},        {"rdump", mnt_ProcRelayDump},
    {"mr", mnt_MemoryDump_},      {"mr.", mnt_MemoryDump_},         {"mw", mnt_MemorySet},
    {"mw.", mnt_MemorySet},       {"phy", mnt_ProcPhyReg},          {"eth", show_ethernet_counters},
    {"pid", mnt_ProcessPriority}, {"factory", uart_FactorySetting},
};

CommandLine k_stack{"\n\rmain> ", cmd_maint};

// The line that a recall has fetched, to be run next.
std::optional<std::string> hist_cmd;

void mnt_KstackProc(const ParArgs& args) {
    const std::string_view argument = args[0].starts_with('!') && args.argc() == 1 ? args[0] : args[1];
    if (argument.starts_with('!')) {
        hist_cmd = k_stack.history.hist_get(core::parse_number(argument.substr(1)).value_or(0));
    } else if (args[0].starts_with('!')) {
        print_bad_input();
    } else if (argument == "reset") {
        k_stack.history.hist_init();
    } else if (argument.empty()) {
        k_stack.history.hist_print();
    }
}

void mnt_DisplayGreetingMain(const ParArgs& args) { help_command(k_stack, args[1]); }

void run_unlisted(const ParArgs& args) {
    if (args[0].size() == 1) return;
    for (const UnlistedWord& word : kUnlistedWords) {
        if (word.name.ends_with('.') ? args[0].starts_with(word.name) : args[0] == word.name) return word.handler(args);
    }
    if (!Set_Serial_Specific(args)) print_bad_input();
}

// False when the line ends the shell.
bool run_line(const ParArgs& args) {
    const std::string_view first = args[0];
    if (first == "x" || first == "exit") {
        mnt_DumpPrint("\n\r");
        return false;
    }
    if (first == "?" || first == "h" || first == "help") {
        mnt_DisplayGreetingMain(args);
    } else if (first.starts_with('!')) {
        mnt_KstackProc(args);
    } else if (const auto unknown = run_command(k_stack, args.line)) {
        run_unlisted(*unknown);
    }
    return true;
}

// A recalled line cannot recall another, or it could recall itself for ever.
bool run_line_and_recall(const ParArgs& args) {
    hist_cmd.reset();
    return run_line(args) && (!hist_cmd || run_line(ParArgs{*hist_cmd}));
}

}  // namespace

void MNT_Main() {
    mnt_DumpPrint("\r\n");
    for (ParArgs args;;) {
        if (!dialog_is_active()) mnt_DumpPrint(k_stack.prompt);

        const ReadResult result = PAR_GetArguments(k_stack, kIdleTimeout, args);
        if (result == ReadResult::kCancelled) continue;
        if (result != ReadResult::kDone) break;

        if (dialog_is_active()) {
            uart_IPCFG_ProcessCharacters(args);
        } else if (!run_line_and_recall(args)) {
            break;
        }
    }
    uart_IPCFG_Initialize();
}

}  // namespace gw::maint
