#include "common/abi/netfwd_events.h"
#include "tests/kmod/netfwd/relay/fixture.h"

namespace gw::test {
namespace {

using Reports = std::vector<std::string>;

// Events have payload type 101 (0x65), redundancy 96 (0x60). Both sides are those of the first stream's LAN head.
class TelephoneEvents : public Netfwd {
protected:
    void SetUp() override {
        Netfwd::SetUp();
        must(IOCTL_ADD_NODE, transmit_node());
        must(IOCTL_ADD_NODE, receive_node());
    }

    static void set_up(uint32_t flags, uint8_t repetitions = 3) {
        must(IOCTL_SET_RFC2833, rfc2833_set_req{.descriptor = 8002,
                                                .flags = flags | kEventsOn | kEventsEventType,
                                                .event_type = 101,
                                                .redundancy_type = 96,
                                                .repetitions = repetitions,
                                                .duration_factor = 160,
                                                .ssrc = 0x11223344,
                                                .source = relay_address(kPeer)});
    }

    static uint32_t queue(rfc2833_signal signal) {
        signal.end_and_volume = 10 << kSignalVolumeShift;
        rfc2833_send_req<1> request{.descriptor = 8002, .signals = {signal}};
        EXPECT_EQ(netfwd_query(IOCTL_SEND_RFC2833, request), 0);
        return request.signals[0].id;
    }

    // What leaves for the DSP's voice packet with this sequence number.
    std::string sent_for(uint16_t sequence, size_t size = 172) {
        Buffer voice = rtp_packet(sequence);
        voice.resize(size);
        from_dsp(voice);
        EXPECT_TRUE(lan.at(0).ip_checksum_good() && lan[0].transport_checksum_good());
        EXPECT_EQ(load_be16(&lan[0].bytes[38]), lan[0].segment().size());
        return lan[0].payload() == voice ? "voice" : to_hex(lan[0].payload());
    }

    static Reports reports() {
        Reports texts;
        for (rfc2833_signal report; netfwd_query(IOCTL_GET_RFC2833, report) == 0;) {
            EXPECT_EQ(report.descriptor, 8002);
            texts.push_back(((report.end_and_volume & kSignalEnd) != 0 ? "end " : "start ") +
                            std::to_string(report.code) + " after " + std::to_string(report.duration));
        }
        return texts;
    }
};

std::string bytes(std::string_view text) { return to_hex(hex(text)); }

const Reports kDigitFive{
    "80 E5 0001 000000A0 11223344 05 0A 00A0", "80 65 0002 000000A0 11223344 05 0A 0140",
    "80 65 0003 000000A0 11223344 05 0A 01E0", "80 65 0004 000000A0 11223344 05 0A 0280",
    "80 65 0005 000000A0 11223344 05 8A 0320", "80 65 0006 000000A0 11223344 05 8A 0320",
    "80 65 0007 000000A0 11223344 05 8A 0320", "80 65 0008 000000A0 11223344 05 8A 0320",
};

// Digits 1 and 2 of 40 ms each, queued together and sent with redundancy, their last packets repeated once.
const Reports kDigitsOneAndTwo{
    "80 E0 0001 000000A0 11223344 65000004 01 0A 00A0",
    "80 E0 0002 00000140 11223344 E5028004 65000004 01 8A 0140 02 0A 00A0",
    "80 60 0003 000001E0 11223344 E5050004 65028004 01 8A 0140 02 8A 0140",
    "80 65 0004 00000140 11223344 02 8A 0140",
};

TEST_F(TelephoneEvents, DigitReplacesTheVoiceForItsDuration) {
    set_up(kEventsSendSide);
    queue({.code = 5, .duration = 100});
    uint16_t sequence = 1;
    for (const std::string& packet : kDigitFive) EXPECT_EQ(sent_for(sequence++), bytes(packet));
    EXPECT_EQ(sent_for(sequence), "voice");

    queue({.code = 6, .duration = 10});
    from_dsp(rtp_packet(10, 0x99));
    EXPECT_EQ(lan.at(0).payload(), rtp_packet(10, 0x99)) << "another stream";
    EXPECT_EQ(sent_for(10, 16), "voice") << "too short";
    EXPECT_EQ(sent_for(10), bytes("80 E5 000A 00000640 11223344 06 8A 00A0")) << "shorter than a packet";
}

TEST_F(TelephoneEvents, EndlessEventsAndTonesStayUntilCancelled) {
    rfc2833_send_req<2> request{.descriptor = 8002, .signals = {{{.kind = 1}, {.code = 1}}}};
    EXPECT_EQ(netfwd_command(IOCTL_SEND_RFC2833, request), -241);
    EXPECT_EQ(netfwd_command(IOCTL_SET_RFC2833, rfc2833_set_req{8002, kEventsOn | kEventsSendSide}), -221);
    set_up(kEventsSendSide);
    EXPECT_EQ(netfwd_command(IOCTL_SEND_RFC2833, rfc2833_send_req<1>{8002, 16}), -242);
    ASSERT_EQ(netfwd_query(IOCTL_SEND_RFC2833, request), 0);
    EXPECT_EQ(request.count, 2U);
    EXPECT_EQ(sent_for(1), "voice");

    queue({.id = request.signals[0].id, .cancel = 1});
    EXPECT_EQ(sent_for(2), bytes("80 E5 0002 00000140 11223344 01 00 00A0"));
    EXPECT_EQ(sent_for(2), "voice") << "repeated";
    EXPECT_EQ(sent_for(412), bytes("80 65 019C 00000140 11223344 01 00 00A0")) << "the duration wraps";

    request.signals[0].cancel = request.signals[1].cancel = 1;
    ASSERT_EQ(netfwd_query(IOCTL_SEND_RFC2833, request), 0);
    EXPECT_EQ(request.count, 1U);
    EXPECT_EQ(netfwd_query(IOCTL_SEND_RFC2833, request), -244);
    EXPECT_EQ(sent_for(413), "voice");
}

TEST_F(TelephoneEvents, DigitIsReportedOnceDespiteRepetitions) {
    set_up(kEventsConsume | kEventsSsrcKnown | kEventsOneSource);
    for (const std::string& packet : kDigitFive) {
        from_peer(hex(packet));
        EXPECT_TRUE(dsp.empty());
        if (&packet == &kDigitFive[0]) {
            EXPECT_EQ(reports(), Reports{"start 5 after 160"});
        }
        if (&packet == &kDigitFive[4]) from_peer(hex(packet));
    }
    from_peer(rtp_packet(9));
    EXPECT_EQ(dsp.size(), 1U);
    EXPECT_EQ(reports(), Reports{"end 5 after 800"});

    from_peer(hex("80 E5 000A 00001000 99999999 07 8A 00A0"));
    receive_udp({kPeerAddress, 4002}, lan_side(), hex("80 E5 000A 00001000 11223344 07 8A 00A0"));
    EXPECT_EQ(reports(), Reports{}) << "another stream, and another source";
    from_peer(hex("80 E5 000A 00001000 11223344 07 8A 00A0"));
    EXPECT_EQ(reports(), (Reports{"start 7 after 160", "end 7 after 160"}));
}

TEST_F(TelephoneEvents, EventWithoutItsStartIsReportedOnlyIfAllowed) {
    for (const uint32_t flags : {kEventsNeedStart, 0U}) {
        set_up(flags);
        Reports all;
        for (const std::string& packet : std::span{kDigitFive}.subspan(1)) {
            from_peer(hex(packet));
            EXPECT_EQ(dsp.size(), 1U);
            for (const std::string& report : reports()) all.push_back(report);
        }
        EXPECT_EQ(all, flags == 0 ? (Reports{"start 5 after 320", "end 5 after 800"}) : Reports{});
    }
}

TEST_F(TelephoneEvents, RedundancyBothWays) {
    set_up(kEventsSendSide | kEventsRedundancyType, 1);
    set_up(kEventsConsume | kEventsRedundancyType);
    queue({.code = 1, .duration = 40});
    queue({.code = 2, .duration = 40});
    uint16_t sequence = 1;
    for (const std::string& packet : kDigitsOneAndTwo) {
        EXPECT_EQ(sent_for(sequence++), bytes(packet));
        from_peer(hex(packet));
        EXPECT_TRUE(dsp.empty());
    }
    EXPECT_EQ(reports(), (Reports{"start 1 after 320", "end 1 after 320", "start 2 after 320", "end 2 after 320"}));

    // Only what fits is written or read.
    queue({.code = 3, .duration = 100});
    queue({.code = 4, .duration = 100});
    sent_for(5);
    EXPECT_EQ(sent_for(6, 27), bytes("80 60 0006 000003C0 11223344 65028004 03 0A 0140"));
    from_peer(hex("80 60 0010 00002000 11223344 E5000004 E50003FF 65028004 08 8A 00A0 09 8A 00A0"));
    EXPECT_EQ(reports(), (Reports{"start 8 after 160", "end 8 after 160"}));
}

TEST_F(TelephoneEvents, TwoNodesGetTheSameEvents) {
    constexpr Place kSecondPeer{kPeerAddress, 4010};
    must(IOCTL_ADD_NODE, transmit_node(0, kSecondPeer));
    const struct {
        uint32_t flags;
        uint8_t repetitions;
        std::vector<uint16_t> durations;
        const Reports& packets;
    } cases[] = {
        {kEventsSendSide, 3, {100}, kDigitFive},
        {kEventsSendSide | kEventsRedundancyType, 1, {40, 40}, kDigitsOneAndTwo},
    };
    for (const auto& one : cases) {
        set_up(one.flags, one.repetitions);
        uint8_t code = one.durations.size() == 1 ? 5 : 1;
        for (const uint16_t duration : one.durations) queue({.code = code++, .duration = duration});

        uint16_t sequence = 1;
        for (const std::string& packet : one.packets) {
            Buffer voice = rtp_packet(sequence++);
            voice.resize(172);
            from_dsp(voice);
            ASSERT_EQ(lan.size(), 2U);
            EXPECT_EQ(lan[0].destination(), kPeer);
            EXPECT_EQ(lan[1].destination(), kSecondPeer);
            for (const Frame& frame : lan) EXPECT_EQ(to_hex(frame.payload()), bytes(packet)) << sequence - 1;
        }
        EXPECT_EQ(sent_for(sequence), "voice");
    }
}

TEST_F(TelephoneEvents, UnfetchedEventsAreCapped) {
    set_up(kEventsRedundancyType);
    const long before = sim::kernel::live_allocations();
    Buffer packet = hex("80 60 0001 00000000 11223344 65000004 01 8A 0000");
    for (uint16_t i = 0; i < 1000; ++i) {
        store_be16(&packet[6], i);
        store_be16(&packet[18], i);
        from_peer(packet);
    }
    EXPECT_EQ(sim::kernel::live_allocations() - before, 512);
    EXPECT_EQ(reports().back(), "end 1 after 999");
}

}  // namespace
}  // namespace gw::test
