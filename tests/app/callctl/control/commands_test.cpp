/*
 * Checks what the commands to the board change. The first tests parse IEs and a MAC text without a
 * board; the others start one through the fixture, send commands and compare the recorded hook
 * calls, the events, the console text, the configuration and the globals of call control. The take
 * functions empty what they return, so each check covers only the steps since the one before. Most
 * tests follow a good command with a short or odd one and expect the earlier values to hold.
 */
#include <algorithm>

#include "app/callctl/board/cabinet.h"
#include "app/callctl/board/diffserv.h"
#include "app/callctl/board/isdn_commands.h"
#include "app/callctl/board/settings.h"
#include "app/callctl/board/start.h"
#include "app/callctl/board/tone_tables.h"
#include "app/callctl/board/upgrade.h"
#include "app/callctl/gwlnk/sender.h"
#include "app/callctl/registration/korb.h"
#include "app/callctl/registration/registration.h"
#include "app/callctl/voice/channel.h"
#include "app/callctl/voice/templates.h"
#include "app/core/addressing.h"
#include "app/core/clock.h"
#include "app/core/config_store.h"
#include "app/core/ethernet_driver.h"
#include "app/core/text.h"
#include "app/core/trace_switches.h"
#include "app/core/watchdog.h"
#include "app/dspctl/tone_tables.h"
#include "tests/app/callctl/control/board_fixture.h"

namespace gw::test {
namespace {

using namespace callctl;
using Commands = BoardControl;

// Tells a missing IE, "none", from one that is there without data, "".
std::string shown(const std::optional<Bytes>& value) { return value ? to_hex(*value) : "none"; }

TEST(Ies, AreFoundOnlyWhenWholeAndLongEnough) {
    // 90 is a single byte without a length. The last IE claims 9 bytes where only one is left, so
    // it counts as missing.
    const Buffer body = hex("90  01 04 01020304  02 01 AA  02 02 BBCC  03 09 01");
    const IeList ies{body};
    EXPECT_EQ(shown(SearchIE(ies, 0x90)), "");
    EXPECT_EQ(shown(SearchIE(ies, 1)), "01 02 03 04");
    EXPECT_EQ(shown(SearchIE(ies, 1, 5)), "none");
    // The first with the id stands for all of them.
    EXPECT_EQ(shown(SearchIE(ies, 2)), "AA");
    // The first IE 2 has one byte and fails the minimum; the search does not go on to the second,
    // which would fit.
    EXPECT_EQ(shown(SearchIE(ies, 2, 2)), "none");
    EXPECT_EQ(ies.be16(2), std::nullopt);
    EXPECT_EQ(ies.u8(2), 0xAA);
    EXPECT_EQ(shown(SearchIE(ies, 3)), "none");
    EXPECT_EQ(shown(SearchIE(ies, 4)), "none");
    // Counts from the start of the body to the end of the IE: 1 for the lone 90, 2 for id and
    // length, 4 of data.
    EXPECT_EQ(SearchIELen(ies, 1), 7U);
}

TEST(Ies, SubIesAreSoughtInEveryContainerUpToAnEmptyIe) {
    ConsoleCapture console;
    const auto find = [](const char* text, uint8_t id, uint8_t sub_id, size_t min_length = 0) {
        const Buffer body = hex(text);
        return shown(SearchSubIE(IeList{body}, id, sub_id, min_length));
    };
    // The first 7F holds no sub-IE 7, so the search goes on past A0, a lone byte, to the second.
    EXPECT_EQ(find("7F 03 01 01 00  A0  7F 05 07 03 414243", 0x7F, 7), "41 42 43");
    EXPECT_EQ(find("7F 02 07 00  7F 03 07 01 41", 0x7F, 7, 1), "none") << "the first sub-IE is too short";
    EXPECT_EQ(find("02 01 AA  02 02 BBCC", 2, 0, 2), "none");
    // The sub-IE claims two bytes but its container ends after one; the 42 behind the container is
    // not taken for the second.
    EXPECT_EQ(find("7F 03 07 02 41  42", 0x7F, 7), "none");
    // An IE of length 0 ends the search before the container that would match.
    EXPECT_EQ(find("02 00  7F 03 07 01 41", 0x7F, 7), "none");
    EXPECT_EQ(find("02 00", 2, 0), "none");
    EXPECT_EQ(console.take(), "");
    EXPECT_EQ(find("02 09 010203", 2, 0), "none");
    // The remaining length counts the id and length bytes too: 02 09 01 02 03 is 5.
    EXPECT_EQ(console.take(), "##### discard ie(02), remain length(05) is less than ie_len(09)\n\r");
}

// Takes twelve hexadecimal digits in either case. A text that is empty, short, has a wrong digit
// or has colons gives all zeros, not the part that could be read.
TEST(KorbMac, BadTextGivesZeros) {
    EXPECT_EQ(to_hex(MacStrtoHex("027F3c0000aB")), "02 7F 3C 00 00 AB");
    for (const char* text : {"", "027f3c", "027f3c0000ag", "02:7f:3c:00:00:ab"})
        EXPECT_EQ(MacStrtoHex(text), MacAddress{}) << text;
}

TEST_F(Commands, OnlyWholeMessagesOfTheKorbOnKnownCallIdsAreRun) {
    start_registered();
    core::tr_bt_Flag = true;
    // The ids end at C0000003, so this one is unknown. The next message announces 3 bytes and
    // brings 2, and the one after it breaks off inside its length.
    deliver("C0000004 00 02 A5 0000");
    deliver("C0000001 00 02 A5 0003 0102");
    deliver("C0000001 00 02 A5 00");
    deliver("C0000001 00 02 A5 0000", 3, 26);  // an echo reply
    deliver("C0000001 00 02 A5 0000", 3, 28);  // a parameter reply
    command(30);
    EXPECT_EQ(take_calls(), "");
    EXPECT_EQ(console.take(), "");

    // Bytes beyond the announced length are cut off: FF reaches neither the hook nor the trace.
    deliver("C0000001 00 02 A5 0002 0102 FF", 0, 10);  // from another board
    EXPECT_EQ(take_calls(), "q931 165 1 01 02");
    EXPECT_EQ(console.take(), "[0] Process_GWLNK_Msg [port=1] : CmdEvt=a5,len=2\r\nC00000010002A500020102**\r\n");

    // For code 192 the trace gives the head line only, in both directions, without the bytes of
    // the message.
    command(192, "00 55", 1);
    ISDB_SendEventToKORP(1, 192, hex("00 66"));
    EXPECT_EQ(console.take(),
              "[0] Process_GWLNK_Msg [port=1] : CmdEvt=c0,len=2\r\n"
              "[0] Send_GWLNK_Msg : Evt=c0, DataLen=2, Ip=10.10.10.2\r\n");
    // The registration goes out on the id FEFEFEFE; its length 003C is the 60 of the head line.
    Reg_GWLNK_Msg(false, StartPoint::kCold);
    EXPECT_TRUE(
        console.take().starts_with("\r\n[0] Send_GWLNK_Msg : Evt=1f, DataLen=60, Ip=\r\nFEFEFEFE07021F003C0106"));
}

TEST_F(Commands, IsdnCommandsReachTheirLayers) {
    start_registered();
    command(190, "", 2);
    // The first byte picks the hook and is not passed on: 01 keeps the data, 00 sends it.
    command(192, "01 D1 D2", 2);
    command(192, "", 2);
    command(192, "00 E1", 2);
    command(191, "", 2);
    EXPECT_EQ(take_calls(), "data on 2; keep 2 D1 D2; send 2 E1; data off 2") << "an empty command changes nothing";
    EXPECT_EQ(g_PPPch, 2);

    command(70, "", 2);
    command(7, "3D 01 00");
    for (const uint8_t port : {3, 2, 2}) command(70, "3D 01 00", port);
    EXPECT_EQ(take_calls(), "line 2; line 3 3D 01 00; line 2 3D 01 00; fixed TEI 1; line 2 3D 01 00");
    EXPECT_TRUE(G_link_est_start);

    // Port 2 is answered with 188 (BC) and port 3 with 189, because the fixture has no B channel
    // for circuit 3.
    command(187, "", 2);
    command(187, "", 3);
    const auto events = take_events();
    EXPECT_EQ(events.at(0).message, "C0 00 00 02 07 02 BC 00 00");
    EXPECT_EQ(events.at(1).code, 189);

    command(4, "00 01");
    // A body of one byte is too short to switch the LED control off again.
    command(4, "00");
    EXPECT_TRUE(g_oLedControl);
}

// "repeat: f1/level+f2/level on/off ..."
std::string tone(size_t id) {
    const auto params = dspctl::astCountryInfoList_g.load()[0].tones[id];
    std::string text = std::to_string(params.repeat_count) + ":";
    for (const auto& part : std::span{params.segments}.first(params.segment_count)) {
        text += core::format(" %d/%d+%d/%d %d/%d", part.frequency1, part.level1, part.frequency2, part.level2,
                             part.on_ms, part.off_ms);
    }
    return text;
}

TEST_F(Commands, ToneTablesReachTheDspLibraryWhenBothHaveCome) {
    start();
    const std::string untouched = tone(3);
    command(31, kCallIdSet);
    command(68, "1C 02 01 01");
    EXPECT_FALSE(has_connection(0)) << "no tone before the tables";

    command(7, "19 06 00 28 FF 01 01 01");
    // An entry is 10 bytes: time unit in milliseconds, repeat count, four on/off pairs. 0A with 32
    // 32 gives 10 x 50, so 500/500. In the second entry the unit 14 is 20 ms, and the pair 00 05
    // ends the list after 20/40 and 60/80.
    command(5, "13 15 01  0A 03 3232 0000 0000 0000  14 FF 0102 0304 0005 0607");
    command(5, "13 0B 04  01 01 0101 0000 0000 0000");
    command(5, "90 13 0B 82  01 01 0101 0000 0000 0000");
    // The largest times, 255 x 255 = 65025, must not wrap. The repeat count 00 comes out as 255.
    command(5, "13 0B 81  FF 00 FFFF 0000 0000 0000");
    EXPECT_FALSE(is_registered());
    // The frequencies complete the registration: 015E, 01B8 and 01A9 are 350, 440 and 425 Hz, 0FA0
    // is 4000.
    command(6, "16 0C 015E 01B8 01A9 0000 0000 0FA0");
    EXPECT_TRUE(is_registered());

    EXPECT_EQ(tone(0), "2: 350/232+440/232 500/500");
    EXPECT_EQ(tone(1), "255: 425/62+0/0 20/40 425/62+0/0 60/80");
    EXPECT_EQ(tone(2), "255: 0/0+4000/62 65025/65025");
    EXPECT_EQ(tone(3), untouched);
}

TEST_F(Commands, OversizedTablesStayWithinTheTones) {
    start_registered();
    // Read before the flood of entries, for comparison with the tones just past the part that a
    // table may fill.
    const std::string last_two = tone(82) + tone(83);
    command(7, "19 FF" + std::string(510, 'F'));
    EXPECT_EQ(g_sGWLNKToneRingTbl[81], 46);

    command(6, "16 00");
    // Each segment has 251 bytes, its number and 25 entries. Five make 125 entries, but the count
    // stops at 82 and tones 82 and 83 keep their values.
    for (int segment = 0; segment < 5; ++segment) command(5, "13 FB 02" + std::string(500, '1'));
    command(5, "13 01 82");
    EXPECT_TRUE(contains(console.take(), "Cnt=82"));
    EXPECT_EQ(tone(82) + tone(83), last_two);
}

TEST_F(Commands, BoardAttributesAreTakenWhereTheyAreWhole) {
    start_registered();
    // A1 is a lone byte to step over. 47 holds pairs of codec and milliseconds, where 3C is 60 and
    // 00 stands for codec 8; 28 counts in 10 ms, so 0C is 120; 1D is binary, with 0D for 2013 and
    // 0C 22 38 for 12:34:56.
    command(7, "A1  1B 01 08  47 04 04 3C 00 0A  28 02 01 0C  2F 02 FF 09  1D 07 0B 0B 0D 00 0C 22 38  7F 03 01 01 01");
    // Here each attribute is empty, a byte short or cut off by the end of the body, so the values
    // of the first command stay.
    command(7, "1B 00  47 03 04 01 00  28 01 05  2F 01 03  1D 06 010101010101  7F 02 01 00  1B 02 04");
    EXPECT_EQ(g_oBaseCodec, 8);
    EXPECT_EQ(default_packetization(4), 60);
    EXPECT_EQ(default_packetization(8), 10);
    EXPECT_EQ(dspctl::astCountryInfoList_g.load()[0].tones[80].segments[0].on_ms, 120);
    EXPECT_EQ(g_oDefaultRTP_HDTMFLevel, 9);
    EXPECT_EQ(std::count(g_sGWLNKToneRingTbl.begin(), g_sGWLNKToneRingTbl.end(), 46), 24);
    EXPECT_EQ(core::sysupstring.load(), "12:34:56, 11(Mon) Nov 2013");
    EXPECT_TRUE(g_T38Enable);

    // A packetization of 0 brings back the defaults, 30 for codec 4 and 20 for codec 8. The pairs
    // may come in either order.
    command(7, "47 04 00 00 04 00");
    EXPECT_EQ(default_packetization(4), 30);
    EXPECT_EQ(default_packetization(8), 20);
}

TEST_F(Commands, CabinetCheckIsRelayedBothWays) {
    start_registered();
    EXPECT_FALSE(Send_CabinetCheck_Msg("OK"));
    // Without sub-IE 6 nothing is relayed, so the three commands give two calls.
    command(7, "7F 04 08 02 0003");
    command(7, "7F 07 06 01 01 08 02 0003");
    command(7, "7F 03 06 01 01");
    EXPECT_EQ(take_calls(), "cabinet 01 00 00 03; cabinet 01");

    EXPECT_TRUE(Send_CabinetCheck_Msg("OK"));
    // A long text is cut so that the one-byte lengths hold: FC is 252 characters, and FE adds the
    // sub-IE's id and length.
    EXPECT_TRUE(Send_CabinetCheck_Msg(std::string(300, 'x')));
    const auto events = take_events();
    EXPECT_EQ(events.at(0).message, "C0 00 00 00 07 02 01 00 06 7F 04 07 02 4F 4B");
    EXPECT_TRUE(events.at(1).body.starts_with("7F FE 07 FC 78"));

    // Registering with the IE of kZtSystem ends the relaying to the cabinet.
    command(31, kCallIdSet + kZtSystem);
    command(7, "7F 03 06 01 00");
    EXPECT_EQ(take_calls(), "");
}

TEST_F(Commands, DscpComesBackFromTheConfiguration) {
    start_registered();
    EXPECT_EQ(core::g_ucDSCP, 4);
    const struct {
        const char* value;
        const char* behaviour;
        uint8_t tos;
    } rows[] = {{"2E", "PHB_EF", 0xB8},
                {"1A", "PHB_AF", 0x68},
                {"AE", "PHB_EF", 0xB8},
                {"00", "PHB_DE", 0},
                {"21", "PHB_UD", 0x84}};
    for (const auto& row : rows) {
        command(7, std::string{"59 01"} + row.value);
        EXPECT_EQ(committed("PHBCLASS_RTP"), row.behaviour);
        // committed() has just reloaded the configuration, so the values checked next come from
        // what was stored.
        _InitializeDiffServParam();
        EXPECT_EQ(g_ucRtpDSCPParam, row.tos);
        EXPECT_EQ(core::g_ucDSCP, row.tos / 4);
    }
    // Still there from the second row: 1A in six binary digits. The later rows do not touch it.
    EXPECT_EQ(committed("IF0PHBAF"), "011010");

    // FF is no code point but switches the marking off in the configuration; the DSCP in use stays
    // at the last row's 21.
    command(7, "59 01 FF");
    EXPECT_EQ(core::g_ucDSCP, 0x21);
    EXPECT_EQ(committed("DIFFSERV_RTP"), "DISABLED");

    core::config_set("DIFFSERV_RTP", "ENABLED");
    // A wrong digit or too few of them falls back to 4, the value after a plain start.
    for (const char* digits : {"10111x", "101"}) {
        core::config_set("DSCPUD_RTP", digits);
        _InitializeDiffServParam();
        EXPECT_EQ(core::g_ucDSCP, 4) << digits;
    }
}

TEST_F(Commands, SettingsAreLoadedAtStart) {
    start({{"DUALFILTER", "DFDATTEN"},
           {"FAXECHOCAN", "DISABLED"},
           {"NETWORK_JITTER", "75"},
           {"TDMSIDECODEC", "ULAW"},
           {"IF0VLANTAG", "300"},
           {"IF0PRIORITYTAG", "5"},
           {"IF0IPADDRESS", "1.2.3.4"}});
    EXPECT_EQ(template_command(Template::kDualFilterOn).parameters[0], 0x920F);
    EXPECT_EQ(template_command(Template::kAdaptiveJitterBuffer).parameters[2], 75);
    EXPECT_FALSE(g_FaxEchocan);
    EXPECT_EQ(g_TDMCodec, 1);
    // The board's own address replaces the one that was set before the start.
    EXPECT_EQ(committed("IF0IPADDRESS"), "10.10.10.253");
    EXPECT_EQ(committed("IF0IPGATEWAY_A"), "10.10.10.1");

    core::VlanTag tag;
    ASSERT_EQ(core::getvlantag(core::Interface::kEth0, tag), 0);
    EXPECT_EQ(tag.id, 300);
    EXPECT_EQ(tag.priority, 5);

    // This machine has no eth0 to have a lease.
    core::config_set("IF0DHCP", "DHCP");
    core::config_set("IF0VLANTAG", "");
    EXPECT_EQ(InitializeValue(), -1);
    EXPECT_TRUE(contains(console.take(), "DHCP failed"));
    // The emptied tag is taken away even though InitializeValue() fails for want of a lease.
    EXPECT_NE(core::getvlantag(core::Interface::kEth0, tag), 0);
}

TEST_F(Commands, UpgradeStoresItsOrdersOrLeavesTheBoardRunning) {
    start_registered({{"UPGR_FILENAME", "old.rom"}});
    // Runs the command directly and gives the five stored keys, "-" for a missing one, followed by
    // the hook calls.
    const auto upgrade = [](const std::string& body) {
        Cmd_Upgrade(IeList{hex(body)});
        std::string keys;
        for (const char* key : {"UPGRADE", "UPGR_SERV", "UPGR_FILENAME", "UPGR_METHOD", "UPGR_MODE"})
            keys += committed(key) + " ";
        return keys + take_calls();
    };
    // The file name of 0x64 = 100 bytes is refused and with it the whole command: no key changes,
    // and the interrupts are not masked.
    EXPECT_EQ(upgrade("04 01 02  02 64" + std::string(200, '4')), "- - old.rom - - ");
    EXPECT_TRUE(core::g_bWatchdog);

    command(29);
    above.ftp_starts = false;
    // Interrupts are masked before the FTP client starts and unmasked when it fails to. The orders
    // are stored all the same, and the watchdog stays on.
    EXPECT_EQ(upgrade("01 04 0A0A0A07  02 04 612E7200  03 01 01  04 01 02"),
              "YES 10.10.10.7 a.r FTP PASV mask; ftp; unmask");
    EXPECT_TRUE(core::g_bWatchdog);
    run(14000);
    EXPECT_TRUE(restarting) << "the poll watch went on";

    // IE 04 picks the method, 01 for TFTP and 02 or 03 for FTP. Server and file name are not in
    // this command, so the old ones are cleared. No FTP client is started, and the interrupts stay
    // masked.
    EXPECT_EQ(upgrade("03 01 01  04 01 01"), "YES - - TFTP FIXED mask");
    EXPECT_FALSE(core::g_bWatchdog);
    EXPECT_EQ(upgrade("03 01 00"), "YES - - TFTP FIXED mask");
    EXPECT_EQ(upgrade("04 01 03"), "YES - - FTP - mask");
}

}  // namespace
}  // namespace gw::test
