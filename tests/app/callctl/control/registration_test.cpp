#include "app/callctl/registration/registration.h"

#include "app/callctl/gwlnk/sender.h"
#include "app/callctl/registration/korb.h"
#include "app/callctl/voice/channel.h"
#include "app/core/addressing.h"
#include "app/core/config_store.h"
#include "app/core/net/routes.h"
#include "app/core/text.h"
#include "tests/app/callctl/control/board_fixture.h"

namespace gw::test {
namespace {

using Registration = BoardControl;

std::string spaced(const std::string& digits) { return to_hex(hex(digits)); }

// Gives the sandbox an eth0 on the board's LAN.
bool plug_in_lan(const char* address) {
    const std::string commands = core::format(
        "ip link add eth0 type veth peer name lan && ip link set lan up && ip link set eth0 up && "
        "ip address add %s dev eth0 && ip route add default via 10.10.10.9",
        address);
    return std::system(commands.c_str()) == 0;
}

// "100u 7100m": the tick of each event, and whether it went by unicast or multicast.
std::string timeline(const std::vector<Event>& events, uint32_t origin = 0) {
    std::string text;
    for (const Event& event : events) {
        text += core::format("%s%u%c", text.empty() ? "" : " ", event.tick - origin, event.multicast ? 'm' : 'u');
    }
    return text;
}

TEST_F(Registration, ColdStartAnnouncesTheBoardAndAnswersWithItsStatus) {
    start();
    auto events = run(100);
    ASSERT_EQ(timeline(events), "100u");
    EXPECT_EQ(events[0].address, 0x0A0A0A02U);
    EXPECT_EQ(events[0].mac, std::nullopt);
    EXPECT_EQ(events[0].message, spaced("FEFEFEFE 00 02 1F 003C  0106 020000000005  0204 0A0A0AFD  0601 2C  0702 15D4"
                                        "0801 04  1B01 00  2C04 01140214  3201 00  4301 08  0E04 00000000  5601 19"
                                        "2404 0A0A0A02  3804 0A0A0A01"));

    above.user_side = true;
    ASSERT_FALSE(command(31, "01 06 020000000005" + kCallIdSet));
    events = take_events();
    ASSERT_EQ(events.size(), 1U);
    EXPECT_EQ(events[0].mac, "02 00 00 00 00 AB");
    EXPECT_EQ(events[0].message,
              spaced("C0000000 07 02 00 005F  0601 76  1714 01 1F42 1F44 02 1F46 1F48 03 1F4A 1F4C 04 1F4E 1F50"
                     "1814 01 1F43 1F45 02 1F47 1F49 03 1F4B 1F4D 04 1F4F 1F51  0106 020000000005  0204 0A0A0AFD"
                     "0702 15D4  0801 08  0C04 3630526F  370B 2831312F4E4F562F313329  4301 08  7F03 030101"));
    EXPECT_EQ(committed("KORPMACADDRESS"), "0200000000ab");

    send_tone_tables();
    EXPECT_EQ(timeline(run(30000)), "");
    EXPECT_FALSE(restarting) << "the poll watch starts only with the first poll";
}

TEST_F(Registration, SilentKorbIsAskedInRoundsOfThree) {
    start();
    EXPECT_EQ(timeline(run(31100)), "100u 7100m 15100m 24100u 31100m");
}

TEST_F(Registration, RoutedKorbIsAskedByUnicastOnly) {
    start({{"SETDIRECTSENDING", "NO"}, {"RESETCAUSE", "33"}, {"KORPMACADDRESS", "0200000000ab"}});
    const auto events = run(1100);
    ASSERT_EQ(timeline(events), "100u 600u 1100u");
    EXPECT_TRUE(contains(events[0].body, "32 01 03 43 01 08 0E 04 00 00 00 01"));
    EXPECT_EQ(events[0].mac, std::nullopt);
    EXPECT_EQ(committed("RESETCAUSE"), "NO");
}

TEST_F(Registration, ToneTablesAreAwaitedLongerAndNeverCarriedOver) {
    start();
    run(100);
    command(31, kCallIdSet + kZtSystem);
    command(5, "13 01 82");
    take_events();
    run(10000);
    command(29);  // or the poll watch would end the wait
    take_events();
    EXPECT_EQ(timeline(run(11000)), "19100m 21100m");

    command(31, kCallIdSet);
    command(5, "13 01 82");
    EXPECT_FALSE(callctl::is_registered());
    command(6, "16 00");
    EXPECT_TRUE(callctl::is_registered());
}

TEST_F(Registration, CallIdSetIsFiltered) {
    const std::string new_korb = kCallIds + "23 06 0200000000CD 24 04 0A0A0A03";
    start();
    command(31, "01 06 020000000006" + kCallIdSet);
    EXPECT_FALSE(callctl::g_bSetCallID) << "another board's";

    command(31, new_korb);
    EXPECT_EQ(timeline(run(1000)), "1000u") << "a new KORB is refused once";
    command(31, new_korb);
    auto events = take_events();
    ASSERT_EQ(events.size(), 1U);
    EXPECT_EQ(events[0].address, 0x0A0A0A03U);

    command(31, kCallIds + "24 04 0A0A0A04");
    command(31, kCallIds);
    EXPECT_TRUE(take_events().empty()) << "once registered, only known servers are heard";
    command(31, kCallIds + "24 04 0A0A0A04 7F 0A 31 08 0A0A0A09 0A0A0A04");
    events = take_events();
    ASSERT_EQ(events.size(), 1U);
    EXPECT_EQ(events[0].address, 0x0A0A0A04U);
}

TEST_F(Registration, SlotAndTagFrameEveryEvent) {
    start_registered({{"IPMODE", "REMOTE"}}, "48 02 1234 90 60 00 03 07 00 11223344 00 55");
    EXPECT_EQ(run(2000).at(0).message, spaced("11223344 07 02 1D 000D 48021234 AA0101 6004 11223344"));
    EXPECT_EQ(callctl::g_dwCallID[1], 0x010000C0U) << "half a record sets nothing";
}

struct AddressCase {
    const char* name;
    std::string ies;
    std::string address_gateway_netmask;
    const char* direct_sending = "YES";
};

class AssignedAddresses : public BoardControl, public testing::WithParamInterface<AddressCase> {};

TEST_P(AssignedAddresses, RestartTheBoardWhenTheyDiffer) {
    const AddressCase& row = GetParam();
    start({{"SETDIRECTSENDING", row.direct_sending}});
    const bool restart = command(31, kCallIds + row.ies);

    const std::string expected = row.address_gateway_netmask;
    EXPECT_EQ(restart, expected != "10.10.10.253 10.10.10.1 255.255.255.0");
    EXPECT_EQ(take_events().size(), restart ? 0U : 1U);
    EXPECT_EQ(boot_variable("ipaddr") + " " + boot_variable("gatewayip") + " " + boot_variable("netmask"), expected);
    EXPECT_EQ(committed("IF0IPADDRESS") + " " + committed("IF0IPGATEWAY") + " " + committed("IF0IPNETMASK"), expected);
}

const AddressCase kAddressCases[] = {
    {"NoNetworks", "", "10.10.10.253 10.10.10.1 255.255.255.0"},
    {"TheSameOrZeroOrShort", "02 04 00000000 38 04 0A0A0A01 26 03 FFFF00", "10.10.10.253 10.10.10.1 255.255.255.0"},
    {"Address", "02 04 0A0A0A4D", "10.10.10.77 10.10.10.1 255.255.255.0"},
    {"Gateway", "38 04 0A0A0A09", "10.10.10.253 10.10.10.9 255.255.255.0"},
    {"PrivateNetmask", "04 04 FFFF0000 05 04 0A0A0000 26 04 FF000000", "10.10.10.253 10.10.10.1 255.255.0.0"},
    {"KorbNetmask", "04 04 FFFF0000 05 04 0A0B0000 26 04 FF000000", "10.10.10.253 10.10.10.1 255.0.0.0"},
    {"RoutedKorb", "02 04 0A0A0A4D 26 04 FF000000", "10.10.10.253 10.10.10.1 255.255.255.0", "NO"},
};
INSTANTIATE_TEST_SUITE_P(, AssignedAddresses, testing::ValuesIn(kAddressCases),
                         [](const auto& row) { return row.param.name; });

TEST_F(Registration, LeasedAddressesAreAnnouncedAndNotTheKorbsToChange) {
    ASSERT_TRUE(plug_in_lan("10.10.10.200/16"));
    start({{"IF0DHCP", "DHCP"}});
    const std::string body = run(100).at(0).body;
    EXPECT_TRUE(contains(body, spaced("0106 020000000005  0204 0A0A0AC8")));
    EXPECT_TRUE(contains(body, spaced("0E04 00000002  5601 19  2404 0A0A0A02  3804 0A0A0A09")));
    EXPECT_EQ(committed("IF0IPADDRESS_A") + " " + committed("IF0IPGATEWAY_A") + " " + committed("IF0IPNETMASK_A"),
              "10.10.10.200 10.10.10.9 255.255.0.0");

    EXPECT_FALSE(command(31, kCallIdSet + "02 04 0A0A0A4D"));
    EXPECT_EQ(take_events().at(0).mac, std::nullopt);
    EXPECT_EQ(committed("IF0IPADDRESS"), "10.10.10.253") << "the fixed address waits for its next use";
}

TEST_F(Registration, KorbAndPrivateNetworksAreRoutedOnTheLinkOnce) {
    ASSERT_TRUE(plug_in_lan("10.10.10.253/24"));
    start();
    const size_t before = core::get_route().size();
    // The first network is named by one of its hosts.
    const std::string call_id_set = kCallIdSet + "04 04 FFFF0000 05 04 AC100001  63 04 C0A80700 64 04 FFFFFF00";
    ASSERT_FALSE(command(31, call_id_set));
    EXPECT_TRUE(core::checkroutes(0x0A0A0A02, 0xFFFFFFFF, 0));
    EXPECT_TRUE(core::checkroutes(0xAC100000, 0xFFFF0000, 0));
    EXPECT_TRUE(core::checkroutes(0xC0A80700, 0xFFFFFF00, 0));

    console.take();
    ASSERT_FALSE(command(31, call_id_set));
    EXPECT_FALSE(contains(console.take(), "Static Routes"));
    EXPECT_EQ(core::get_route().size(), before + 3);
}

TEST_F(Registration, PrivateNetworkIsToldFromTheBoardsByItsMaskToo) {
    ASSERT_TRUE(plug_in_lan("10.10.10.253/24"));
    start();
    // The board's own base address, under a narrower mask that leaves the board outside.
    ASSERT_FALSE(command(31, kCallIdSet + "04 04 FFFFFF80 05 04 0A0A0A00"));
    EXPECT_TRUE(core::checkroutes(0x0A0A0A00, 0xFFFFFF80, 0));

    // The board's own network needs no route of its own.
    console.take();
    ASSERT_FALSE(command(31, kCallIdSet + "04 04 FFFFFF00 05 04 0A0A0A00  63 04 0A0A0A00 64 04 FFFFFF00"));
    EXPECT_FALSE(contains(console.take(), "Static Routes"));
}

TEST_F(Registration, IdleBoardRestartsWhenPollsStop) {
    start_registered();
    command(29, "", 2);
    EXPECT_EQ(take_events().at(0).message, spaced("C0000002 07 02 1D 0000"));

    command(145, "01 01 03 02 01 01");
    run(30000);
    EXPECT_FALSE(restarting) << "a blocked port holds the restart back";

    command(145, "01 01 04");
    command(29);
    run(13998);
    EXPECT_FALSE(restarting);
    run(1);
    EXPECT_TRUE(restarting);
    EXPECT_EQ(committed("RESETCAUSE"), "33");
}

TEST_F(Registration, BoardInACallRegistersTenTimesBeforeItRestarts) {
    start_registered({}, kZtSystem);
    connect_call(1);
    const auto events = run(11 * 14000);
    ASSERT_EQ(events.size(), 10U);
    for (const Event& event : events) {
        EXPECT_FALSE(event.multicast);
        EXPECT_TRUE(contains(event.body, "32 01 03"));
    }
    EXPECT_TRUE(restarting);
}

TEST_F(Registration, RemoteBoardPollsTheKorb) {
    start_registered({{"IPMODE", "REMOTE"}, {"SETDIRECTSENDING", "YES"}});
    EXPECT_EQ(committed("SETDIRECTSENDING"), "NO");
    EXPECT_EQ(timeline(run(4500)), "2000u 4000u");

    command(29, "AA");
    EXPECT_EQ(timeline(run(20000), 4500), "2000u 4000u 6000u 8000u 10000u 12000u");
    EXPECT_TRUE(restarting);
    EXPECT_EQ(core::TimeCountInterval, 18500U);
}

// What a command of the restart family comes to.
struct RestartCase {
    const char* name;
    uint8_t code;
    std::string ies;
    std::string result;  // "ignored", "restart CAUSE" or "register TICKS START-POINT ADDRESS"
    bool in_call = false;
    std::string system{};
};

class Restarts : public BoardControl, public testing::WithParamInterface<RestartCase> {};

TEST_P(Restarts, EndAsTheTableSays) {
    const RestartCase& row = GetParam();
    start_registered({}, "2B 02 0007" + row.system);
    if (row.in_call) connect_call(1);

    std::string result = "ignored";
    if (deliver(core::format("12345678 00 02 %02X %04zX", row.code, hex(row.ies).size()) + row.ies)) {
        result =
            "restart " + committed("RESETCAUSE") + " " + boot_variable("ipaddr") + " " + boot_variable("gatewayip");
    } else if (const auto events = run(500); !events.empty()) {
        result = core::format("register %s %d %08X", timeline(events).c_str(), hex(events[0].body).at(35),
                              events[0].address);
    }
    EXPECT_EQ(result, row.result);
    EXPECT_EQ(callctl::has_connection(1), row.in_call);
}

const std::string kByAddress = "2D 01 02 ";
const std::string kSoft = "77 04 00 01 00 00 ";
const std::string kServers = "31 08 0A0A0A08 0A0A0A09 35 0C 020000000008 020000000009 32 04 0A0A0A07 ";
const RestartCase kRestartCases[] = {
    {"WrongKorb", 1, "23 06 0200000000AC", "ignored"},
    {"NoKorb", 1, kKorbAddress, "ignored"},
    {"AnotherBoard", 1, kKorbMac + "01 06 020000000006", "ignored"},
    {"Idle", 1, kKorbMac, "register 1u 1 0A0A0A02"},
    {"InACall", 1, kKorbMac + "77 02 00 00", "restart 11 10.10.10.253 10.10.10.1", true},
    {"Soft", 1, kKorbMac + kSoft, "register 1u 1 0A0A0A02", true},
    {"Zt", 1, kKorbMac, "restart 11 10.10.10.253 10.10.10.1", false, kZtSystem},
    {"SoftZt", 1, kKorbMac + kSoft, "register 1u 1 0A0A0A02", true, kZtSystem},
    {"SoftWithNewAddresses", 1, kKorbMac + kSoft + "02 04 0A0A0A4D 38 04 0A0A0A09",
     "restart 11 10.10.10.77 10.10.10.9"},
    {"UnknownAddress", 1, kByAddress + "24 04 0A0A0A09 7F 1E" + kServers, "ignored"},
    {"MovedToRegionalServer", 1, kByAddress + "24 04 0A0A0A09 7F 21" + kServers + "33 01 01", "register 1u 1 0A0A0A09"},
    {"MovedToLocalServer", 1, kByAddress + "24 04 0A0A0A07 7F 21" + kServers + "33 01 02", "register 1u 1 0A0A0A07"},
    {"KorpRepeatsItsCount", 30, kKorbMac + "2B 02 0007", "ignored"},
    {"KorpWithoutCount", 30, kKorbMac, "ignored"},
    {"KorpWithNewCount", 30, kKorbMac + "2B 02 0008 49 02 05 05 24 04 0A0A0A03", "register 100u 2 0A0A0A03"},
    {"KorpWithoutKorb", 30, "2B 02 0008", "ignored"},
    {"KorpByAddressWithoutKorb", 30, kByAddress, "ignored"},
    {"KorpForOtherBoards", 30, kKorbMac + "2B 02 0008 49 02 06 FF", "ignored"},
    {"KorpResetsTheAddress", 30, kKorbMac + "33 01 01", "restart 22 10.1.1.1 10.10.10.1"},
    {"KorpByAddress", 30, kByAddress + kKorbAddress, "register 100u 2 0A0A0A02"},
    {"KorpByWrongAddress", 30, kByAddress + "24 04 0A0A0A03", "ignored"},
    {"KorpWithNewGateway", 30, kByAddress + kKorbAddress + "38 04 0A0A0A09", "restart 22 10.10.10.253 10.10.10.9"},
};
INSTANTIATE_TEST_SUITE_P(, Restarts, testing::ValuesIn(kRestartCases), [](const auto& row) { return row.param.name; });

TEST_F(Registration, KorpRestartNeedNotNameAKorbThatTheBoardDoesNotKnow) {
    start({{"RESETCOUNT", "0007"}});
    ASSERT_EQ(stored("KORPMACADDRESS"), "-");
    console.take();
    command(30, "2B 02 0008");
    EXPECT_EQ(console.take(), "KORP_Restart[1e] >>> MAC\r\n");

    callctl::g_szKORPIpAddr.store("");
    command(30, kByAddress);
    EXPECT_EQ(console.take(), "KORP_Restart[1e] >>> IP\r\n");
}

TEST_F(Registration, AfterASoftRestartItTellsTheCallsUntilItCompletes) {
    start_registered();
    above.circuits_in_call = 0b0110;
    command(1, kKorbMac + kSoft);
    EXPECT_TRUE(run(1).at(0).body.ends_with("77 04 00 01 01 00"));

    command(31, kCallIdSet);
    send_tone_tables();
    command(30, kKorbMac + "2B 02 0001");
    EXPECT_EQ(hex(run(100).back().body).size(), 60U);
}

TEST_F(Registration, MacChangeTakesOnlyARealAddress) {
    start_registered();
    for (const char* body : {"", "01 06 000000000000", "01 06 FFFFFFFFFFFF", "01 07 02000000000900"}) {
        EXPECT_FALSE(command(86, body)) << body;
    }
    EXPECT_TRUE(command(86, "01 06 0200000000FE"));
    EXPECT_EQ(committed("IF0MAC"), "02:00:00:00:00:fe");
    EXPECT_EQ(hex(boot_variable("ethaddr")), hex("0200000000FE"));
}

}  // namespace
}  // namespace gw::test
