#include "tests/app/isdn/l1l2/chart.h"

#include <algorithm>
#include <deque>
#include <iterator>
#include <map>
#include <sstream>

#include "app/callctl/gwlnk/sender.h"
#include "app/isdn/l1l2/hooks.h"

namespace gw::callctl {

std::array<std::atomic<TeiMode>, core::kMaxLines> g_oL2TeiMode;
std::atomic<bool> G_link_est_start;
std::atomic<bool> g_oLedControl;
std::atomic<Port> g_PPPch;

void ISDB_SendEventToKORP(Port circuit, uint8_t code, Bytes body) {
    // Copies the body, because Bytes is a view and the event is examined after the caller has gone
    // on.
    test::events_to_korb.push_back({circuit, code, {body.begin(), body.end()}});
}

}  // namespace gw::callctl

bool gw::isdn::ISDB_BchannelIsInused(uint8_t circuit) { return test::line_has_call.at(circuit / 2); }

namespace gw::test {

std::vector<KorbEvent> events_to_korb;
std::array<bool, core::kMaxLines> line_has_call;

namespace {

constexpr unsigned kSettleMs = 100;

const std::map<std::string, uint8_t> kRequests{{"ESTABLISH", 12}, {"RELEASE", 13}, {"UNIT_DATA", 14}, {"DATA", 15}};
// Indexed by the raw mailbox id, so the order matters: UNIT_DATA is 0 and TEI_REMOVED is 6.
constexpr std::array kIndications{"UNIT_DATA",       "DATA",       "ESTABLISHED", "ESTABLISH_CONFIRM", "RELEASED",
                                  "RELEASE_CONFIRM", "TEI_REMOVED"};

class Player {
public:
    explicit Player(BriStack& stack) : stack_(stack) {}

    // The four expectations return before any time passes, so several can follow one stimulus and
    // look at the same moment. Everything else first checks that no earlier output is left, then
    // acts, runs the stack and collects.
    void step(const std::string& verb, const std::string& rest) {
        if (verb == "<") return expect(frames_, rest);
        if (verb == "up") return expect(indications_, rest);
        if (verb == "l1") return expect_state(isdn::LAYER1_GetState, rest);
        if (verb == "l2") return expect_state(isdn::LAYER2_GetState, rest);

        expect_nothing_more();
        stimulate(verb, rest);
        stack_.run(verb == "wait" ? std::stoi(rest) : kSettleMs);
        collect();
    }

    void expect_nothing_more() {
        // Taking the contents out with exchange() empties the queue, so a leftover is reported
        // once and does not spoil the steps that follow.
        for (const std::string& frame : std::exchange(frames_, {})) ADD_FAILURE() << "unexpected: < " << frame;
        for (const std::string& text : std::exchange(indications_, {})) ADD_FAILURE() << "unexpected: up " << text;
    }

private:
    void stimulate(const std::string& verb, const std::string& rest) {
        std::istringstream words{rest};
        if (verb == ">") {
            stack_.chips.receive(0, LineRecord::kDFrame, hex(rest));
        } else if (verb == "down") {
            std::string name;
            // An int, because reading into a uint8_t would take a single character. "down DATA 64
            // 08 01" gives the name, then 64, and the rest of the line as hex.
            int tei = 0;
            std::string message;
            std::getline(words >> name >> tei, message);
            BriStack::request(0, static_cast<uint8_t>(tei), isdn::MailboxId{kRequests.at(name)}, hex(message));
        } else if (verb == "plug") {
            stack_.plug(0, static_cast<uint8_t>(std::stoi(rest)));
        } else if (verb == "peb") {
            std::vector<std::string> line{"0"};
            line.insert(line.end(), std::istream_iterator<std::string>{words}, {});
            stack_.tell(line);
        } else {
            // A "wait" needs no action, as step() runs the time. A mistyped verb also ends up here
            // and fails.
            EXPECT_EQ(verb, "wait");
        }
    }

    void collect() {
        for (const Buffer& frame : stack_.take_sent(0)) frames_.push_back(to_hex(frame));
        for (isdn::ISDN_MAILBOX mailbox; isdn::COM_DeleteQ(isdn::L2TOL3Q, mailbox);) {
            EXPECT_EQ(mailbox.line, 0);
            // Builds the text that an "up" step is compared with: the name, the TEI and, if there
            // is a payload, its bytes, as in "DATA 64 08 01".
            std::string text = kIndications.at(raw(mailbox.id)) + (" " + std::to_string(mailbox.tei));
            indications_.push_back(mailbox.length == 0 ? text : text + " " + to_hex(mailbox.bytes()));
        }
    }

    static void expect(std::deque<std::string>& seen, const std::string& wanted) {
        ASSERT_FALSE(seen.empty()) << "nothing came";
        // A dot matches any one character, but the lengths must agree: "02 .1" accepts "02 81" and
        // not "02 81 7F".
        const bool same = std::equal(wanted.begin(), wanted.end(), seen[0].begin(), seen[0].end(),
                                     [](char pattern, char found) { return pattern == '.' || pattern == found; });
        EXPECT_TRUE(same) << "got " << seen[0];
        // Removed even after a mismatch, so that the next expectation meets the next item and one
        // error does not shift all the rest.
        seen.pop_front();
    }

    static void expect_state(void (*describe)(std::string&), const std::string& wanted) {
        std::string text;
        describe(text);
        EXPECT_TRUE(text.starts_with("Port 1 : " + wanted)) << text;
    }

    BriStack& stack_;
    std::deque<std::string> frames_;
    std::deque<std::string> indications_;
};

}  // namespace

void play(BriStack& stack, const std::string& chart) {
    std::string steps = chart;
    std::replace(steps.begin(), steps.end(), ';', '\n');
    std::istringstream lines{steps};
    Player player{stack};
    int number = 0;
    // Each verb needs an argument on its own line. std::ws also skips line ends, so a bare verb
    // would take the next step as its argument.
    for (std::string verb, rest; lines >> verb && std::getline(lines >> std::ws, rest);) {
        SCOPED_TRACE("step " + std::to_string(++number) + ": " + verb + " " + rest);
        player.step(verb, rest);
    }
    player.expect_nothing_more();
}

}  // namespace gw::test
