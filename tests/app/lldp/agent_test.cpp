// The agent's loop on a veth pair, a pass at a time on a stopped clock. The test is the switch.
#include <sys/socket.h>

#include <gtest/gtest.h>

#include "app/core/addressing.h"
#include "app/core/board.h"
#include "app/core/config_store.h"
#include "app/core/ethernet_driver.h"
#include "app/lldp/command.h"
#include "app/lldp/event_loop.h"
#include "app/lldp/local_values.h"
#include "app/lldp/location.h"
#include "app/lldp/msap_cache.h"
#include "app/lldp/neighbour_report.h"
#include "app/lldp/received_frame.h"
#include "app/lldp/switches.h"
#include "app/lldp/trace.h"
#include "app/lldp/web_values.h"
#include "sim/clock/clock.h"
#include "sim/host/process.h"
#include "sim/host/sockets.h"
#include "tests/support/bytes.h"
#include "tests/support/console_capture.h"

namespace gw::lldp {
namespace {

using namespace std::chrono_literals;
using test::Buffer;
using test::contains;
using test::hex;
using test::to_hex;
using test::operator+;

// The LLDP multicast address, the neighbour's address and the EtherType, which starts at octet 12.
const Buffer kHeader = hex("0180C200000E 020000000002 88CC");
// A TLV header holds 7 bits of type and 9 of length: 0207 is type 1 with 7 octets, subtype 04 and
// a MAC address.
const Buffer kChassis = hex("0207 04 020000000002");
const Buffer kPort = hex("0403 05 7031");
const Buffer kTtl = hex("0602 0078");
const Buffer kEnd = hex("0000");
const Buffer kMandatory = kChassis + kPort + kTtl;

// The length 08 covers the OUI, the subtype 02 and four octets, so the value must have exactly
// four: the application type and three of policy bits.
Buffer policy(std::string_view value) { return hex("FE08 0012BB 02") + hex(value); }

// The chassis is the single octet given as number, so another number is another neighbour. The
// time to live has to fit one octet.
Buffer neighbour(uint8_t number, uint8_t ttl) {
    return kHeader + hex("0202 07") + Buffer{number} + kPort + hex("0602 00") + Buffer{ttl} + kEnd;
}

// The ninth bit of the length goes into the first octet: type 127 with 511 octets starts FF FF.
Buffer tlv(uint8_t type, size_t length) {
    return Buffer{static_cast<uint8_t>(type << 1 | length >> 8), static_cast<uint8_t>(length)} + Buffer(length, 'x');
}

class Lldp : public testing::Test {
protected:
    void SetUp() override {
        sim::must_run(
            "ip link add eth0 index 7 address 02:00:00:00:00:05 up type veth peer name eth1 && ip link set eth1 up && "
            "ip address add 10.10.10.253/24 dev eth0");
        // A link carries nothing until the kernel has seen its carrier.
        sim::must_run(
            "for i in $(seq 600); do [ $(ip link | grep -c 'state UP') = 2 ] && exit; sleep 0.1; done; false");
        wire = sim::packet_socket("eth1");
        // From here on the agent's time moves only when a test advances it.
        sim::clock::freeze();

        core::Board_SetGlobalVar();
        core::set_board_size(4);
        core::ConfigParamInit();
        core::g_oMacAddress.store({2, 0, 0, 0, 0, 0xAB});
        core::g_oPriorityTag = 5;
        core::g_ucDSCP = 46;
    }

    // The settings must be stored before lldp_init_val() reads them. With LLDP on, the first frame
    // leaves before any tick.
    void start(const char* lldp, const char* med) {
        core::config_set("LLDP_CTRL_LAN1", lldp);
        core::config_set("LLDP_MEDCTRL_LAN1", med);
        lldp_init_val();
        loop = initializeLLDP();
        ASSERT_EQ(loop.lldp_ports.size(), 1U);
    }

    lldp_port& port() { return loop.lldp_ports.front(); }

    // A tick is one second and one pass, so counts of ticks are also seconds of the timers.
    void ticks(int count) {
        while (count-- > 0) {
            sim::clock::advance(1s);
            run_pass(loop);
        }
    }

    // Waits until the kernel has delivered the frame, or the pass might run before it is there.
    // The stopped clock does not move meanwhile, so receiving takes no time from any timer.
    void receive(const Buffer& frame) {
        ASSERT_GT(send(wire.get(), frame.data(), frame.size(), 0), 0);
        ASSERT_TRUE(platform::wait_readable(port().socket.get(), 60s));
        run_pass(loop);
    }

    Buffer next_lldpdu() {
        // The kernel may send frames of its own on the pair, so those with another EtherType are
        // skipped. If nothing comes, the empty buffer fails the comparison.
        while (platform::wait_readable(wire.get(), 60s)) {
            Buffer frame(2000);
            frame.resize(recv(wire.get(), frame.data(), frame.size(), 0));
            if (frame.at(12) == 0x88) return frame;
        }
        return {};
    }

    std::string command(std::string_view text) {
        // Throws away what was printed earlier, so that the answer stands alone.
        console.take();
        mnt_lldp_process(text);
        return console.take();
    }

    test::ConsoleCapture console;
    platform::Descriptor wire;
    EventLoop loop;
};

// Ends behind the header of the time to live, and a test appends the value: 0078 for a normal
// frame, 0000 for a goodbye.
const Buffer kOwnMandatory = hex("0180C200000E 020000000005 88CC  0206 05 01 0A0A0AFD  0407 03 020000000005  0602");

TEST_F(Lldp, AnnouncesAtOnceAndThenEvery31TicksHoweverBusyTheLan) {
    start("", "");
    // Empty settings are replaced by the defaults in the store: LLDP on, MED off.
    EXPECT_EQ(core::ConfigGetParam("LLDP_CTRL_LAN1"), "1");
    EXPECT_EQ(core::ConfigGetParam("LLDP_MEDCTRL_LAN1"), "0");
    EXPECT_TRUE(contains(console.take(), "LLDP : On, MED : Off \r\n"));

    const std::string description = "Orvex ISDM4-6.0Da, 11 NOV 2013";
    // 0C1E announces the 30 characters of the description. A new version text changes that length
    // as well. The 7 in the management address is the interface index.
    const Buffer expected = kOwnMandatory + hex("0078  0804 65746830  0A05 4953444D34  0C1E") +
                            Buffer{description.begin(), description.end()} +
                            hex("0E04 0020 0020  100C 05 01 0A0A0AFD 03 00000007 00  0000");
    EXPECT_EQ(to_hex(next_lldpdu()), to_hex(expected));

    ticks(30);
    EXPECT_EQ(port().tx.statsFramesOutTotal, 1U);
    ticks(1);
    EXPECT_EQ(to_hex(next_lldpdu()), to_hex(expected));

    // 620 frames at 50 ms make 31 seconds, with a pass for each. The third announcement must wait
    // for the last of them, so it is time that counts and not passes. The number wraps at 256,
    // which is still enough to fill the cache.
    for (int frame = 1; frame <= 31 * 20; ++frame) {
        ASSERT_EQ(port().tx.statsFramesOutTotal, 2U) << frame;
        sim::clock::advance(50ms);
        receive(neighbour(static_cast<uint8_t>(frame), 120));
    }
    EXPECT_EQ(port().tx.statsFramesOutTotal, 3U);
    EXPECT_EQ(port().msap_cache.size(), kMaxNeighbours);
    // In 31 seconds a neighbour may lose at most 31 of its 120, although 620 passes were run.
    EXPECT_GE(port().msap_cache.back().rxInfoTTL, 120 - 31) << "frames do not age a neighbour";

    // 500 frames at 250 ms take 125 seconds, past the 120 of the silent neighbours. Number 1 is
    // refreshed by each frame and stays.
    for (int frame = 1; frame <= 125 * 4; ++frame) {
        sim::clock::advance(250ms);
        receive(neighbour(1, 120));
    }
    EXPECT_EQ(port().msap_cache.size(), 1U) << "the silent neighbours go while frames keep coming";
}

TEST_F(Lldp, SendsNothingWhileOffButShowsItsPort) {
    // No port has been set up yet, so the words must cope with empty values.
    EXPECT_TRUE(contains(command("basic"), "Port ID                  :  \r\nTime-to-live             : 0 \r\n"));
    start("0", "1");
    // Switching LLDP off switches MED off in the store too, whatever was asked for.
    EXPECT_EQ(core::ConfigGetParam("LLDP_MEDCTRL_LAN1"), "0");
    EXPECT_EQ(port().tx.statsFramesOutTotal, 0U);
    EXPECT_TRUE(contains(command("basic"), ": 02:00:00:00:00:05 \r\nTime-to-live             : 120 \r\n"));
}

TEST_F(Lldp, ASmallMtuCostsWholeTlvsAndADisabledPortSaysGoodbyeOnce) {
    sim::must_run("ip link set eth0 mtu 68");
    start("1", "1");
    // With its Ethernet header this frame has 65 octets. The system description would bring it to
    // 80 and the management address to 70, both above 68, so each is left out whole and smaller
    // TLVs behind them still go in.
    EXPECT_EQ(to_hex(next_lldpdu()), to_hex(kOwnMandatory + hex("0078  0804 65746830  0A05 4953444D34  0E04 00200020"
                                                                "  FE07 0012BB 01 0023 02  0000")));
    ticks(1);
    port().adminStatus = AdminStatus::kDisabled;
    ticks(2);
    // The goodbye has a time to live of 0 and the end TLV, 37 octets in all, and 27 zeros fill it
    // up to 64.
    EXPECT_EQ(to_hex(next_lldpdu()), to_hex(kOwnMandatory + hex("0000 0000") + Buffer(27)));
    // One announcement and one goodbye; the second tick with the port disabled sends nothing.
    EXPECT_EQ(port().tx.statsFramesOutTotal, 2U);
    ticks(1);
    EXPECT_EQ(port().tx.state, TxState::TX_LLDP_INITIALIZE);
}

TEST_F(Lldp, ANeighbourIsCachedRefreshedAgedAndRemoved) {
    start("1", "0");
    const auto& cache = port().msap_cache;
    // This frame comes too soon and is lost; the two ticks bring the port to the state in which it
    // receives.
    receive(neighbour(1, 10));
    ticks(2);
    EXPECT_TRUE(cache.empty()) << "the port was not enabled yet";

    receive(neighbour(1, 10));
    ticks(3);
    ASSERT_EQ(cache.size(), 1U);
    // The identity is the chassis and the port without their subtypes: 01, then "p1".
    EXPECT_EQ(to_hex(cache[0].msap), "01 70 31");
    EXPECT_EQ(cache[0].rxInfoTTL, 7);

    // The same identity again replaces the time left, 7, by 9, and three ticks make it 6. There is
    // still one entry.
    receive(neighbour(1, 9));
    ticks(3);
    ASSERT_EQ(cache.size(), 1U);
    EXPECT_EQ(cache[0].rxInfoTTL, 6);

    // With the port before the chassis the frame is counted as an error and discarded, and it
    // refreshes nothing. Six more ticks bring the neighbour to 0, and it goes with the seventh.
    receive(kHeader + kPort + kChassis + kTtl + kEnd);
    ticks(6);
    EXPECT_EQ(cache.size(), 1U);
    ticks(1);
    EXPECT_TRUE(cache.empty());
    EXPECT_EQ(port().rx.statsFramesInErrorsTotal, 1U);
    EXPECT_EQ(port().rx.statsFramesDiscardedTotal, 1U);

    ticks(1);
    receive(neighbour(2, 120));
    ticks(3);
    EXPECT_EQ(cache.size(), 1U);
    // A time to live of 0 is a neighbour's goodbye: the entry goes with the next tick and does not
    // wait for the 120 seconds.
    receive(neighbour(2, 0));
    ticks(1);
    EXPECT_TRUE(cache.empty());
    // Six frames were sent, but the first came before the port was enabled and is not counted.
    EXPECT_EQ(port().rx.statsFramesInTotal, 5U);
}

TEST_F(Lldp, OnlyAKnownPolicyInAProperFrameIsApplied) {
    start("1", "1");
    // 00 01 6E holds priority 5 and DSCP 46 from SetUp(), and no VLAN.
    EXPECT_TRUE(contains(to_hex(next_lldpdu()), "FE 08 00 12 BB 02 01 00 01 6E"));
    console.take();
    const auto offer = [&](const Buffer& frame) {
        // Hands the frame straight to the receiver, without the wire, and adds the end TLV that
        // the rows below leave out.
        rxProcessFrame(port(), frame + kEnd);
        return console.take();
    };

    // 40C978 is the tagged bit, VLAN 100, priority 5 and DSCP 56. The old value stands in
    // brackets.
    EXPECT_EQ(offer(kHeader + kMandatory + policy("01 40C978")),
              "\r\n DSCP Value          : 56 (46)\r\n"
              "\r\n (B) VLAN ID             : 100 (65535)\r\n (B) Layer 2 Priority    : 5 (5)\r\n");

    // VLAN 200, priority 2 and DSCP 4 all differ from what is in force, so a row that was applied
    // by mistake would print something.
    const Buffer other = policy("01 419084");
    const std::pair<const char*, Buffer> ignored[] = {
        {"a repeat", kHeader + kMandatory + policy("01 40C978")},
        {"unicast", hex("020000000005 020000000002 88CC") + kMandatory + other},
        {"misordered", kHeader + kPort + kChassis + kTtl + other},
        {"no time to live", kHeader + kChassis + kPort + other + kTtl},
        {"unknown", kHeader + kMandatory + policy("01 800000")},
        {"short", kHeader + kMandatory + hex("FE07 0012BB 02 01 4190")},
        {"another organization", kHeader + kMandatory + hex("FE08 00120F 02 01 419084")},
        {"behind the end", kHeader + kMandatory + kEnd + other},
    };
    for (const auto& [what, frame] : ignored) EXPECT_EQ(offer(frame), "") << what;
    g_ucLLDPMEDEnable = 0;
    EXPECT_EQ(offer(kHeader + kMandatory + other), "");
    g_ucLLDPMEDEnable = 1;

    // Changes the DSCP back to 46. VLAN 100 and its tag stay from the first policy, as the next
    // announcement shows, 31 ticks later.
    EXPECT_EQ(offer(kHeader + kMandatory + policy("06 00C96E")), "\r\n DSCP Value          : 46 (56)\r\n");
    ticks(31);
    EXPECT_TRUE(contains(to_hex(next_lldpdu()), "FE 08 00 12 BB 02 01 40 C9 6E"));
    EXPECT_EQ(get_lldp_http_value("LLDP_MED_VLAN"), "0100");

    lldp_init_val();
    EXPECT_EQ(get_lldp_http_value("LLDP_MED_TAGGED"), "untagged");
    uint16_t tag = 0;
    // Priority 5 shifted up by 13 bits is A000, and VLAN 100 is 64. Starting afresh resets the
    // advertised policy but not the interface.
    ASSERT_EQ(platform::get_vlan_tag("eth0", tag), platform::DriverResult::kDone);
    EXPECT_EQ(tag, 0xA064) << "the driver keeps what it has learned";
}

TEST_F(Lldp, WebValuesAreTheAdvertisedOnes) {
    // Must precede start(), whose announcement and web values are built from these. The serial
    // number comes from g_oMacAddress and the port from eth0, hence two different addresses below.
    core::g_wVlanTag = 100;
    core::g_oBoardIssue = 3;
    start("1", "1");
    const std::pair<std::string, const char*> values[] = {
        {"BA_CHASSIS", "10:10:10:253"},
        {"BA_PORT", "02:00:00:00:00:05"},
        {"OP_PORT_DESC", "eth0"},
        {"OP_SYS_NAME", "ISDM4"},
        {"OP_SYS_DESC", "Orvex ISDM4-6.0Da, 11 NOV 2013"},
        {"OP_CAPA", "Telephone"},
        {"802_SUPPORT", "Yes"},
        {"802_ADV", "2400"},
        {"802_STATUS", "Enabled"},
        {"802_MAU", "16 (100BaseTXFD)"},
        {"MED_CAPA", "0x0023"},
        {"MED_CLASS_TYPE", "Endpoint Class II"},
        {"MED_APP_TYPE", "Voice"},
        {"MED_UN_POL", "defined"},
        {"MED_TAGGED", "IEEE 802.1Q"},
        {"MED_L2_PRI", "5"},
        {"MED_DSCP", "46"},
        {"MED_HW_REV", "3"},
        {"MED_SW_REV", "6.0Da"},
        {"MED_SERIAL", "0200000000ab"},
        {"MED_MANUFACTURER", "Calmoor Enterprise"},
        {"MED_MODEL", "ISDM4"},
        {"MED_ASSET", ""},
        {"MED_DSCPX", "Unknown"},
    };
    for (const auto& [name, value] : values) EXPECT_EQ(get_lldp_http_value("LLDP_" + name), value) << name;
}

TEST_F(Lldp, ConsoleWords) {
    start("1", "0");
    // The rows run in order on one agent: set11 turns MED on, so that set01 has something to turn
    // off, and the store is checked after the last. "set" wants both digits.
    const std::pair<const char*, const char*> answers[] = {
        {"", "lldp main command \r\n"},
        {"set20", "Unknown command 'set20' \r\nEx) lldp set 1 1"},
        {"set1", "Unknown command 'set1' \r\nEx) lldp set 1 1"},
        {"started", "Unknown command 'started' \r\n"},
        {"medx", "Medium Attachment Unit   : 16  (100BaseTXFD)Unknown command 'x' \r\n"},
        {"med", "display TIA MED items \r\n\r\n\r\n== LLDP-MED Information \r\n"},
        {"medshow",
         "0x0010 : Extended Power Via MDI-PD (not supported) \r\n                - 0x0020 : Inventory (supp"},
        {"set11", "LLDP : On, MED : On \r\n"},
        {"set01", "LLDP : Off, MED : Off \r\n"},
    };
    // Each answer is a part of what is printed, so text around it may change freely.
    for (const auto& [text, answer] : answers) EXPECT_PRED2(contains, command(text), answer);
    EXPECT_EQ(core::ConfigGetParam("LLDP_CTRL_LAN1"), "0");
    EXPECT_EQ(core::ConfigGetParam("LLDP_MEDCTRL_LAN1"), "0");
}

TEST(LldpFrames, ErrorsAreCountedAndOnlyAnIdentifierDecidesOnCaching) {
    // The End TLV counts among the cached ones, so a proper frame has 4. A bad TLV costs an error,
    // and a cut one is not cached, but the neighbour is still kept. If the chassis or port
    // identifier is unusable, nothing is cached at all.
    const struct {
        const char* what;
        Buffer tlvs;
        unsigned errors;
        size_t cached_tlvs;
    } rows[] = {
        {"proper", kMandatory + kEnd, 0, 4},
        {"no end", kMandatory, 1, 3},
        {"half a header", kMandatory + hex("08"), 1, 3},
        {"a value cut short", kMandatory + hex("0804 6574"), 1, 3},
        {"end with a value", kMandatory + tlv(0, 1), 1, 4},
        {"management address of 8", kMandatory + tlv(8, 8) + kEnd, 1, 5},
        {"of 9 and 167", kMandatory + tlv(8, 9) + tlv(8, 167) + kEnd, 0, 6},
        {"of 168", kMandatory + tlv(8, 168) + kEnd, 1, 5},
        {"no subtype behind the OUI", kMandatory + tlv(127, 3) + kEnd, 1, 5},
        {"the longest of an unknown type", kMandatory + tlv(100, 511) + kEnd, 0, 5},
        {"empty identifiers", tlv(1, 0) + tlv(2, 0) + kTtl + kEnd, 2, 0},
        {"port first", kPort + kChassis + kTtl + kEnd, 2, 0},
        {"nothing", {}, 2, 0},
    };
    for (const auto& row : rows) {
        lldp_port port;
        EXPECT_EQ(rxProcessFrame(port, kHeader + row.tlvs), row.errors) << row.what;
        EXPECT_EQ(port.msap_cache.empty() ? 0 : port.msap_cache[0].tlvs.size(), row.cached_tlvs) << row.what;
    }

    // Identifiers whose lengths differ by 256; the bad time to live leaves the last one in force.
    lldp_port port;
    rxProcessFrame(port, kHeader + tlv(1, 2) + tlv(2, 2) + kTtl + kEnd);
    // Without the subtypes the identities have 1 + 1 = 2 and 129 + 129 = 258 octets, all of them
    // x. A length kept in one octet would make the two neighbours one.
    rxProcessFrame(port, kHeader + tlv(1, 130) + tlv(2, 130) + tlv(3, 3) + kEnd);
    ASSERT_EQ(port.msap_cache.size(), 2U);
    EXPECT_EQ(port.msap_cache[0].rxInfoTTL, 120);
}

TEST(LldpFrames, TheReportDecodesANeighbourAndIsBounded) {
    lldp_port port{.identity = {"eth0"}};
    // Of the capabilities 0014, bridge and router, 0004 enables the bridge alone. The second
    // management address is too short to decode and is shown as plain octets.
    rxProcessFrame(port, kHeader + kMandatory + hex("0A02 7377  0E04 0014 0004  100C 05 01 C0000201 02 00000009 00") +
                             hex("1003 FF0102") + tlv(50, 1) + kEnd);
    EXPECT_EQ(lldp_neighbor_information({&port, 1}),
              "Interface 'eth0' has 1 LLDP Neighbors: \n\nNeighbor 1:\n"
              "\tChassis ID: \t\tMAC Address - 02 00 00 00 00 02 \n"
              "\tPort ID: \t\tInterface Name - p1\n"
              "\tTime To Live: \t\t120 seconds\n"
              "\tSystem Name: \t\tsw\n"
              "\tSystem Capabiltiies: \t\n\t\t\t\tBridge/Switch (enabled)\n\t\t\t\tRouter (disabled)\n"
              "\tManagement Address: \tIPv4 - 192.0.2.1 (ifIndex - 9) (OID: Standard LLDP MIB)\n"
              "\tManagement Address: \tff 01 02 \n"
              "\tUnknown: \t\tUnknown TLV Type (50)\n"
              "\tEnd Of LLDPDU: \t\n");

    // Two TLVs of 511 octets would print far more than the report holds, so it ends at 2047
    // characters.
    rxProcessFrame(port, kHeader + kMandatory + tlv(127, 511) + tlv(127, 511) + kEnd);
    EXPECT_EQ(lldp_neighbor_information({&port, 1}).size(), 2047U);
}

TEST(LldpFrames, LocationsAreEncodedOrRefused) {
    const auto encoded = [](const Location& lci) {
        const auto tlv = create_lldpmed_location_identification_tlv(lci);
        return tlv ? to_hex(tlv->value) : "none";
    };
    // The subtype 03, the format 01 and the 16 octets. Colons between the digits make no
    // difference, but fewer octets are refused.
    const std::string coordinates = "00 12 BB 03 01 00 11 22 33 44 55 66 77 88 99 AA BB CC DD EE FF";
    EXPECT_EQ(encoded({}), "none");
    EXPECT_EQ(encoded({LocationFormat::kCoordinates, "00112233445566778899aabbccddeeff"}), coordinates);
    EXPECT_EQ(encoded({LocationFormat::kCoordinates, "00:11:22:33:44:55:66:77:88:99:aa:bb:cc:dd:ee:ff"}), coordinates);
    EXPECT_EQ(encoded({LocationFormat::kCoordinates, "0011"}), "none");
    EXPECT_EQ(encoded({.format = LocationFormat::kElin, .elin = "112"}), "00 12 BB 03 03 31 31 32");

    Location civic{.format = LocationFormat::kCivicAddress, .what = 2, .country = "DEU"};
    civic.civic_elements[3] = "Ulm";
    civic.civic_elements[32] = "7";
    // The length 0B counts the 02, two letters of the country, 5 octets for element 3 and 3 for
    // element 32 (20 in hex).
    EXPECT_EQ(encoded(civic), "00 12 BB 03 02 0B 02 44 45 03 03 55 6C 6D 20 01 37");
    // Another 2 + 243 octets raise those 11 to 256, which the one octet of length cannot hold.
    civic.civic_elements[6] = std::string(243, 'x');
    EXPECT_EQ(encoded(civic), "none");
    EXPECT_EQ(create_tia_location_identification()->value.size(), 46U);
}

TEST(LldpTrace, NeedsItsSwitchAndItsClass) {
    testing::internal::CaptureStdout();
    // The letters choose the classes: state and TLV pass, MSAP is masked. They print nothing until
    // "traceon", so the first line is lost.
    debug_alpha_set_flags("st");
    debug_lldp_printf(Trace::kNormal, "off\n");
    mnt_lldp_process("traceon");
    debug_lldp_printf(Trace::kMsap, "masked\n");
    debug_lldp_printf(Trace::kState, "%d\n", 1);
    debug_hex_dump(Trace::kTlv, hex("41 00 7E"));
    const std::string text = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(text.starts_with("[STATE] 1\n[NORMAL] ")) << text;
    // A row has room for 16 octets. The 13 that are missing leave 39 blanks in the hex part and 13
    // in the text part, and 00 is shown as a dot.
    EXPECT_TRUE(text.ends_with("\n000 | 41 00 7e " + std::string(39, ' ') + "| A.~" + std::string(13, ' ') + "\n"));
}

}  // namespace
}  // namespace gw::lldp
