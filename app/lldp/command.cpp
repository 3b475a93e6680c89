#include "app/lldp/command.h"

#include <string>

#include "app/core/console/print.h"
#include "app/lldp/agent.h"
#include "app/lldp/pages.h"
#include "app/lldp/switches.h"
#include "app/lldp/trace.h"

namespace gw::lldp {
namespace {

using core::mt_printf;

constexpr std::string_view kSet = "set";
constexpr std::string_view kMed = "med";

void print_unknown(std::string_view text) { mt_printf("Unknown command '%s' \r\n", std::string{text}.c_str()); }

void mnt_lldp_main_cmd() {
    mt_printf(
        "\r\n"
        "lldp main command \r\n"
        "lldp show    : display all LLDP items \r\n"
        "lldp set x x : LLDP & MED Enable/Disable (1:On, 0:Off) \r\n"
        "lldp basic   : LLDP Basic/Optional TLVs \r\n"
        "lldp med     : TIA LLDP-MED  \r\n"
        "lldp trace on/off \r\n"
        "\r\n");
}

void show_basic() {
    mnt_lldp_basic_management_show();
    mnt_lldp_optional_show();
}

void show_all() {
    mt_printf("== LLDP Information == \r\n");
    show_basic();
    mnt_lldp_or_802_3_show();
    mnt_lldp_or_tia_med_show();
}

void set(std::string_view text) {
    const std::string_view digits = text.substr(kSet.size());
    if (digits.size() != 2 || digits.find_first_not_of("01") != std::string_view::npos) {
        print_unknown(text);
        mt_printf("Ex) lldp set 1 1 => LLDP On, MED On  \r\n    lldp set 1 0 => LLDP On, MED Off \r\n");
        return;
    }
    const bool started = set_switches(digits[0] == '1', digits[1] == '1');
    if (!started) print_switches();  // a start prints them itself
}

void mnt_lldp_or_tia_med(std::string_view text) {
    if (text.empty() || text.starts_with('?')) {
        mt_printf(
            "\r\nlldp TIA organizationally specific command \r\nlldp med show    : display TIA MED items \r\n\r\n");
    } else if (!text.starts_with("show")) {
        print_unknown(text);
        return;
    }
    mnt_lldp_or_tia_med_show();
}

}  // namespace

void mnt_lldp_process(std::string_view text) {
    if (text.empty() || text.starts_with('?')) {
        mnt_lldp_main_cmd();
    } else if (text.starts_with("show")) {
        show_all();
    } else if (text.starts_with(kSet)) {
        set(text);
    } else if (text.starts_with("basic")) {
        show_basic();
    } else if (text.starts_with(kMed)) {
        mnt_lldp_or_802_3_show();
        mnt_lldp_or_tia_med(text.substr(kMed.size()));
    } else if (text.starts_with("traceon")) {
        lldptrace = true;
    } else if (text.starts_with("traceoff")) {
        lldptrace = false;
    } else if (text == "start") {
        mt_printf("LLDP Start \r\n");
        LLDPService();
    } else {
        print_unknown(text);
    }
}

}  // namespace gw::lldp
