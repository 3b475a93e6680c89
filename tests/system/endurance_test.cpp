// Call after call on all eight channels over bad links, while the board is being managed. `./gateway endurance` makes
// it long, through GW_ENDURANCE_CALLS and GW_ENDURANCE_SPEED.
#include <cstdlib>
#include <random>
#include <sstream>
#include <thread>

#include "sim/host/sockets.h"
#include "tests/system/console_user.h"
#include "tests/system/whole_call.h"

namespace gw::test {
namespace {

using namespace std::chrono_literals;
using sim::phone::Faults;

constexpr unsigned kLinkLossPercent = 5;
constexpr unsigned kFrameDamagePercent = 1;  // of each of the three kinds

// Every protection, caller and clearer.
constexpr unsigned kPlans = 12;

// Containers keep the capacity of their busiest moment.
constexpr long kHeapSlack = 16 * 1024;

unsigned from_environment(const char* name, unsigned otherwise) {
    const char* const text = std::getenv(name);
    return text != nullptr ? static_cast<unsigned>(std::stoul(text)) : otherwise;
}

// Every second call begins with an identity check, which gets one try; about one in twenty of those is damaged, and
// costs both calls of its line. Twice that is allowed, and twice all channels for a host that stalls.
unsigned most_mishaps(unsigned calls) { return calls / 10 + 2 * CallingBoard::kPorts; }

CallPlan plan_of(unsigned call) {
    return {static_cast<Protection>(call % 3), static_cast<End>(call / 3 % 2), static_cast<End>(call / 6 % 2)};
}

// What the board holds when no call is up.
struct Holdings {
    long descriptors = 0;
    long threads = 0;
    std::string timers;
    std::string module_blocks;
    long heap = 0;
    long peak_kb = 0;

    static Holdings of(Board& board) {
        const std::filesystem::path process = "/proc/" + std::to_string(board.pid());
        const auto entries = [&](const char* folder) {
            std::error_code gone;
            return std::distance(std::filesystem::directory_iterator{process / folder, gone}, {});
        };
        board.control("dsp clear-log");
        return {entries("fd"),
                entries("task"),
                board.control("board timers"),
                board.control("board allocations"),
                std::atol(board.control("board heap").c_str()),
                sim::peak_resident_kb(board.pid())};
    }

    [[nodiscard]] bool are_those_of(const Holdings& start) const {
        return descriptors == start.descriptors && threads == start.threads && timers_fit(start.timers) &&
               module_blocks == start.module_blocks && heap <= start.heap + kHeapSlack;
    }

    // Layers 1 and 3 as at the start. Layer 2 at most as many: each established link supervises itself with a
    // timer, and a link that the bad D channel has cost stays released until its terminal has something to send.
    [[nodiscard]] bool timers_fit(const std::string& start) const {
        std::istringstream now{timers}, then{start};
        unsigned l1 = 0, l2 = 0, l3 = 0, start_l1 = 0, start_l2 = 0, start_l3 = 0;
        if (!(now >> l1 >> l2 >> l3) || !(then >> start_l1 >> start_l2 >> start_l3)) return false;
        return l1 == start_l1 && l2 <= start_l2 && l3 == start_l3;
    }

    void print(const char* when) const {
        std::printf(
            "%s: %ld descriptors, %ld threads, ISDN timers %s, %s blocks in the modules, heap %ld bytes, "
            "at most %ld KB resident\n",
            when, descriptors, threads, timers.c_str(), module_blocks.c_str(), heap, peak_kb);
    }
};

class Endurance : public testing::Test {
protected:
    // The allocator's thread caches would count as memory in use.
    static void SetUpTestSuite() { setenv("GLIBC_TUNABLES", "glibc.malloc.tcache_count=0", 1); }

    // Returns when the calls have been made, or at the first failure.
    void make_calls(unsigned count) {
        next_call_ = carried_ = 0;
        std::vector<std::jthread> users;
        for (unsigned port = 0; port < CallingBoard::kPorts; ++port) {
            users.emplace_back([this, port, count] { use_port(port, count); });
        }
        const auto start = std::chrono::steady_clock::now();
        for (unsigned told = 0; carried_ < count && !HasFailure(); ++visits_) {
            manage_board();
            if (carried_ / 500 == told) continue;
            told = carried_ / 500;
            const std::chrono::duration<double> taken = std::chrono::steady_clock::now() - start;
            std::printf("%u calls in %.0f s, heap %s bytes\n", carried_.load(), taken.count(),
                        site_.board.control("board heap").c_str());
            std::fflush(stdout);
        }
    }

    void spoil_links(bool spoilt) {
        site_.korb.link().set_faults({.loss_percent = spoilt ? kLinkLossPercent : 0});
        for (unsigned line = 0; line < 4; ++line) {
            site_.phone(2 * line).station().set_faults(
                spoilt ? Faults{.sending = damage(line, true), .receiving = damage(line, false)} : Faults{});
        }
    }

    // Two equal looks, since a look may catch a link's supervision or a visitor's last moment.
    Holdings holdings_at_rest() {
        EXPECT_TRUE(wait_until([&] { return site_.is_idle(); })) << site_.board.control("dsp channels");
        Holdings last;
        EXPECT_TRUE(wait_until([&] {
            sim::clock::sleep(1s);
            const Holdings before = std::exchange(last, Holdings::of(site_.board));
            return last.are_those_of(before) && last.timers.ends_with(" 0");
        })) << "ISDN timers "
            << last.timers;
        return last;
    }

    CallingBoard site_{{.speed = from_environment("GW_ENDURANCE_SPEED", 3), .config = {{"LLDP_MEDCTRL_LAN1", "1"}}}};
    std::atomic<unsigned> carried_{0};
    std::atomic<unsigned> dropped_{0};
    std::atomic<unsigned> damaged_frames_{0};
    unsigned visits_ = 0;

private:
    void use_port(unsigned port, unsigned count) {
        for (unsigned call = next_call_++; call < count && !HasFailure(); call = next_call_++) {
            // A phone that misses an identity check loses its TEI, and with it its calls.
            auto result = site_.carry_call(port, plan_of(call));
            for (; !result && site_.was_dropped(port); result = site_.carry_call(port, plan_of(call))) {
                ASSERT_LE(++dropped_, most_mishaps(count)) << result.message();
                ASSERT_TRUE(site_.clear(port));
            }
            ASSERT_TRUE(result) << "plan " << call % kPlans;
            ++carried_;
        }
    }

    // A phone discards a damaged frame, so it is as good as lost. The board's transceiver reports one.
    Faults::Filter damage(unsigned line, bool towards_board) {
        return [=, this, random = std::minstd_rand{2 * line + towards_board + 1}](Bytes) mutable {
            const auto kind = random() % 100 / kFrameDamagePercent;
            if (kind > (towards_board ? 2U : 0U)) return Faults::Fate::kPass;
            ++damaged_frames_;
            if (kind == 0) return Faults::Fate::kLose;
            site_.board.control("peb " + std::to_string(line) + (kind == 1 ? " d bad-crc" : " d overflow"));
            return Faults::Fate::kPass;
        };
    }

    void manage_board() {
        Terminal& serial = site_.board.console();
        {
            Terminal client = take_over();
            look_around(client);
        }
        ASSERT_TRUE(serial.expect("SVC_PASS : ") && serial.expect("Maintenance Utility"));
        log_in(serial);
        look_around(serial);
        serial.type("x\r");
        ASSERT_TRUE(serial.expect("Maintenance Utility"));
        announce_network_policy();
    }

    // One of four switches, whose word holds for 2 s, gives voice another code point than the last did.
    void announce_network_policy() {
        const auto neighbour = static_cast<uint8_t>(visits_ % 4);
        const auto dscp = static_cast<uint8_t>(40 + neighbour);
        const Buffer frame = hex("01 80 C2 00 00 0E  02 00 00 00 00 02  88 CC  02 07 04 02 00 00 00 01") +
                             Buffer{neighbour} + hex("04 02 07 31  06 02 00 02  FE 07 00 12 BB 01 00 03 04") +
                             hex("FE 08 00 12 BB 02 01 00 00") + Buffer{dscp} + hex("00 00");
        const sim::Descriptor lan = sim::packet_socket("lan0");
        ASSERT_EQ(write(lan.get(), frame.data(), frame.size()), std::ssize(frame));
        ASSERT_TRUE(site_.board.console().expect("DSCP Value          : " + std::to_string(dscp)));
    }

    // The calls print too, so only the answers are looked for, and not the echo.
    static void look_around(Terminal& terminal) {
        const std::pair<std::string, const char*> questions[] = {
            {"ver msp", "MSP version"}, {"dp l3", "layer3 states"},   {"ts", "entry=Maint_Task"},
            {"rp all", kPrompt.data()}, {"srtp all", kPrompt.data()}, {"lldp show", "LLDP Information"},
        };
        for (const auto& [command, answer] : questions) {
            terminal.type(command + "\r");
            ASSERT_TRUE(terminal.expect(answer));
            ASSERT_TRUE(answer == kPrompt || terminal.expect(kPrompt));
        }
    }

    std::atomic<unsigned> next_call_{0};
};

TEST_F(Endurance, CallsOverBadLinksLeaveNothingBehind) {
    const unsigned count = from_environment("GW_ENDURANCE_CALLS", 96);

    // What is made on first use is no leak.
    make_calls(2 * kPlans);
    ASSERT_FALSE(HasFailure());
    const Holdings start = holdings_at_rest();
    const auto config = site_.board.config();
    start.print("before");

    spoil_links(true);
    make_calls(count);
    spoil_links(false);
    std::printf(
        "%u calls carried speech both ways; %u more were not answered and %u dropped; %u damaged frames; "
        "%u visits\n",
        carried_.load(), site_.redials(), dropped_.load(), damaged_frames_.load(), visits_);
    EXPECT_LE(site_.redials(), most_mishaps(count));
    ASSERT_FALSE(HasFailure());

    Holdings end = holdings_at_rest();
    EXPECT_TRUE(wait_until([&] { return (end = Holdings::of(site_.board)).are_those_of(start); }));
    end.print("after");
    EXPECT_EQ(site_.board.boots(), 1);
    EXPECT_FALSE(site_.korb.await_registration({})) << "the board has registered again";
    EXPECT_EQ(site_.board.config(), config);
}

}  // namespace
}  // namespace gw::test
