#include "app/maint/commands/ip_dialog.h"

#include <algorithm>

#include "app/core/board.h"
#include "app/core/config_store.h"
#include "app/core/console/print.h"
#include "app/core/text.h"
#include "app/maint/commands/network_settings.h"
#include "app/maint/input/keyboard.h"

namespace gw::maint {
namespace {

using core::mt_printf;
using State = DialogState;

constexpr size_t kLongestAnswer = 31;
constexpr uint32_t kVlanLimit = 4095;
constexpr uint32_t kPriorityLimit = 8;

enum class TagAnswer { kInvalid, kDelete, kNumber };

// "del" in any case, or digits alone below the limit.
TagAnswer check_tag(std::string_view text, uint32_t limit) {
    if (text.size() == 3 && std::equal(text.begin(), text.end(), "del",
                                       [](char typed, char wanted) { return bt_tolower(typed) == wanted; })) {
        return TagAnswer::kDelete;
    }
    const auto tag = core::parse_number(text);
    return tag && *tag < limit ? TagAnswer::kNumber : TagAnswer::kInvalid;
}

TagAnswer uart_check_vlanid(std::string_view text) { return check_tag(text, kVlanLimit); }
TagAnswer uart_check_ptag(std::string_view text) { return check_tag(text, kPriorityLimit); }

State state = State::kNone;
NetworkSettings answers;

// The questions that are answered by a line.
struct Question {
    State state;
    const char* text;
    const char* complaint;
    std::string NetworkSettings::*answer;
    const char* key;
    const char* fallback;                                // when nothing is stored
    TagAnswer (*check_tag)(std::string_view) = nullptr;  // none: the answer is an address
};

constexpr Question kQuestions[] = {
    {State::kAddress, "IP Address             : ", "Invalid IP Address", &NetworkSettings::address, "IF0IPADDRESS", ""},
    {State::kGateway, "GATEWAY                : ", "Invalid Gateway Address", &NetworkSettings::gateway, "IF0IPGATEWAY",
     "0.0.0.0"},
    {State::kNetmask, "SUBNET MASK            : ", "Invalid Subnet", &NetworkSettings::netmask, "IF0IPNETMASK",
     "255.255.255.0"},
    {State::kKorbAddress, "KORB IP Address        : ", "Invalid KORB IP", &NetworkSettings::korb, "KORPIPADDRESS", ""},
    {State::kVlanTag, "VLAN TAG (0~4094|del)  : ", "Invalid VLAN Tag", &NetworkSettings::vlan_tag, "IF0VLANTAG", "",
     uart_check_vlanid},
    {State::kPriorityTag, "PRIORITY TAG (0~7|del) : ", "Invalid PTag", &NetworkSettings::priority_tag, "IF0PRIORITYTAG",
     "", uart_check_ptag},
};

const Question& current_question() { return kQuestions[raw(state) - raw(State::kAddress)]; }

bool has_remote_mode() { return !std::string_view{core::g_UTIL_NAME}.starts_with("QCXM"); }

const char* or_not_available(const std::string& text) { return text.empty() ? "N/A" : text.c_str(); }

void uart_print_ipcfg() {
    const char* const kModes[] = {"LOCAL", "LOCAL REMOTE", "REMOTE"};
    mt_printf("\r\n\r\n     [Network Configuration]\r\n");
    mt_printf("     REGISTRATION MODE  : %s\r\n", answers.mode ? kModes[raw(*answers.mode)] : "");
    mt_printf("     IP MODE            : %s\r\n", answers.dhcp ? "DHCP" : "FIXED");
    if (!answers.dhcp) {
        mt_printf("     IP Address         : %s\r\n", answers.address.c_str());
        mt_printf("     GATEWAY            : %s\r\n", answers.gateway.c_str());
        mt_printf("     SUBNET MASK        : %s\r\n", answers.netmask.c_str());
    }
    mt_printf("     KORB IP Address    : %s\r\n", answers.korb.c_str());
    mt_printf("     VLAN TAG (0~4094)  : %s\r\n", or_not_available(answers.vlan_tag));
    mt_printf("     PRIORITY TAG (0~7) : %s\r\n%s", or_not_available(answers.priority_tag),
              answers.priority_tag.empty() ? "" : "\r\n");
    mt_printf("\r\n     SAVE&RESET(S) or IGNORE&EXIT(I)? ");
}

void ask(State next) {
    state = next;
    if (state == State::kMode) {
        mt_printf("\r\n     Mode(1:Local/2:LocalRemote%s) : ", has_remote_mode() ? "/3:Remote" : "");
    } else if (state == State::kDhcp) {
        mt_printf("\r\n     DHCP (Y/N)             : ");
    } else if (state == State::kSaveOrIgnore) {
        uart_print_ipcfg();
    } else {
        mt_printf("\r\n     %s", current_question().text);
    }
}

void take_dhcp(bool dhcp) {
    answers.dhcp = dhcp;
    ask(dhcp ? State::kKorbAddress : State::kAddress);
}

// The three questions that one key answers. False when the key is no answer.
bool take_key(char key) {
    key = bt_tolower(key);
    if (state == State::kMode && key >= '1' && key <= (has_remote_mode() ? '3' : '2')) {
        mt_printf(" %c", key);
        answers.mode = static_cast<RegistrationMode>(key - '1');
        ask(State::kDhcp);
    } else if (state == State::kDhcp && (key == 'y' || key == 'n')) {
        mt_printf(key == 'y' ? " Y" : " N");
        take_dhcp(key == 'y');
    } else if (state == State::kSaveOrIgnore && key == 's') {
        mt_printf(" S\r\n     Save IP Configuration and Reset.\r\n\r\n");
        uart_IPCFG_SaveReset(answers);
    } else if (state == State::kSaveOrIgnore && key == 'i') {
        mt_printf(" I\r\n     Operation Cancelled...\r\n\r\n");
        uart_IPCFG_Initialize();
    } else {
        return false;
    }
    return true;
}

void keep_mode() {
    const char* const kModes[] = {"Local", "Local Remote", "Remote"};
    answers.mode = stored_registration_mode();
    if (answers.mode) mt_printf(" (%s Mode)", kModes[raw(*answers.mode)]);
    ask(State::kDhcp);
}

// With neither value stored, the question stays open.
void keep_dhcp() {
    const bool dhcp = core::config_equals("IF0DHCP", "DHCP");
    if (!dhcp && !core::config_equals("IF0DHCP", "FIXED")) return;
    mt_printf(dhcp ? "Y" : "N");
    take_dhcp(dhcp);
}

const char* default_address() {
    const std::string_view image = core::FTP_ROM_FILENAME;
    if (image == "K2D") return "10.10.10.247";
    if (image == "K1L") return "10.10.10.251";
    return "10.10.10.248";
}

std::string keep_value(const Question& question) {
    std::string value = core::ConfigGetParam(question.key).value_or(question.fallback);
    if (state == State::kAddress && (value.empty() || value == "0.0.0.0")) value = default_address();
    mt_printf("%s", question.check_tag != nullptr ? or_not_available(value) : value.c_str());
    if (state == State::kPriorityTag && value.empty()) mt_printf("\r\n");
    return value;
}

// What is to be stored, which for "del" is nothing. None when the text is not valid.
std::optional<std::string> check_answer(const Question& question, std::string text) {
    if (text.size() > kLongestAnswer) return std::nullopt;
    if (question.check_tag == nullptr) return uart_check_ipaddr(text) ? std::optional{text} : std::nullopt;

    switch (question.check_tag(text)) {
        case TagAnswer::kDelete: return "";
        case TagAnswer::kNumber: return text;
        case TagAnswer::kInvalid: break;
    }
    return std::nullopt;
}

void answer_question(std::string_view text) {
    const Question& question = current_question();
    const auto value = text.empty() ? keep_value(question) : check_answer(question, std::string{text});
    if (!value) {
        mt_printf("  %s", question.complaint);
        return ask(state);
    }
    answers.*question.answer = *value;
    ask(static_cast<State>(raw(state) + 1));
}

}  // namespace

DialogState ipcfg_state() { return state; }

void uart_ConfigureSetting() {
    answers = {};
    ask(State::kMode);
}

void uart_IPCFG_Initialize() {
    state = State::kNone;
    answers = {};
}

KeyVerdict uart_IPCFG_Check(char key) {
    if (state == State::kNone) return KeyVerdict::kAccepted;
    if (key == ctrl('C')) {
        mt_printf("^C\r\n\r\n");
        uart_IPCFG_Initialize();
        return KeyVerdict::kTaken;
    }
    if (state == State::kMode || state == State::kDhcp || state == State::kSaveOrIgnore) {
        return take_key(key) ? KeyVerdict::kTaken : KeyVerdict::kRefused;
    }
    const std::string_view allowed = current_question().check_tag == nullptr ? "0123456789." : "0123456789del";
    return allowed.find(bt_tolower(key)) != std::string_view::npos ? KeyVerdict::kAccepted : KeyVerdict::kRefused;
}

void uart_IPCFG_ProcessCharacters(const ParArgs& args) {
    if (state == State::kNone || state == State::kSaveOrIgnore) return;
    if (state != State::kMode && state != State::kDhcp) return answer_question(args[0]);

    if (args.argc() == 0) return state == State::kMode ? keep_mode() : keep_dhcp();
    if (take_key(args[0].front())) return;
    mt_printf("\r\n\r\n     Error: It is not valid.");
    ask(state);
}

}  // namespace gw::maint
