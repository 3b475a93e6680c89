// SRTP, ESP and their commands, seen from the wire and from /dev/netfwdc.
#include <map>
#include <regex>

#include "kmod/netfwd/relay/security/aria.h"
#include "kmod/netfwd/relay/security/packet_index.h"
#include "tests/kmod/netfwd/relay/fixture.h"
#include "tests/support/security_vectors.h"

namespace gw::test {
namespace {

using sim::far_party::Srtp;

constexpr uint32_t kSsrc = 0x11223344;
constexpr SocketAddress kBoardEnd{lan_side().address, lan_side().port};
constexpr SocketAddress kPeerEnd{kPeer.address, kPeer.port};

const EspKeys kEspKeys{0x1001, counting(24)};

Buffer with_byte(Buffer packet, size_t at, uint8_t value) {
    packet.at(at) = value;
    return packet;
}

class MediaSecurity : public Netfwd {
protected:
    void SetUp() override {
        Netfwd::SetUp();
        must(IOCTL_ADD_NODE, transmit_node());
        must(IOCTL_ADD_NODE, receive_node());
    }

    void TearDown() override {
        sim::kernel::fail_crypto_after(-1);
        Netfwd::TearDown();
    }

    static Buffer only_payload(const Frames& frames) {
        if (frames.empty()) return {};
        const Frame& frame = frames.front();
        EXPECT_EQ(frames.size(), 1U);
        EXPECT_TRUE(frame.ip_checksum_good());
        EXPECT_TRUE(frame.part(40, 2) == "00 00" || frame.transport_checksum_good());
        EXPECT_EQ(load_be16(&frame.bytes[16]), frame.bytes.size() - 14);
        EXPECT_EQ(load_be16(&frame.bytes[38]), frame.segment().size());
        return frame.payload();
    }

    // What comes out on the other side; empty for nothing.
    Buffer sent(const Buffer& payload) {
        from_dsp(payload);
        return only_payload(lan);
    }
    Buffer received(const Buffer& payload) {
        from_peer(payload);
        EXPECT_TRUE(stack.empty());
        return only_payload(dsp);
    }

    // The error counters of a file that have moved since the last call, as "e_auth e_etc".
    std::string errors(const char* file = "relay_srtp") {
        static const std::regex kCounter{"(e_[a-z]+)=([0-9]+)"};
        const std::string text = proc(file);
        std::map<std::string, long> now;
        for (std::sregex_iterator at{text.begin(), text.end(), kCounter}, end; at != end; ++at) {
            now[(*at)[1]] += std::stol((*at)[2]);
        }
        std::string moved;
        for (const auto& [name, count] : now) {
            if (count > errors_[name]) moved += (moved.empty() ? "" : " ") + name;
        }
        errors_ = now;
        return moved;
    }

    static void add_both_ways(srtp_sa_req record) {
        must(IOCTL_SET_SRTP, record);
        record.flags |= kSrtpTransmit;
        record.context.destination = kPeerEnd;
        must(IOCTL_SET_SRTP, record);
    }

    void delete_contexts() {
        errors_.clear();
        for (const uint32_t list : {0U, kSrtpTransmit}) must(IOCTL_DEL_SRTP, srtp_del_req{list});
    }

    const SrtpKeys keys = standard_keys();
    Srtp peer{keys};
    const SecuredStream stream{
        [](unsigned number, MutableBytes record) { return sim::kernel::ioctl(kNetfwdMajor, number, record); },
        kBoardEnd, kPeerEnd, [this](const Buffer& payload) { return sent(payload); },
        [this](const Buffer& payload) { return received(payload); }};

private:
    std::map<std::string, long> errors_;
};

// ---- Vectors

TEST_F(MediaSecurity, OneShotCommandsAgreeWithOpenSsl) { check_one_shot_commands(stream); }

TEST_F(MediaSecurity, SrtpAndSrtcpAgreeWithTheFarParty) {
    check_key_derivation(stream);
    check_srtp_suites(stream);
}

TEST_F(MediaSecurity, EspAgreesWithTheFarParty) { check_esp(stream); }

TEST(Aria, GivesTheStandardsCiphertextsAndCountsInTwoBytes) {
    const std::pair<size_t, const char*> kVectors[]{{16, "D718FBD6AB644C739DA95F3BE6451778"},
                                                    {24, "26449C1805DBE7AA25A468CE263A9E79"},
                                                    {32, "F92BD7C79FB72E2F2B8F80C1972D24FC"}};
    const auto block = [](const char* text) { return ByteReader{hex(text)}.array<16>(); };
    const relay::Block plain = block("00112233445566778899AABBCCDDEEFF");
    relay::AriaKey key;
    for (const auto& [size, enciphered] : kVectors) {
        ASSERT_TRUE(relay::aria_keysetupdec(counting(size), key));
        EXPECT_EQ(relay::aria_encrypt(block(enciphered), key), plain);
        ASSERT_TRUE(relay::aria_keysetupenc(counting(size), key));
        EXPECT_EQ(relay::aria_encrypt(plain, key), block(enciphered));
    }

    relay::Block counter = block("0000000000000000000000000007FFFF");
    Buffer data(1 + 33);
    relay::crypto_aria_icm(MutableBytes{data}.subspan(1), counter, key);
    const Buffer counters = Buffer(13) + hex("07FFFF") + Buffer(13) + hex("070000") + Buffer(13) + hex("070001");
    EXPECT_EQ(data, Buffer(1) + head_of(openssl::encrypt("aria-256-ecb", counting(32), {}, counters), 33));
    EXPECT_EQ(counter, block("00000000000000000000000000070001"));
}

TEST(PacketIndex, TheWindowAgreesWithAListOfWhatWasSeen) {
    for (const unsigned size : {1, 33, 64, 256}) {
        relay::ReplayWindow window = relay::rp_init(size);
        std::set<int> seen;
        int highest = 0;
        for (const int step : {0, 1, -1, 31, -5, 32, -32, 33, 64, -63, -300, 7, 255, -255, 256, 1, 100000}) {
            relay::rp_add(window, step);
            seen.insert(highest + step);
            highest += std::max(step, 0);
            for (int age = 0; age < 300; ++age) {
                const auto expected = age >= static_cast<int>(size)  ? relay::Replay::kTooOld
                                      : seen.contains(highest - age) ? relay::Replay::kRepeated
                                                                     : relay::Replay::kFresh;
                ASSERT_EQ(relay::rp_check(window, -age), expected) << size << " " << step << " " << age;
            }
        }
    }
    EXPECT_EQ(relay::pid_rtcp_estimate({.rtcp = 0x7FFFFFFE}, 1), 3);
    EXPECT_EQ(relay::pid_rtcp_estimate({.rtcp = 1}, 0x7FFFFFFE), -3);
}

// ---- SRTP

TEST_F(MediaSecurity, BadPacketsAmidAStreamMoveOnlyErrorCounters) {
    SrtpKeys with_mki = keys;
    with_mki.mki = hex("AB");
    peer.change_keys(with_mki);
    must(IOCTL_SET_SRTP, srtp_record(0, kBoardEnd, with_mki, kSsrc));
    ASSERT_EQ(received(peer.protect(voice_packet(100)).value()), voice_packet(100));

    const Buffer good = peer.protect(voice_packet(101)).value();
    const std::pair<Buffer, const char*> kCases[]{
        {with_byte(good, 50, ~good[50]), "e_auth"},
        {with_byte(good, good.size() - 1, ~good.back()), "e_auth"},
        {with_byte(good, 2, 0x90), "e_auth"},  // far behind: it must not restart the index
        {with_byte(good, 2, 0x70), "e_auth"},
        {with_byte(good, 172, 0), "e_mki"},
        {with_byte(good, 11, 0), "e_ssrc"},
        {with_byte(good, 0, 0x40), "e_etc"},
        {head_of(good, 22), "e_etc"},
        {head_of(good, 5), "e_etc"},
        {head_of(with_byte(good, 0, 0x8F), 60), "e_etc"},  // more contributing sources than it holds
        {with_byte(good, 0, 0x90), "e_etc"},               // an extension beyond its end
    };
    for (const auto& [packet, counter] : kCases) {
        EXPECT_EQ(received(packet), Buffer{}) << to_hex(packet);
        EXPECT_EQ(errors(), counter) << to_hex(packet);
    }
    receive_in_fragments(kPeer, lan_side(), good + Buffer(1900));
    EXPECT_EQ(errors(), "e_etc");
    receive(with_byte(ip_frame(udp_datagram(kPeer, lan_side(), good)), 38, 0x7F));
    EXPECT_EQ(errors(), "e_etc");

    EXPECT_TRUE(contains(proc("relay_srtp"), "\tpkd i=1\n\r"));
    EXPECT_TRUE(contains(proc("relay_srtp"), "roc=0 s_l=100\n\r"));
    EXPECT_EQ(received(good), voice_packet(101));
    EXPECT_TRUE(std::regex_search(proc("relay_ports"), std::regex{"8002: +15 +0 +13 +0 +13 "}));
}

TEST_F(MediaSecurity, AProtectedPacketThatOutgrowsTheMtuIsDropped) {
    constexpr size_t kLongestVoice = 1500 - 28 - 12 - 10;
    const auto voice = [](uint16_t sequence, size_t size) { return head_of(rtp_packet(sequence), 12) + Buffer(size); };
    add_both_ways(srtp_record(0, kBoardEnd, keys));
    EXPECT_EQ(sent(voice(1, kLongestVoice)).size(), 1500U - 28);
    EXPECT_TRUE(sent(voice(2, kLongestVoice + 1)).empty());
}

TEST_F(MediaSecurity, ReplaysPassOnlyOnBoundContexts) {
    const Buffer old = peer.protect(voice_packet(5000)).value();
    const Buffer recent = peer.protect(voice_packet(5200)).value();
    add_both_ways(srtp_record(0, kBoardEnd, keys));
    for (const Buffer& packet : {old, recent}) EXPECT_FALSE(received(packet).empty());
    EXPECT_TRUE(received(recent).empty());
    EXPECT_EQ(errors(), "e_rp");
    EXPECT_TRUE(received(old).empty());
    EXPECT_EQ(errors(), "e_win");

    // The sender sets the first marker, and uses no index twice.
    EXPECT_EQ(sent(rtp_packet(7)).at(1), 0x88);
    EXPECT_EQ(sent(rtp_packet(8)).at(1), 0x08);
    EXPECT_TRUE(sent(rtp_packet(7)).empty());
    EXPECT_EQ(errors(), "e_rp");
    EXPECT_TRUE(sent(rtp_packet(9, 0x55)).empty());
    EXPECT_EQ(errors(), "e_ssrc");

    delete_contexts();
    must(IOCTL_SET_SRTP, srtp_record(0, kBoardEnd, {counting(16), counting(14), "aes", 20}, 0x55));
    must(IOCTL_SET_SRTP, srtp_record(0, kBoardEnd, keys, kSsrc));
    for (const Buffer& packet : {recent, recent, old}) EXPECT_FALSE(received(packet).empty());
    EXPECT_TRUE(contains(proc("relay_srtp"), "roc=0 s_l=5000\n\r"));

    delete_contexts();
    must(IOCTL_SET_SRTP, srtp_record(kSrtpRtcp, kBoardEnd, keys, kSsrc));
    const Buffer report = peer.protect_rtcp(sender_report()).value();
    EXPECT_TRUE(received(with_byte(report, 9, ~report[9])).empty());
    EXPECT_TRUE(received(head_of(report, 21)).empty());
    EXPECT_EQ(received(report), sender_report());
    EXPECT_TRUE(received(report).empty());
    EXPECT_EQ(errors(), "e_auth e_etc e_rp");
}

TEST_F(MediaSecurity, ANewStreamIsTakenOnceItFillsTheTrace) {
    must(IOCTL_SET_RELAY, relay_set_req{lan_side().port, RELAY_TYPE_SRTP | RELAY_TYPE_TRACE});
    auto tracing = receive_node();
    must(IOCTL_DEL_NODE, relay_node_del_req{tracing.descriptor, tracing.destination});
    must(IOCTL_ADD_NODE, tracing);
    must(IOCTL_SET_SRTP, srtp_record(0, kBoardEnd, keys));
    ASSERT_FALSE(received(peer.protect(voice_packet(9000)).value()).empty());

    Srtp other{keys};
    for (uint16_t sequence = 1; sequence <= 6; ++sequence) {
        const Buffer plain = voice_packet(sequence, 0x55);
        EXPECT_EQ(received(other.protect(plain).value()), sequence < 5 ? Buffer{} : plain) << sequence;
    }
    EXPECT_EQ(errors(), "e_etc e_ssrc");
}

TEST_F(MediaSecurity, KeysExpireAndTheNextOnesTakeOver) {
    auto record = srtp_record(0, kBoardEnd, keys, kSsrc);
    record.context.lifetime = 10;
    add_both_ways(record);
    const SrtpKeys next{counting(32), counting(14), "aria", 4};
    must(IOCTL_REKEY_SRTP, srtp_record(kSrtpTransmit, kPeerEnd, next, kSsrc));

    Srtp listener{keys};
    for (uint16_t sequence = 1; sequence <= 10; ++sequence) {
        srtp_state_req state{kSrtpTransmit, kPeerEnd};
        ASSERT_EQ(netfwd_query(IOCTL_GET_SRTP, state), 0);
        EXPECT_TRUE(state.valid == 3 && state.lifetime == 10 && state.packets == sequence - 1U);
        EXPECT_TRUE(listener.unprotect(sent(voice_packet(sequence))));
        EXPECT_FALSE(received(peer.protect(voice_packet(sequence)).value()).empty());
    }
    listener.change_keys(next);
    EXPECT_EQ(listener.unprotect(sent(voice_packet(11))), voice_packet(11));

    EXPECT_TRUE(received(peer.protect(voice_packet(11)).value()).empty());
    EXPECT_EQ(errors(), "e_expr");
    must(IOCTL_REKEY_SRTP, srtp_record(0, kBoardEnd, next, kSsrc));
    peer.change_keys(next);
    EXPECT_EQ(received(peer.protect(voice_packet(12)).value()), voice_packet(12));
}

TEST_F(MediaSecurity, TheTagCanCarryTheRolloverCounter) {
    const SrtpKeys aria{counting(16), counting(14), "aria", 14};
    auto sender = srtp_record(kSrtpTransmit | kSrtpIndexGiven | kSrtpRolloverRateGiven, kPeerEnd, aria);
    auto receiver = srtp_record(kSrtpRolloverRateGiven, kBoardEnd, aria);
    sender.context.rollover_counter = 7;
    sender.context.rollover_rate = receiver.context.rollover_rate = 4;
    must(IOCTL_SET_SRTP, sender);
    must(IOCTL_SET_SRTP, receiver);

    // The counter enters the derivation where RFC 3711 has the index over the rate.
    SrtpKeys shifted = aria;
    shifted.master_salt[11] ^= 7;
    const Buffer first = sent(voice_packet(8));
    const Buffer digest =
        openssl::hmac("sha1", Srtp{shifted}.session_key(1, 20), head_of(first, 172) + hex("00000007"));
    ASSERT_EQ(first, head_of(first, 172) + head_of(digest, 10) + hex("00000007"));

    // A forged counter leaves the receiver's keys alone; the true one replaces them.
    EXPECT_TRUE(received(with_byte(first, first.size() - 1, 9)).empty());
    EXPECT_EQ(received(first), voice_packet(8));
    EXPECT_EQ(received(sent(voice_packet(9))), voice_packet(9));

    delete_contexts();
    must(IOCTL_SET_SRTP, receiver);
    EXPECT_TRUE(received(first + hex("01")).empty());
    peer.change_keys(aria);
    EXPECT_EQ(received(peer.protect(voice_packet(9)).value()), voice_packet(9));

    // A short tag has no room for it.
    delete_contexts();
    const SrtpKeys short_tag{counting(16), counting(14), "aes", 2};
    add_both_ways(srtp_record(kSrtpRolloverRateGiven, kBoardEnd, short_tag));
    const Buffer expected = Srtp{short_tag}.protect(voice_packet(1)).value();
    EXPECT_EQ(sent(voice_packet(1)), expected);
    EXPECT_EQ(received(expected), voice_packet(1));
}

TEST_F(MediaSecurity, NullCipherAndNullAuthentication) {
    auto record = srtp_record(0, kBoardEnd, keys);
    record.context.cipher = kSrtpCipherNull;
    add_both_ways(record);
    const Buffer plain = voice_packet(1);
    EXPECT_EQ(sent(plain), plain + head_of(openssl::hmac("sha1", Buffer(20), plain + Buffer(4)), 10));

    for (const size_t tag_length : {10, 0}) {
        delete_contexts();
        record = srtp_record(0, kBoardEnd, keys);
        record.context.authentication = kSrtpAuthenticationNull;
        record.context.tag_length = tag_length;
        add_both_ways(record);
        const Buffer expected = head_of(peer.protect(plain).value(), 172) + Buffer(tag_length);
        EXPECT_EQ(sent(plain), expected);
        EXPECT_EQ(received(expected), plain);
    }
}

TEST_F(MediaSecurity, AChainedHopIsDeciphered) {
    must(IOCTL_SET_RELAY, relay_set_req{dsp_side(1).port, 0});
    must(IOCTL_ADD_NODE, transmit_node(1, lan_side(0)));
    must(IOCTL_SET_SRTP, srtp_record(0, kBoardEnd, keys));
    send_as_dsp(dsp_side(1), peer.protect(voice_packet(1)).value());
    EXPECT_EQ(only_payload(dsp), voice_packet(1));
    send_as_dsp(dsp_side(1), voice_packet(2));
    EXPECT_TRUE(dsp.empty());

    // From an SRTP boundary it has never been enciphered.
    must(IOCTL_SET_RELAY, relay_set_req{dsp_side(1).port, RELAY_TYPE_SRTP});
    must(IOCTL_SET_SRTP, srtp_record(kSrtpTransmit, kBoardEnd, keys));
    send_as_dsp(dsp_side(1), voice_packet(3));
    EXPECT_EQ(only_payload(dsp), voice_packet(3));
}

// ---- ESP

TEST_F(MediaSecurity, EspDropsWhatIsMalformedAndOnlyCountsReplays) {
    must(IOCTL_SET_ESP, esp_record(0, kBoardEnd, kEspKeys));
    const Buffer datagram = hex("0FA0 1F42 000C 0000 DEADBEEF");
    const Buffer good = esp_packet(kEspKeys, 500, datagram + hex("01 02 02 11"));
    const std::pair<Buffer, const char*> kCases[]{
        {hex("FF"), "e_etc"},
        {head_of(good, 16), "e_etc"},
        {head_of(good, 22), "e_etc"},
        {head_of(good, 28), "e_etc"},
        {with_byte(good, 3, 2), "e_spi"},
        {esp_packet(kEspKeys, 1, datagram + hex("01 02 02 06")), "e_udp"},
        {esp_packet(kEspKeys, 1, datagram + hex("01 02 FF 11")), "e_etc"},
        {esp_packet(kEspKeys, 1, datagram + hex("01 02 0A 11")), "e_etc"},
        {esp_packet(kEspKeys, 1, with_byte(datagram, 5, 0xFF) + hex("01 02 02 11")), "e_etc"},
    };
    for (const auto& [packet, counter] : kCases) {
        EXPECT_EQ(received(packet), Buffer{}) << to_hex(packet);
        EXPECT_EQ(errors("relay_crypt"), counter) << to_hex(packet);
    }
    const auto seal = esp_sender(kEspKeys, kPeer.port, lan_side().port);
    receive_in_fragments(kPeer, lan_side(), seal(Buffer(2039)).value());
    EXPECT_EQ(errors("relay_crypt"), "e_etc");
    receive_in_fragments(kPeer, lan_side(), seal(Buffer(2038)).value());
    EXPECT_EQ(dsp.size(), 2U);

    for (const char* counter : {"", "e_rp"}) {
        EXPECT_EQ(received(good), hex("DEADBEEF"));
        EXPECT_EQ(errors("relay_crypt"), counter);
    }
    EXPECT_EQ(received(with_byte(good, 6, 0)), hex("DEADBEEF"));
    EXPECT_EQ(errors("relay_crypt"), "e_win");

    // The inner ports decide where it goes.
    must(IOCTL_ADD_NODE, receive_node(1));
    from_peer(esp_sender(kEspKeys, kPeer.port, lan_side(1).port)(rtp_packet()).value());
    EXPECT_EQ(dsp.at(0).destination(), lan_side(1));
}

TEST_F(MediaSecurity, EspBehindANatWaitsForTheFarEndsPort) {
    must(IOCTL_SET_ESP, esp_record(kEspNat, kBoardEnd, kEspKeys));
    must(IOCTL_SET_ESP, esp_record(kEspNat | kEspTransmit, kPeerEnd, kEspKeys));
    EXPECT_TRUE(sent(rtp_packet()).empty());

    constexpr Place kMapped{kPeerAddress, 61000};
    receive_udp(kMapped, lan_side(), esp_sender(kEspKeys, kPeer.port, lan_side().port)(rtp_packet()).value());
    EXPECT_EQ(esp_receiver(kEspKeys)(sent(rtp_packet())), rtp_packet());
    EXPECT_EQ(lan.at(0).destination(), kMapped);
    EXPECT_TRUE(contains(proc("relay_crypt"),
                         " [RX INFO(index=0)]\n\r00001001 TDES UDPENCAP NA(P)T\n\r\tlocal: 10.10.10.253:8002\n\r"
                         "\ttarget: 10.10.10.253:8002\n\r\tremote: 10.10.10.2:61000/0.0.0.0:4000\n\r\t  sequence: 1\n\r"
                         "\t  pkd i=1\n\r\t  pkd e_win=0 e_rp=0\n\r\t  pkd e_udp=0 e_spi=0\n\r"
                         "\t  pkd e_hcr=0 e_etc=0\n\r\t  pkd window=64\n\r [RX INFO(end)]\n\r [TX INFO(index=0)]\n\r"));
}

// ---- Failures

TEST_F(MediaSecurity, NothingLeavesInTheClearWhateverFails) {
    void (*const kUnusableCiphers[])(SrtpContext&){
        [](SrtpContext& context) { context.key_length = 0; },
        [](SrtpContext& context) { context.key_length = 20; },
        [](SrtpContext& context) { context.family = kSrtpFamilyAria, context.key_length = 15; },
        [](SrtpContext& context) { context.cipher = kSrtpCipherF8, context.key_length = 0; },
        [](SrtpContext& context) { context.family = 2; },
    };
    for (const uint32_t kind : {0U, kSrtpRtcp}) {
        for (const auto spoil : kUnusableCiphers) {
            auto record = srtp_record(kSrtpTransmit | kind, kPeerEnd, keys);
            spoil(record.context);
            must(IOCTL_SET_SRTP, record);
            EXPECT_TRUE(sent(rtp_packet()).empty());
            EXPECT_EQ(errors(), "e_hwcr");
            delete_contexts();
        }

        must(IOCTL_SET_SRTP, srtp_record(kSrtpTransmit | kind, kPeerEnd, keys));
        for (const int operations : {0, 1}) {
            sim::kernel::fail_crypto_after(operations);
            EXPECT_TRUE(sent(with_byte(rtp_packet(), 3, operations)).empty());
            EXPECT_EQ(errors(), operations == 0 ? "e_hwcr" : "e_hwau");
        }
        sim::kernel::fail_crypto_after(-1);
        for (const Buffer& packet : {hex("80 08 0005"), with_byte(rtp_packet(), 0, 0), rtp_packet() + Buffer(1870)}) {
            EXPECT_TRUE(sent(packet).empty());
            EXPECT_EQ(errors(), "e_etc");
        }
        delete_contexts();
    }

    auto esp = esp_record(kEspTransmit, kPeerEnd, kEspKeys);
    must(IOCTL_SET_ESP, esp);
    EXPECT_TRUE(sent(Buffer(2039)).empty());
    sim::kernel::fail_crypto_after(3);
    EXPECT_TRUE(sent(rtp_packet()).empty());
    EXPECT_EQ(errors("relay_crypt"), "e_etc e_hcr");
    sim::kernel::fail_crypto_after(-1);

    must(IOCTL_DEL_ESP, esp_del_req{kEspTransmit, kEspKeys.spi});
    esp.flags &= ~kEspInUdp;
    must(IOCTL_SET_ESP, esp);
    EXPECT_TRUE(sent(rtp_packet()).empty());
}

TEST_F(MediaSecurity, AFailedCommandSaysSoAndLeavesNothing) {
    const long held = sim::kernel::live_allocations();
    const auto srtp = srtp_record(0, kBoardEnd, keys);
    crypto_data_req unwrap{
        cipher_request(kCryptoDecrypt, kAlgorithm3Des | kAlgorithmCbc, counting(24), {}, counting(24))};

    for (const int allocations : {0, 1, 2, 3}) {
        sim::kernel::fail_allocations_after(allocations);
        EXPECT_EQ(netfwd_command(IOCTL_SET_SRTP, srtp), -608);
        if (allocations > 1) continue;
        sim::kernel::fail_allocations_after(allocations);
        EXPECT_EQ(netfwd_command(IOCTL_SET_ESP, esp_record(0, kBoardEnd, kEspKeys)), -515);
        sim::kernel::fail_allocations_after(allocations);
        EXPECT_EQ(netfwd_query(IOCTL_CRYPTO_DATA, unwrap), -515);
    }
    sim::kernel::fail_allocations_after(-1);

    sim::kernel::fail_crypto_after(2);
    EXPECT_EQ(netfwd_query(IOCTL_CRYPTO_DATA, unwrap), -502);
    EXPECT_EQ(head_of(unwrap.cipher.result, 24), Buffer(24));
    EXPECT_EQ(netfwd_command(IOCTL_CRYPTO_DATA2, crypto_data2_req{{kCryptoHash | kCryptoHmacKey}}), -502);
    EXPECT_EQ(netfwd_command(IOCTL_SET_SRTP, srtp), -502);
    EXPECT_EQ(sim::kernel::live_allocations(), held);

    sim::kernel::release(kNetfwdMajor);
    if_exit();
    EXPECT_EQ(if_init(), -22);
    sim::kernel::fail_crypto_after(-1);
    ASSERT_EQ(if_init(), 0);
    const std::string log = sim::kernel::take_log();
    EXPECT_TRUE(contains(log, "netfwdc:crypto query fail!\n"));
    EXPECT_TRUE(contains(log, "(crypto info: name=openssl, capability=|md5|sha1|sha256|des|3des|aes)\n"));
}

// ---- Commands

// The result of a record after a change.
template <typename Record, typename Change>
long result_of(unsigned command, Record record, Change change) {
    change(record);
    return netfwd_command(command, record);
}

TEST_F(MediaSecurity, CipherAndEspCommandsRefuseBadRecords) {
    const crypto_data_req one{};
    const crypto_data2_req two{};
    EXPECT_EQ(result_of(IOCTL_CRYPTO_DATA, one, [](auto& r) { r.cipher.key_length = 65; }), -510);
    EXPECT_EQ(result_of(IOCTL_CRYPTO_DATA, one, [](auto& r) { r.cipher.data_length = 2049; }), -511);
    EXPECT_EQ(result_of(IOCTL_CRYPTO_DATA, one, [](auto& r) { r.cipher.data_length = -1; }), 0);
    EXPECT_EQ(result_of(IOCTL_CRYPTO_DATA2, two, [](auto& r) { r.cipher.iv_length = 33; }), -512);
    EXPECT_EQ(result_of(IOCTL_CRYPTO_DATA, one, [](auto& r) { r.hmac_key_length = 33; }), 0);
    EXPECT_EQ(result_of(IOCTL_CRYPTO_DATA2, two, [](auto& r) { r.hmac_key_length = 33; }), -513);
    EXPECT_EQ(result_of(IOCTL_CRYPTO_DATA, one, [](auto& r) { r.digest_length = 65; }), -514);
    EXPECT_EQ(result_of(IOCTL_CRYPTO_DATA2, two, [](auto& r) { r.hash_data_length = 2049; }), -514);
    for (const unsigned command : {106U, 150U, 208U, 212U, ~0U}) EXPECT_EQ(netfwd_command(command, 0), -501);

    const auto add = esp_record(0, kBoardEnd, kEspKeys);
    auto remove = add;
    remove.association.algorithm = 0;
    EXPECT_EQ(result_of(IOCTL_SET_ESP, add, [](auto& r) { r.association.local.port = 0; }), -520);
    EXPECT_EQ(result_of(IOCTL_SET_ESP, add, [](auto& r) { r.association.spi = 0; }), -521);
    EXPECT_EQ(result_of(IOCTL_SET_ESP, add, [](auto& r) { r.association.algorithm = kAlgorithmDes; }), -522);
    EXPECT_EQ(result_of(IOCTL_SET_ESP, add, [](auto& r) { r.association.key_length = 65; }), -523);
    EXPECT_EQ(result_of(IOCTL_SET_ESP, add, [](auto& r) { r.association.authentication_key_length = 65; }), -524);
    must(IOCTL_SET_ESP, add);
    EXPECT_EQ(result_of(IOCTL_SET_ESP, add, [](auto& r) { ++r.association.spi; }), -528);
    EXPECT_EQ(result_of(IOCTL_SET_ESP, remove, [](auto& r) { ++r.association.spi; }), -526);
    EXPECT_EQ(netfwd_command(IOCTL_DEL_ESP, esp_del_req{kEspTransmit, kEspKeys.spi}), -550);
    must(IOCTL_SET_ESP, remove);
    EXPECT_EQ(netfwd_command(IOCTL_SET_ESP, remove), -527);

    // An association for another source leaves the stream alone.
    const auto outward = esp_record(kEspTransmit, kPeerEnd, kEspKeys);
    must(IOCTL_SET_ESP2, esp_sa2_req{outward.flags, {kBoardAddress, 9}, outward.association});
    EXPECT_EQ(sent(rtp_packet()), rtp_packet());
    must(IOCTL_SET_ESP2, esp_sa2_req{outward.flags, kBoardEnd, outward.association});
    EXPECT_EQ(esp_receiver(kEspKeys)(sent(rtp_packet())), rtp_packet());
}

TEST_F(MediaSecurity, SrtpCommandsRefuseBadRecords) {
    const auto add = srtp_record(0, kBoardEnd, keys, kSsrc);
    must(IOCTL_SET_SRTP, add);
    const struct {
        void (*change)(srtp_sa_req&);
        long set;
        long rekey;
    } kCases[]{
        {[](srtp_sa_req& r) { r.context.destination.address = 0; }, -600, -620},
        {[](srtp_sa_req& r) { r.context.ssrc = 0; }, -601, -621},
        {[](srtp_sa_req& r) { r.flags = 0; }, -602, 0},
        {[](srtp_sa_req& r) { r.context.add = 0, r.context.ssrc = 1; }, -603, -622},
        {[](srtp_sa_req& r) { r.context.key_length = 33; }, -604, -624},
        {[](srtp_sa_req& r) { r.context.salt_length = 33; }, -604, -625},
        {[](srtp_sa_req& r) { r.context.key_length = 33, r.flags |= kSrtpTransmit; }, -606, -622},
        {[](srtp_sa_req& r) { r.context.salt_length = 33, r.context.ssrc = 1; }, -607, -622},
    };
    for (const auto& row : kCases) {
        EXPECT_EQ(result_of(IOCTL_SET_SRTP, add, row.change), row.set);
        EXPECT_EQ(result_of(IOCTL_REKEY_SRTP, add, row.change), row.rekey);
    }
    Buffer shorter = head_of(bytes_of(add), kSrtpRekeySize);
    EXPECT_EQ(stream.control(IOCTL_REKEY_SRTP, shorter), 0);

    must(IOCTL_SET_SRTP2, srtp_sa2_req{kSrtpTransmit, {kBoardAddress, 9}, srtp_record(0, kPeerEnd, keys).context});
    EXPECT_EQ(sent(rtp_packet()), rtp_packet());
    EXPECT_EQ(netfwd_command(IOCTL_FIND_SRTP, srtp_find_req{kSrtpTransmit, kPeerEnd}), 0);
    EXPECT_EQ(netfwd_command(IOCTL_FIND_SRTP2, srtp_find2_req{kSrtpTransmit, kBoardEnd, kPeerEnd}), -632);
    EXPECT_EQ(netfwd_command(IOCTL_GET_SRTP, srtp_state_req{kSrtpSsrcGiven, kBoardEnd, 1}), -632);

    must(IOCTL_DEL_SRTP, srtp_del_req{kSrtpSsrcGiven, kBoardEnd, 1});
    EXPECT_EQ(netfwd_command(IOCTL_FIND_SRTP, srtp_find_req{0, kBoardEnd}), 0);
    EXPECT_EQ(result_of(IOCTL_SET_SRTP, add, [](auto& r) { r.context.add = 0; }), 0);
    EXPECT_EQ(netfwd_command(IOCTL_FIND_SRTP, srtp_find_req{0, kBoardEnd}), -632);
}

TEST_F(MediaSecurity, ContextsOutlastACloseAndShowNoKeys) {
    auto record = srtp_record(0, kBoardEnd, {counting(16), counting(20), "aria"}, kSsrc);
    record.context.window = 1000;
    must(IOCTL_SET_SRTP, record);
    must(IOCTL_SET_ESP, esp_record(0, kBoardEnd, kEspKeys));
    must(IOCTL_SRTP_REPLAY, 3);
    uint32_t word = 0;
    EXPECT_TRUE(netfwd_query(IOCTL_SRTP_REPLAY, word) == 0 && word == 2);
    ASSERT_EQ(sim::kernel::write_proc("relay_srtp", "disp_key: on\n"), 0);

    sim::kernel::release(kNetfwdMajor);
    EXPECT_EQ(proc("relay_crypt"), " [RX INFO(end)]\n\r [TX INFO(end)]\n\r");
    EXPECT_EQ(std::regex_replace(proc("relay_srtp"), std::regex{R"(\d\d/\d\d/\d\d \d\d:\d\d:\d\d)"}, "TIME"),
              "-replay-protection: enabled\n\r [RX INFO(index=0)]\n\r\ts_start:  TIME\n\r\ts_current: TIME\n\r"
              " 11223344 rtp f_ssrc s_roc=0 roc_tr=0\n\r\tlocal: 0.0.0.0:0\n\r\ttarget: 10.10.10.253:8002\n\r"
              "\tms=1 next-ms=0\n\r\tms_auth=hmac-sha1\n\r\tms_mode=aria-ctr-128\n\r"
              "\tmaster key -\n\r\t master  16, \n\r\t salt    14, \n\r"
              "\tsession key -\n\r\t encrypt 16, \n\r\t auth.   20, \n\r\t salt    14, \n\r"
              "\tmk=16 msk=14 ms_tag=10 mki=0 prefix=0 life=0\n\r\tss=1 next-ss=0\n\r\tss ek=16 ak=20 sk=14 life=0\n\r"
              "\tpkd i=0\n\r\tpkd e_ssrc=0 e_win=0 e_rp=0\n\r\tpkd e_mki=0 e_expr=0 e_auth=0\n\r"
              "\tpkd e_hwau=0 e_hwcr=0 e_etc=0\n\r\tpkd window=256 roc=0 s_l=0\n\r [RX INFO(end)]\n\r"
              " [TX INFO(end)]\n\r");
}

}  // namespace
}  // namespace gw::test
