/*
 * Plays a text chart against layer 3 alone, standing in for layer 2 below it and for call control
 * above it. Each chart line is split into words and either feeds something in, changes or checks a
 * state, or names the next output expected. Output is turned into text and queued separately for
 * call control and for the lines, so an expectation is compared with the front of its queue.
 * Before any step that is not an expectation both queues must be empty, which makes unlisted
 * output fail there. Call control's functions at the end write into the same globals that the
 * steps read.
 */
#include "tests/app/isdn/l3/chart.h"

#include <deque>
#include <map>
#include <sstream>
#include <utility>

#include "app/callctl/board/isdn_commands.h"
#include "app/callctl/gwlnk/sender.h"
#include "app/callctl/hooks.h"
#include "app/callctl/nms/line_control.h"
#include "app/callctl/voice/periodic.h"
#include "app/isdn/l1l2/lines.h"
#include "app/isdn/l1l2/primitives.h"
#include "app/isdn/l3/layer3.h"
#include "app/isdn/l3/network/terminal_processes.h"
#include "tests/support/bytes.h"

namespace gw::test {
namespace {

using namespace isdn;
using Words = std::vector<std::string>;

// The type is the octet inside a message on the line; the code is what call control and layer 3
// use for the same message between themselves.
struct Coding {
    uint8_t type;
    uint8_t code;
};

const std::map<std::string, Coding> kMessages{
    {"ALERTING", {0x01, 0xA0}},    {"PROCEEDING", {0x02, 0xA1}},  {"PROGRESS", {0x03, 0xA4}},
    {"SETUP", {0x05, 0xA5}},       {"CONNECT", {0x07, 0xA2}},     {"SETUP-ACK", {0x0D, 0xA6}},
    {"CONNECT-ACK", {0x0F, 0xA3}}, {"USER-INFO", {0x20, 0xAD}},   {"SUSPEND-REJECT", {0x21, 0xAC}},
    {"SUSPEND", {0x25, 0xAA}},     {"DISCONNECT", {0x45, 0xAE}},  {"RESTART", {0x46, 0xB1}},
    {"RELEASE", {0x4D, 0xAF}},     {"RESTART-ACK", {0x4E, 0xB2}}, {"COMPLETE", {0x5A, 0xB0}},
    {"FACILITY", {0x62, 0xB5}},    {"NOTIFY", {0x6E, 0xB7}},      {"ENQUIRY", {0x75, 0xB9}},
    {"INFO", {0x7B, 0xB6}},        {"STATUS", {0x7D, 0xB8}},      {"HOLD", {0x24, 0}},
};

// Whole information elements: identifier, length, contents. In the names with a number sign the
// cause value has its top bit set, so "#16" ends in 0x80 + 16 = 0x90.
const std::map<std::string, std::string> kElements{
    {"speech", "04 03 80 90 A3"}, {"b1", "18 01 89"},      {"b2", "18 01 8A"},     {"any", "18 01 83"},
    {"#16", "08 02 80 90"},       {"#17", "08 02 80 91"},  {"#21", "08 02 80 95"}, {"#28", "08 02 80 9C"},
    {"#30", "08 02 80 9E"},       {"#31", "08 02 80 9F"},  {"#34", "08 02 80 A2"}, {"#41", "08 02 80 A9"},
    {"#44", "08 02 80 AC"},       {"#81", "08 02 80 D1"},  {"#96", "08 02 80 E0"}, {"#98", "08 02 80 E2"},
    {"#101", "08 03 80 E5 7D"},   {"#102", "08 02 80 E6"},
};

const std::map<std::string, MailboxId> kPrimitives{
    {"ESTABLISHED", MailboxId::DL_ESTABLISH_INDICATION}, {"CONFIRMED", MailboxId::DL_ESTABLISH_CONFIRM},
    {"RELEASED", MailboxId::DL_RELEASE_INDICATION},      {"REMOVED", MailboxId::TEI_REMOVAL_INDICATION},
    {"ESTABLISH", MailboxId::DL_ESTABLISH_REQUEST},
};

// What has come out and has not yet been found in the chart.
std::deque<std::string> to_korb;
std::deque<std::string> to_lines;
// Ports of destroyed channels, in order. No step looks at them, so a test has to ask through
// take_teardowns.
std::vector<int> teardowns;

// A message name gives only its type octet, an element name all its octets, and any other word is
// read as hex: "SETUP b1" becomes 05 18 01 89.
Buffer octets_of(const Words& words, size_t first) {
    Buffer octets;
    for (size_t at = first; at < words.size(); ++at) {
        const std::string& word = words[at];
        if (kMessages.contains(word)) {
            octets.push_back(kMessages.at(word).type);
        } else {
            octets = octets + hex(kElements.contains(word) ? kElements.at(word) : word);
        }
    }
    return octets;
}

// From the words behind the arrow; "RAW" gives the whole message in hex.
ISDN_MAILBOX mailbox_of(int line, const Words& words, MailboxId data, MailboxId unit_data) {
    ISDN_MAILBOX mailbox{.id = data, .line = static_cast<uint8_t>(line), .tei = static_cast<uint8_t>(stoi(words[0]))};
    if (kPrimitives.contains(words[2])) {
        mailbox.id = kPrimitives.at(words[2]);
    } else if (words[2] == "RAW") {
        mailbox.assign(octets_of(words, 3));
    } else {
        if (words[2] == "UI") mailbox.id = unit_data;
        // The word after the arrow, or after "UI", is the call reference value in hex. "64 > 01
        // SETUP" thus gives 08 01 01 05 for TEI 64.
        mailbox.assign(hex("08 01") + octets_of(words, words[2] == "UI" ? 3 : 2));
    }
    return mailbox;
}

std::string text_of(const ISDN_MAILBOX& mailbox) {
    return "line " + std::to_string(mailbox.line) + ", TEI " + std::to_string(mailbox.tei) + ", primitive " +
           std::to_string(raw(mailbox.id)) + ": " + to_hex(mailbox.bytes());
}

std::string text_of_event(int circuit, uint8_t code, Bytes body) {
    return "circuit " + std::to_string(circuit) + ", event " + to_hex(bytes_of(code)) + ": " + to_hex(body);
}

std::string text_of_check(int line, int tei) {
    return "line " + std::to_string(line) + ", identity check of " + std::to_string(tei);
}

// Output is gathered line by line, with identity checks ahead of messages. A chart must list it in
// that order, even if layer 3 produced it in another.
void collect() {
    for (uint8_t line = 0; line < 4; ++line) {
        while (const auto primitive = BRI_Get4ByteFromHDLCQueue(MDLPRIMQ[line])) {
            EXPECT_EQ((*primitive)[2], 3);
            to_lines.push_back(text_of_check(line, (*primitive)[1]));
        }
        for (ISDN_MAILBOX mailbox; COM_DeleteQ(L3TOL2Q[line], mailbox);) to_lines.push_back(text_of(mailbox));
    }
}

void settle(int passes = 12) {
    while (passes-- > 0) layer3_pass();
    collect();
}

void expect_next(std::deque<std::string>& stream, const std::string& wanted) {
    ASSERT_FALSE(stream.empty()) << "nothing came; wanted " << wanted;
    ASSERT_EQ(stream.front(), wanted);
    stream.pop_front();
}

void expect_silence() {
    ASSERT_TRUE(to_korb.empty()) << "unexpected: " << to_korb.front();
    ASSERT_TRUE(to_lines.empty()) << "unexpected: " << to_lines.front();
}

void expect_idle() {
    for (uint8_t circuit = 0; circuit < 8; ++circuit) {
        ASSERT_EQ(callctl::L3_GetState(circuit), 0) << "circuit " << +circuit;
        ASSERT_FALSE(l3::L3_OtherCESAvailableToProceed(l3::L3_GetControlBoxWithId(circuit))) << "circuit " << +circuit;
    }
    // The text is built only if the assertion fails, when running is a real index and not kNoCell.
    ASSERT_EQ(L3_TmrBlk.running, kNoCell) << TCONST_NAME[raw(L3_TmrBlk.cells[L3_TmrBlk.running].id)] << " runs";
}

// Silence is demanded before each tick, so output is accepted only from the last one and is left
// for the steps that follow. With "wait 3", something sent on the first tick fails as 2 ticks
// early.
void wait(int ticks) {
    for (; ticks > 0; --ticks) {
        ASSERT_NO_FATAL_FAILURE(expect_silence()) << ticks << " ticks early";
        advance_tick();
        settle(ticks == 1 ? 12 : 2);
    }
}

void with_korb(const Words& words) {
    const auto circuit = static_cast<uint8_t>(std::stoi(words[0].substr(1)));
    if (words[2] == "ERROR") {
        return expect_next(to_korb, text_of_event(circuit, 0xBA, Buffer{static_cast<uint8_t>(stoi(words[3])), 0}));
    }
    if (words[1] == "<") {
        return expect_next(to_korb, text_of_event(circuit, kMessages.at(words[2]).code, octets_of(words, 2)));
    }
    if (words[2] == "FORCED-RELEASE") {
        callctl::ISDN_ForcedCallRelease(circuit);
    } else {
        callctl::ISDB_Q931CmdProcess(circuit, kMessages.at(words[2]).code, octets_of(words, 2));
    }
    // With an arrow other than ">" layer 3 gets no passes yet, so the next input is queued or
    // applied before it has run.
    if (words[1] == ">") settle();
}

}  // namespace

Layer3Chart::Layer3Chart(Side side) {
    core::set_board_size(4);
    G_LineIntMode = side == Side::kUser ? 0xFF : 0;
    init_timer_pools();
    init_primitive_rings();
    L3_Initialize();
    teardowns.clear();
}

void Layer3Chart::play(const std::string& chart) {
    // A fatal failure in an earlier chart leaves layer 3 in a state that later charts do not
    // expect, so they are skipped.
    if (HasFatalFailure()) return;
    std::istringstream lines{chart};
    for (std::string line; std::getline(lines, line);) {
        std::istringstream text{line.substr(0, line.find("//"))};
        const Words words{std::istream_iterator<std::string>{text}, {}};
        if (words.empty()) continue;
        ASSERT_NO_FATAL_FAILURE(step(words)) << "at: " << line;
    }
    // Output after the last step has no later step to catch it, so it is looked for here.
    collect();
    expect_silence();
}

std::vector<int> Layer3Chart::take_teardowns() { return std::exchange(teardowns, {}); }

void Layer3Chart::step(const Words& words) {
    const bool output = words.size() > 1 && words[1] == "<";
    if (!output) {
        // ASSERT leaves only the function it stands in; without the wrapper the step would carry
        // on after a failure in the helper.
        ASSERT_NO_FATAL_FAILURE(expect_silence());
    }

    if (words[0] == "idle") return expect_idle();
    if (words[0] == "wait") return wait(stoi(words[1]));
    if (words[0] == "line") {
        // Stays in force for later steps and later charts until another "line" step.
        line_ = stoi(words[1]);
    } else if (words[0] == "state") {
        ASSERT_EQ(callctl::L3_GetState(static_cast<uint8_t>(stoi(words[1]))), stoi(words[2]));
    } else if (words[0][0] == 'K') {
        with_korb(words);
    } else if (!output) {
        from_layer2(words);
    } else if (words[2] == "CHECK") {
        expect_next(to_lines, text_of_check(line_, stoi(words[0])));
    } else {
        expect_next(to_lines,
                    text_of(mailbox_of(line_, words, MailboxId::DL_DATA_REQUEST, MailboxId::DL_UNIT_DATA_REQUEST)));
    }
}

void Layer3Chart::from_layer2(const Words& words) {
    const auto mailbox = mailbox_of(line_, words, MailboxId::DL_DATA_INDICATION, MailboxId::DL_UNIT_DATA_INDICATION);
    ASSERT_TRUE(COM_AddQ(L2TOL3Q, mailbox, mailbox.length));
    if (words[1] == ">") settle();
}

}  // namespace gw::test

// Call control, as far as layer 3 uses it.
namespace gw::callctl {

std::array<std::atomic<BlockState>, core::kMaxChannels> g_oBlkChannel;
std::array<std::atomic<TeiMode>, core::kMaxLines> g_oL2TeiMode;

// Called from within layer 3, so events are queued in the order they arise and need no collecting.
void ISDB_SendEventToKORP(Port circuit, uint8_t code, Bytes body) {
    test::to_korb.push_back(test::text_of_event(circuit, code, body));
}

void Gateway_Destroy_Channel(Port port) { test::teardowns.push_back(port); }

}  // namespace gw::callctl
