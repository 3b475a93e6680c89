// The board as its owner meets it: it carries a call, and does so again after whatever has befallen it.
#include <random>

#include "tests/system/whole_call.h"

namespace gw::test {
namespace {

using namespace std::chrono_literals;

constexpr uint8_t kAttributes = 7;
constexpr uint8_t kPoll = 29;

class WholeCall : public testing::TestWithParam<sim::BoardOptions> {};

TEST_P(WholeCall, FromPhoneToFarPartyWithSrtp) {
    constexpr unsigned kPort = 5;
    CallingBoard site{GetParam()};
    ASSERT_TRUE(site.set_up(kPort, {.protection = Protection::kSrtp}));
    ASSERT_TRUE(site.both_hear(kPort));

    // 160 samples behind the header, and a tag of 80 bits.
    ASSERT_TRUE(wait_until([&] { return !site.far_party(kPort).packets().empty(); }));
    const Buffer samples = site.far_party(kPort).packets().front().payload;
    const Buffer on_the_wire = site.far_party(kPort).datagrams().front().bytes;
    ASSERT_EQ(on_the_wire.size(), 12U + 160 + 10);
    EXPECT_FALSE(std::equal(samples.begin(), samples.end(), on_the_wire.begin() + 12));

    ASSERT_TRUE(site.clear(kPort));
    EXPECT_EQ(site.at_phone(kPort).received.back().type, sim::q931::Type::kRelease);
    EXPECT_TRUE(wait_until([&] { return site.is_idle(); }));
    EXPECT_EQ(site.board.boots(), 1);
}

INSTANTIATE_TEST_SUITE_P(InUserSpace, WholeCall, testing::Values(sim::BoardOptions{.speed = 2}));
#ifdef GW_PLAIN_BUILD
INSTANTIATE_TEST_SUITE_P(OnARealKernel, WholeCall, testing::Values(sim::BoardOptions{.kernel = true}));
#endif

class Mishap : public CallingBoard {
public:
    explicit Mishap(unsigned speed)
        : CallingBoard({.speed = speed, .config = {{"TCP_MAINT_PORT", "6003"}}}), settings_(settings()) {}

    // Both ends can call, on both channels of the line that the mishap has met.
    void expect_recovered(int boots) {
        EXPECT_TRUE(carry_call(0, {.caller = End::kPhone}));
        EXPECT_TRUE(carry_call(1, {.caller = End::kKorb}));
        EXPECT_TRUE(wait_until([&] { return is_idle(); })) << board.control("dsp channels");
        EXPECT_EQ(board.boots(), boots);
        EXPECT_EQ(settings(), settings_);
    }

    // Line 0 has been down, which a socket does not show its phone. The phone then ends the call that it still has.
    void expect_recovered_from_restart(int boots) {
        ASSERT_TRUE(korb.await_registration());
        phone(0).station().unplug();
        phone(0).station().plug_in();
        phone(0).station().establish();
        ASSERT_TRUE(wait_until([&] { return phone(0).station().established(); }));
        hang_up_phone(0);
        expect_recovered(boots);
    }

    // All but the records of restarts, and the code points, which a test changes.
    [[nodiscard]] std::map<std::string, std::string> settings() const {
        auto keys = board.config();
        std::erase_if(keys, [](const auto& key) {
            return key.first.starts_with("RESET") || contains(key.first, "DSCP") || contains(key.first, "PHB") ||
                   contains(key.first, "DIFFSERV");
        });
        return keys;
    }

private:
    const std::map<std::string, std::string> settings_;
};

TEST(Faults, TheKorbVanishesAndReturns) {
    Mishap site{5};
    const auto vanish = [&](bool gone) { site.korb.link().set_faults({.silent = gone}); };
    ASSERT_TRUE(site.set_up(0) && site.set_up(1));

    // Speech needs no KORB. One phone hangs up meanwhile, and has to give up waiting for an answer.
    vanish(true);
    EXPECT_TRUE(site.both_hear(0) && site.both_hear(1));
    site.hang_up_phone(0);
    ASSERT_TRUE(wait_until([&] { return site.at_phone(0).ended(); }));
    vanish(false);
    EXPECT_TRUE(site.both_hear(1));
    ASSERT_TRUE(site.clear(1, End::kKorb));
    EXPECT_TRUE(wait_until([&] { return site.is_idle(); })) << "the abandoned call keeps its channel";
    site.expect_recovered(1);

    // It stays away until the board, which has had a poll, restarts.
    ASSERT_TRUE(site.korb.command(0, kPoll) && site.korb.sync());
    vanish(true);
    site.board.control("clock speed 50");
    ASSERT_TRUE(wait_until([&] { return site.board.boots() == 2; }, 3 * kDeadline));
    vanish(false);
    site.expect_recovered_from_restart(2);
}

TEST(Faults, ALineIsUnpluggedInACall) {
    Mishap site{5};
    sim::phone::Station& plug = site.phone(0).station();
    ASSERT_TRUE(site.set_up(0) && site.set_up(1, {.caller = End::kKorb}) && site.set_up(2));

    plug.unplug();
    for (const unsigned port : {0, 1}) {
        ASSERT_TRUE(wait_until([&] { return site.calls.call(port).ended(); })) << "the KORB is not told";
    }
    EXPECT_TRUE(site.both_hear(2));
    ASSERT_TRUE(site.clear(2));

    // The phone still believes in its calls.
    plug.plug_in();
    for (const unsigned port : {0, 1}) ASSERT_TRUE(site.clear(port));
    site.expect_recovered(1);
}

// The main loop waits for the DSP. Another thread pulses the watchdog for it during 4.9 s; the watchdog then takes 3 s.
TEST(Faults, TheWatchdogBearsASlowDspAndRestartsOnASilentOne) {
    Mishap site{2};
    site.board.control("dsp delay any 4000 1");
    auto start = sim::clock::now();
    ASSERT_TRUE(site.set_up(0) && site.korb.sync());
    EXPECT_GE(sim::clock::now() - start, 4s) << "the main loop was not held up";
    EXPECT_TRUE(site.both_hear(0));
    EXPECT_EQ(site.board.boots(), 1);

    site.board.control("dsp silence any always");
    start = sim::clock::now();
    ASSERT_TRUE(sim::korb_voice::connect_stream(site.korb, 1, {.rtp_port = 40000}, sim::korb_voice::Way::kTransmit));
    ASSERT_TRUE(site.board.wait_for_log("watchdog: expired"));
    EXPECT_GE(sim::clock::now() - start, 7500ms);

    site.expect_recovered_from_restart(2);
}

TEST(Faults, ThePowerIsCutAtRandom) {
    constexpr int kRounds = 3;
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::minstd_rand random{seed};

    Mishap site{5};
    const auto cut_within = [&](sim::clock::Duration limit) {
        sim::clock::sleep(sim::clock::Duration{random() % limit.count()});
        site.board.power_off();
        site.korb.link().abandon();
        site.board.power_on();
        while (site.korb.await_registration({})) {
        }
    };
    for (int round = 1; round <= kRounds && !HasFailure(); ++round) {
        // In a call, while the configuration is written again and again; then during the start that follows.
        ASSERT_TRUE(site.set_up(0));
        for (uint8_t dscp = 1; dscp < 64; ++dscp) {
            site.korb.link().send_command(
                sim::gwlnk::encode({sim::Korb::call_id(0), 3, kAttributes, sim::gwlnk::ie(0x59, {dscp})}));
        }
        cut_within(500ms);
        cut_within(2s);
        site.expect_recovered_from_restart(1 + 2 * round);
    }
}

}  // namespace
}  // namespace gw::test
