// The keys that a connect command leads to, and the records in which netfwd gets them.
#include <malloc.h>

#include <filesystem>
#include <fstream>

#include "app/callctl/registration/korb.h"
#include "app/callctl/voice/channel.h"
#include "app/callctl/voice/start.h"
#include "app/core/settings.h"
#include "sim/kernel/machine.h"
#include "tests/app/callctl/voice/voice_fixture.h"

namespace gw::test {
namespace {

using namespace callctl;

// The numbers are literal and not taken from the abi header, so a renumbered command fails here
// instead of passing unnoticed.
constexpr unsigned kCryptoData = 100;
constexpr unsigned kSetEsp = 101;
constexpr unsigned kSetSrtp = 201;

// Each element is a tag, a length and that many bytes. Here 0x18 announces the 24 bytes of a
// wrapped key, and "55 00" in later tests is the same element without key material.
const std::string kWrapped = "55 18 A0A1A2A3A4A5A6A7 A8A9AAABACADAEAF B0B1B2B3B4B5B6B7 ";
const std::string kSrtp = "56 01 10  53 04 00000000 ";
// Element 53 carries the SPI and 54 the cipher. The records hold numbers with the low byte first,
// so this SPI shows up as 34120000.
const std::string kEsp = "56 01 09  53 04 00001234  54 01 02 ";

// The bytes from `offset` on, as long as `expected`.
#define EXPECT_FIELD(record, offset, expected) \
    EXPECT_EQ(to_hex(Bytes{record}.subspan(offset, hex(expected).size())), to_hex(hex(expected)))

// By SRTP's key word, or ESP's algorithm.
bool adds(const SecurityCommands::Record& record) { return record.bytes[record.command == kSetSrtp ? 12 : 16] != 0; }

// All tests here work on the global `security`, to which the fixture's netfwd appends one record
// for each security command, together with the number of relay nodes open at that moment.
class Security : public VoiceTest {
protected:
    void SetUp() override {
        VoiceTest::SetUp();
        // Every accepted unwrap command returns these 24 bytes. They count upwards, so a record
        // shows at once which part of the key ended up in which field.
        security.unwrapped = hex("0001020304050607 08090A0B0C0D0E0F 1011121314151617");
        dsp_commands();
    }

    // The records of one command since the last call.
    static std::vector<Buffer> take(unsigned command) {
        std::vector<Buffer> found;
        // The exchange empties the whole list, so records of other commands are lost as well.
        // Whoever needs an unwrap record has to copy it before calling take().
        for (const auto& record : std::exchange(security.records, {})) {
            if (record.command == command) found.push_back(record.bytes);
        }
        return found;
    }
};

// Two records are expected, the unwrap and then the SRTP context. The context's node count of 0
// proves that the key was in place before the stream's two nodes opened, so no packet could pass
// unprotected.
TEST_F(Security, SrtpGetsTheUnwrappedKeyBeforeAnyNode) {
    connect(1, kRx, kSrtp + kWrapped + "52 04 AABBCCDD");
    ASSERT_EQ(security.records.size(), 2U);
    EXPECT_EQ(security.records[1].nodes, 0U);
    EXPECT_EQ(nodes().size(), 2U);

    const Buffer unwrap = security.records[0].bytes;
    ASSERT_EQ(unwrap.size(), 4412U);
    EXPECT_FIELD(unwrap, 0, "12000000 02000100 A0A1A2A3A4A5A6A7 A8A9AAABACADAEAF B0B1B2B3B4B5B6B7 00");
    // The 24 bytes of the wrapping key follow their length, 0x18. The closing 00 shows that
    // nothing runs on behind them.
    EXPECT_FIELD(unwrap, 4104, "18000000 44454641554C542D 4B45592D30313233 3435363738396162 00");
    EXPECT_FIELD(unwrap, 4172, "18000000 44454641554C542D 00");
    EXPECT_FIELD(unwrap, 4208, "08000000");

    const Buffer add = take(kSetSrtp).at(0);
    ASSERT_EQ(add.size(), 124U);
    EXPECT_FIELD(add, 0, "02000000 FD0A0A0A 461F0000 0B203850 C00D0000 0000000000000000");
    // Key and salt overlap. The key is bytes 0 to 15 of the unwrapped 24, and the salt is the 14
    // bytes from byte 8 on, which end at byte 21.
    EXPECT_FIELD(add, 43, "000102030405060708090A0B0C0D0E0F 00");
    EXPECT_FIELD(add, 75, "08090A0B0C0D0E0F101112131415 00");
    EXPECT_FIELD(add, 108, "DDCCBBAA 00000000 0000 0000 8000");

    dsp_commands();
    connect(1, kTx, kSrtp + kWrapped + "52 04 01020304");
    EXPECT_FIELD(take(kSetSrtp).at(0), 0, "06000000 020A0A0A 409C0000 0B203850");
    const Lines sent = dsp_commands();
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "80E8 0000 0000"), 1);
    // Commands beginning with 82 would give the DSP a key of its own. With netfwd encrypting
    // already, the far end could not undo a second layer.
    for (const std::string& command : sent) EXPECT_FALSE(command.starts_with("82")) << "encrypted twice: " << command;

    // The contexts go with the leg's last direction.
    disconnect(1, kTx);
    EXPECT_TRUE(take(kSetSrtp).empty());
    disconnect(1, kRx);
    const auto deleted = take(kSetSrtp);
    ASSERT_EQ(deleted.size(), 2U);
    // A deletion repeats address and port but has zero in the key word at offset 12, which is what
    // adds() looks at.
    EXPECT_FIELD(deleted[0], 0, "02000000 FD0A0A0A 461F0000 00000000 0000");
    EXPECT_FIELD(deleted[1], 0, "06000000 020A0A0A 409C0000 00000000 0000");
    EXPECT_FIELD(deleted[1], 108, "04030201");
    // Both contexts are gone by now, so destroying the channel must not delete them a second time.
    Dctl_Destroy_Channel(1);
    EXPECT_TRUE(security.records.empty());
}

TEST_F(Security, SrtpWithoutKeyMaterialOrSsrc) {
    // An empty key element falls back on the shared key. Without that element the key comes from a
    // table, chosen by the sum of both addresses. The third row's far address is higher by 4, so
    // its sum is 336 860 419 and it gets another key.
    struct Case {
        std::string ies;
        const char* key;
        const char* salt;
    };
    const Case cases[] = {
        {"55 00", "6162636465666768696A6B6C6D6E6F70", "696A6B6C6D6E6F70717273747576"},
        // 10.10.10.253 + 10.10.10.2 = 336 860 415
        {"52 04 FFFFFFFF", "55555555555555555555555555555555", "6666666666666666666666666666"},
        {"52 04 00000000  02 04 0A0A0A06", "99999999999999999999999999999999", "AAAAAAAAAAAAAAAAAAAAAAAAAAAA"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.ies);
        connect(0, kRx, kSrtp + row.ies);
        Dctl_Destroy_Channel(0);

        const auto records = take(kSetSrtp);
        // One record adds the context and one deletes it, because Dctl_Destroy_Channel() has to
        // clean up a stream that was never disconnected.
        ASSERT_EQ(records.size(), 2U);
        EXPECT_FIELD(records[0], 43, row.key);
        EXPECT_FIELD(records[0], 75, row.salt);
        for (const Buffer& record : records) {
            // An SSRC of FFFFFFFF or 0 counts as none given, so both the leading word and the SSRC
            // field stay zero.
            EXPECT_FIELD(record, 0, "00000000");
            EXPECT_FIELD(record, 108, "00000000");
        }
    }
}

// Unlike SRTP, ESP needs two associations for each direction: one for the RTP port 0x9C40 and one
// for RTCP on the next port, 0x9C41.
TEST_F(Security, EspProtectsRtpAndRtcp) {
    connect(0, kTx, kEsp + kWrapped);
    const auto added = take(kSetEsp);
    ASSERT_EQ(added.size(), 2U);
    ASSERT_EQ(added[0].size(), 164U);
    EXPECT_FIELD(added[0], 0,
                 "03000000 020A0A0A 409C0000 34120000 02000100 0001020304050607 08090A0B0C0D0E0F 1011121314151617");
    EXPECT_FIELD(added[0], 84, "18000000 08000000");
    EXPECT_FIELD(added[1], 8, "419C");

    // Any other cipher gives single DES; without key material the shared key serves.
    connect(0, kRx, "56 01 01  53 04 00000007  54 01 03");
    const Buffer single = take(kSetEsp).at(0);
    // Port 0 receives on 8002 (0x1F42), where port 1 above had 8006. Only the first 8 bytes of the
    // shared key are used, and the length at offset 84 says so.
    EXPECT_FIELD(single, 0, "00000000 FD0A0A0A 421F0000 07000000 02800000 6162636465666768 00");
    EXPECT_FIELD(single, 84, "08000000 08000000");

    // ESP associations go with their own direction at once, two for sending here, and the
    // receiving pair only when the channel is destroyed.
    disconnect(0, kTx);
    const auto deleted = take(kSetEsp);
    ASSERT_EQ(deleted.size(), 2U);
    EXPECT_FIELD(deleted[1], 0, "01000000 020A0A0A 419C0000 34120000 00000000");
    Dctl_Destroy_Channel(0);
    EXPECT_EQ(take(kSetEsp).size(), 2U);
}

TEST_F(Security, OnlyAChangeRenewsAndNoPacketPassesMeanwhile) {
    // Gives one sign for each association command, '+' for an addition and '-' for a deletion.
    // Unwrapping is left out because it changes no association.
    const auto commands_for = [](const std::string& ies) {
        security.records.clear();
        connect(0, kTx, ies);
        std::string steps;
        for (const auto& record : security.records) {
            if (record.command == kCryptoData) continue;
            // At each step the stream must be closed, so a renewal has to take the nodes away
            // first and open them again after the last command.
            EXPECT_EQ(record.nodes, 0U);
            steps += adds(record) ? '+' : '-';
        }
        EXPECT_EQ(nodes().size(), 2U);
        return steps;
    };

    EXPECT_EQ(commands_for(kSrtp + kWrapped), "+");
    EXPECT_EQ(commands_for(kSrtp + kWrapped), "");
    EXPECT_EQ(commands_for(kSrtp + "55 00"), "-+");
    // The key is the same as in the line before. The new SSRC alone is enough for a renewal.
    EXPECT_EQ(commands_for(kSrtp + "55 00  52 04 00000009"), "-+");
    Dctl_Destroy_Channel(0);

    EXPECT_EQ(commands_for(kEsp + kWrapped), "++");
    EXPECT_EQ(commands_for(kEsp + kWrapped), "");
    EXPECT_EQ(commands_for(kEsp), "--++");
    // The first of two equal elements counts, so the SPI changes from 1234 to 5678 while the key
    // stays.
    EXPECT_EQ(commands_for("53 04 00005678 " + kEsp), "--++");
}

TEST_F(Security, AnotherKindOfProtectionOrNoneRemovesTheOldFirst) {
    const auto steps_for = [](const std::string& stream, const std::string& ies) {
        security.records.clear();
        connect(0, stream, ies);
        std::string steps;
        for (const auto& record : security.records) {
            if (record.command == kCryptoData) continue;
            EXPECT_EQ(record.nodes, 0U);
            steps += std::string{steps.empty() ? "" : " "} + (record.command == kSetSrtp ? "S" : "E") +
                     (adds(record) ? "+" : "-");
        }
        EXPECT_EQ(nodes().size(), 2U);
        return steps;
    };
    struct Step {
        std::string ies;
        const char* steps;
    };
    // The order matters, since each row starts from the protection that the row before has left.
    // The last two rows take it away and then find nothing more to remove.
    const Step steps[] = {
        {kSrtp + kWrapped, "S+"},
        {"", "S-"},
        {kEsp + kWrapped, "E+ E+"},
        {kSrtp + kWrapped, "E- E- S+"},
        {kEsp + kWrapped, "S- E+ E+"},
        {"", "E- E-"},
        {"", ""},
    };
    for (const std::string& stream : {kRx, kTx}) {
        for (const Step& step : steps) EXPECT_EQ(steps_for(stream, step.ies), step.steps) << stream << ": " << step.ies;
        security.records.clear();
        Dctl_Destroy_Channel(0);
        EXPECT_TRUE(security.records.empty()) << stream << ": nothing may be left behind";
    }
}

TEST_F(Security, WhatAsksForNoProtectionGetsNone) {
    // SRTP without element 53, ESP without a cipher or without an SPI, and two other values of
    // element 56 all count as no request. The stream opens unprotected, whereas a complete but
    // unusable request keeps it closed, as the next test shows.
    for (const char* ies : {"56 01 10", "56 01 09  53 04 00000001", "56 01 09  54 01 02",
                            "56 01 0D  53 04 00000001  54 01 02", "56 01 0A  53 04 00000001  54 01 02"}) {
        connect(0, kRx, ies);
        EXPECT_EQ(nodes().size(), 2U) << ies;
        EXPECT_TRUE(security.records.empty()) << ies;
    }
}

TEST_F(Security, AStreamThatCannotBeProtectedStaysClosed) {
    const auto forget_settings = [] {
        std::ofstream{"/etc/gateway.conf"} << "media_default_key=short\nmedia_srtp_key_table=00\n";
        core::load_settings();
        load_media_keys();
    };
    struct Case {
        const char* name;
        std::string ies;
        std::function<void()> prepare = [] {};
    };
    const Case cases[] = {
        {"SRTP refused", kSrtp + kWrapped,
         [] {
             // Each command takes one result from the front of the queue, so two entries make both
             // attempts fail.
             security.results[kSetSrtp] = {-608, -608};
         }},
        {"ESP refused", kEsp + kWrapped,
         [] {
             security.results[kSetEsp] = {-528, -528};
         }},
        {"ESP for RTCP refused", kEsp + kWrapped,
         [] {
             // In the first attempt RTP is accepted, RTCP refused and RTP deleted again, which
             // uses three results. The second attempt takes the last two, and its deletion finds
             // the queue empty and succeeds.
             security.results[kSetEsp] = {0, -515, 0, 0, -515};
         }},
        {"unwrap refused", kSrtp + kWrapped,
         [] {
             security.results[kCryptoData] = {-515, -515};
         }},
        {"unknown cipher", "54 01 06 " + kEsp + kWrapped},
        {"short SPI", "56 01 09  53 02 1234  54 01 02"},
        {"short SRTP key", kSrtp + "55 10 00000000000000000000000000000000"},
        {"short 3DES key", kEsp + "55 10 00000000000000000000000000000000"},
        {"long key", kSrtp + "55 19 00000000000000000000000000000000000000000000000000"},
        {"engine failure", kSrtp + kWrapped,
         [] {
             security.results[kCryptoData] = {-502, -502};
         }},
        {"no default key", kSrtp + kWrapped, forget_settings},
        {"no shared key", kEsp},
        {"no key table", kSrtp},
    };
    for (const Case& row : cases) {
        // An unprotected stream is open first, so a refused request has to close it and not merely
        // fail to open one.
        connect(0, kTx);
        row.prepare();
        // The second attempt repeats the same request. If a failed one were remembered as current,
        // the repeat would look unchanged and might open the stream.
        for (int attempt = 0; attempt < 2; ++attempt) {
            connect(0, kTx, row.ies);
            EXPECT_EQ(nodes(), Lines{}) << row.name << ", attempt " << attempt;
        }
        security.records.clear();
        Dctl_Destroy_Channel(0);
        EXPECT_TRUE(security.records.empty()) << row.name << ": nothing was added, so nothing may be deleted";
    }
}

TEST_F(Security, APagingSenderWithoutAKeyIsMuted) {
    const std::string group = "02 04 EF010203 ";
    connect(0, kTx, group);
    ASSERT_TRUE(dsp().channels().at(0).transmits);
    // Port 0 is already sending to the group and port 1 is not connected yet. The unusable
    // one-byte key has to mute both.
    for (const Port port : {0, 1}) {
        connect(port, kTx, group + kSrtp + "55 01 00");
        EXPECT_FALSE(dsp().channels().at(port).transmits);
    }
    connect(0, kTx, group + kSrtp + kWrapped);
    EXPECT_TRUE(dsp().channels().at(0).transmits);
}

TEST_F(Security, AThousandCallsLeaveNothingBehind) {
    const std::string kinds[] = {"52 04 00000007", kSrtp + kWrapped, kEsp + kWrapped, "02 04 EF010203"};
    int associations = 0;
    const auto place_calls = [&](size_t rounds) {
        for (size_t round = 0; round < rounds; ++round) {
            for (Port port = 0; port < 8; ++port) {
                // One port pages in a while: joining a group takes 30 ms.
                const size_t kind = port == 0 && round % 25 == 0 ? 3 : (port + round) % 3;
                // Ports get even numbers two apart, 0x9C00 to 0x9C0E, which leaves the odd one
                // between them for RTCP. This element comes before the fixture's own 17 and so
                // takes precedence.
                connect_both(port, kinds[kind] + " 17 02 " + to_hex(Buffer{0x9C, static_cast<uint8_t>(2 * port)}));
            }
            for (Port port = 0; port < 8; ++port) {
                // Even rounds end the sending direction first, odd rounds destroy the channel with
                // both directions up, so both ways of tearing down are counted.
                if (round % 2 == 0) disconnect(port, kTx);
                Dctl_Destroy_Channel(port);
            }
            for (const auto& record : std::exchange(security.records, {})) {
                if (record.command != kCryptoData) associations += adds(record) ? 1 : -1;
            }
            // The logs grow with every call and would otherwise look like a leak in the heap
            // figure.
            dsp().clear_log();
            console_.take();
        }
    };
    const auto descriptors = [] { return std::distance(std::filesystem::directory_iterator{"/proc/self/fd"}, {}); };

    // These rounds come before the first measurement, so that memory taken once and kept is not
    // counted as growth. The 125 rounds after it, with 8 ports each, make the thousand calls.
    place_calls(20);
    const auto descriptors_before = descriptors();
    const long blocks_before = sim::kernel::live_allocations();
    // With 8-byte pointers the limit below comes to 32 000 bytes for the thousand calls, or 32 for
    // each.
    const size_t heap_before = mallinfo2().uordblks;

    place_calls(125);
    // The allocator's caches fill a little; a leak would be at least its smallest block for each call.
    EXPECT_LT(mallinfo2().uordblks, heap_before + 1000 * 4 * sizeof(void*));
    EXPECT_EQ(sim::kernel::live_allocations(), blocks_before);
    EXPECT_EQ(descriptors(), descriptors_before);
    EXPECT_EQ(associations, 0);
    EXPECT_EQ(nodes(), Lines{});
    EXPECT_TRUE(dsp().channels().empty());
}

TEST_F(Security, OnAZtSystemTheDspGetsTheKey) {
    g_TargetSystem_Id = kSystemZt;
    // The DSP's words have the low byte first, so key bytes 00 01 read 0100. Eight words of key
    // are followed by seven of salt, which begins again at byte 08.
    const Lines keyed{"8200 8812 0000 0070 0070 28A0",
                      "8201 0800 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 "
                      "0100 0302 0504 0706 0908 0B0A 0D0C 0F0E 0908 0B0A 0D0C 0F0E 1110 1312 1514"};
    connect_both(0, kSrtp + kWrapped);
    EXPECT_EQ(dsp_commands("82"), keyed);
    EXPECT_TRUE(take(kSetSrtp).empty());

    connect(0, kRx, kSrtp + "55 01 00");
    EXPECT_EQ(dsp_commands("82"), Lines{}) << "a bad key for one direction must not expose the other";
    EXPECT_EQ(nodes().size(), 2U);

    connect(0, kRx);
    // The same words as in the keyed command but without the top bit, 0812 for 8812, and no key
    // follows.
    EXPECT_EQ(dsp_commands("82"), Lines{"8200 0812 0000 0070 0070 28A0"});
    connect(0, kRx, kSrtp + kWrapped);
    EXPECT_EQ(dsp_commands("82"), keyed);
}

}  // namespace
}  // namespace gw::test
