#include "app/core/board.h"
#include "app/core/console/print.h"
#include "app/isdn/l1l2/lapd/data_link.h"
#include "app/isdn/l1l2/layer1.h"
#include "app/isdn/l1l2/stack.h"

namespace gw::isdn {
namespace {

constexpr std::array kLayer1States{
    "F1 - Inactive",           "F2 - Sensing",           "F3 - Deactivated",
    "F4 - Awaiting signal",    "F5 - Identifying input", "F6 - Synchronized",
    "F7 - Activated",          "F8 - Lost framing",      "G1 - Deactivated",
    "G2 - Pending activation", "G3 - Activated",         "G4 - Pending deactivation",
};

constexpr std::array kLayer2States{
    "TEI Unassigned",         "Assign Awaiting TEI", "Establish Awaiting TEI",     "TEI Assigned",
    "Awaiting Establishment", "Awaiting Release",    "Multiple Frame Established", "Timer Recovery",
};

std::string layer1_text(uint8_t line, const std::string& line_end) {
    const size_t state = raw(layer1_state(line));
    return state < kLayer1States.size() ? kLayer1States[state] + line_end : "";
}

// Of a network-side line, only the first data link is shown.
std::string layer2_text(uint8_t line, const std::string& line_end) {
    return kLayer2States[raw(first_link(line).state.load())] + line_end;
}

std::string list_ports(std::string (*describe)(uint8_t, const std::string&), const std::string& line_end) {
    std::string text;
    for (uint8_t line = 0; line < core::MAX_LINE_NUM; ++line) {
        text += "Port " + std::to_string(line + 1) + " : " + describe(line, line_end);
    }
    return text;
}

}  // namespace

void mnt_DisplayLayer1State() { core::mt_putstring(list_ports(layer1_text, "\r\n")); }

void mnt_DisplayLayer2State() { core::mt_putstring(list_ports(layer2_text, "\r\n")); }

void LAYER1_GetState(std::string& text) { text += list_ports(layer1_text, "<BR>"); }

void LAYER2_GetState(std::string& text) { text += list_ports(layer2_text, "<BR>"); }

}  // namespace gw::isdn
