// The test is the board's switch, and tshark judges the board's frames.
#include <sys/socket.h>
#include <sys/wait.h>

#include <csignal>
#include <thread>

#include "sim/host/sockets.h"
#include "sim/models/korb/korb.h"
#include "tests/support/bytes.h"
#include "tests/system/console_user.h"

namespace gw::test {
namespace {

using Lines = std::vector<std::string>;

// The source address leaves out the policy frames that the test itself sends from
// 02:00:00:00:00:02.
const std::string kFromBoard = "lldp && eth.src == 02:00:00:00:00:05";
// An LLDPDU with a time to live of 0x78 = 120 seconds and a voice policy. In the policy's last
// three bytes, 40C978, the bits after the three flags are 12 for the VLAN, 3 for the priority and
// 6 for the DSCP: 100, 5 and 56, the values expected further down.
const Buffer kPolicyFrame =
    hex("0180C200000E 020000000002 88CC  0207 04 020000000002  0403 05 7031  0602 0078  FE08 0012BB 02 01 40C978 0000");

// The socket queues frames from its construction on, so hears() may be satisfied by one that came
// before the call.
class Switch {
public:
    void send_policy() const { send(port_.get(), kPolicyFrame.data(), kPolicyFrame.size(), 0); }

    // Whether an LLDPDU with these bytes comes.
    [[nodiscard]] bool hears(std::string_view part) const {
        return wait_until([&] {
            Buffer frame(2000);
            // Empties the queue without blocking. Frames that do not match are dropped and cannot
            // be found by a later call, while those behind a match stay queued. An empty part
            // accepts any LLDPDU.
            for (ssize_t size = 0; (size = recv(port_.get(), frame.data(), frame.size(), MSG_DONTWAIT)) > 0;) {
                const std::string text = to_hex(Bytes{frame}.first(size));
                if (text.starts_with("01 80 C2 00 00 0E") && contains(text, part)) return true;
            }
            return false;
        });
    }

private:
    platform::Descriptor port_ = sim::packet_socket("lan0");
};

// Counts the board's threads with "task" and its open descriptors with "fd", each having one entry
// under /proc.
size_t entries(const Board& board, const char* folder) {
    const std::filesystem::directory_iterator list{"/proc/" + std::to_string(board.pid()) + "/" + folder};
    return std::distance(begin(list), end(list));
}

TEST(LldpAgent, AnnouncesTheBoardAndTakesTheSwitchsPolicy) {
    // Left unpowered until the KORB and the switch are in place, so that they miss nothing of the
    // start.
    Board board{{.speed = 10}, false};
    sim::Korb korb;
    const Switch lan;
    board.power_on();
    ASSERT_TRUE(korb.await_registration());
    Terminal& console = logged_in(board);
    EXPECT_EQ(board.config()["LLDP_CTRL_LAN1"], "1");
    EXPECT_EQ(board.config()["LLDP_MEDCTRL_LAN1"], "0");

    EXPECT_PRED2(contains, run(console, "lldp set 1 1"), "LLDP : On, MED : On");
    // The last byte is the first one of the policy itself. It is 00 as long as no policy is known
    // and becomes 40, the tagged flag, once the board has taken over the switch's.
    ASSERT_TRUE(lan.hears("00 12 BB 02 01 00"));
    lan.send_policy();
    ASSERT_TRUE(console.expect("DSCP Value          : 56 ("));
    ASSERT_TRUE(console.expect("(B) VLAN ID             : 100 (65535)"));
    const std::string page = run(console, "lldp show");  // before the console logs an idle visitor out
    ASSERT_TRUE(lan.hears("00 12 BB 02 01 40"));
    ASSERT_TRUE(korb.sync());

    EXPECT_EQ(board.decode("lan.pcap", kFromBoard + " && (_ws.malformed || _ws.expert)"), Lines{});
    // The DSCP fills the upper six bits of the field: 56 << 2 = 224 = 0xe0. The last packet
    // counts, since earlier ones may precede the policy.
    EXPECT_EQ(board.decode("lan.pcap", "udp && ip.src == 10.10.10.253", {"ip.dsfield"}).back(), "0xe0");

    const Lines frames = board.decode(
        "lan.pcap", kFromBoard,
        {"lldp.tlv.type", "lldp.time_to_live", "lldp.chassis.id.ip4", "lldp.port.id.mac", "lldp.media.subtype",
         "lldp.media.subtype.caps", "lldp.media.subtype.class", "lldp.media.tag_flag", "lldp.media.vlan_id",
         "lldp.media.l2_prio", "lldp.media.dscp", "lldp.media.firmware", "lldp.media.sn"});
    ASSERT_GE(frames.size(), 3U);
    // The first frame has no TLV of type 127, because MED is still off then. The last one carries
    // the MED data together with the policy received.
    EXPECT_EQ(frames.front(), "1,2,3,4,5,6,7,8,0\t120\t10.10.10.253\t02:00:00:00:00:05\t\t\t\t\t\t\t\t\t");
    EXPECT_EQ(frames.back(),
              "1,2,3,4,5,6,7,8,127,127,127,127,127,127,127,127,127,0\t120\t10.10.10.253\t02:00:00:00:00:05\t"
              "0x01,0x02,0x05,0x06,0x07,0x08,0x09,0x0a\t0x0023\t2\t1\t100\t5\t56\t1.0sim\t020000000005");
    for (const char* line : {"Chassis ID               : 10:10:10:253 \n", "Capabilities             : 0x0023 \n",
                             "Class Type               : 02 (Endpoint Class II) \n",
                             "802.1Q \nVLAN ID                  : 100 \nLayer 2 Priority         : 5 \n",
                             "DSCP Value               : 56 \n", "Firmware Revision        : 1.0sim\n",
                             "Serial Number            : 020000000005\n", "Asset ID                 : \n"}) {
        EXPECT_PRED2(contains, page, line);
    }
}

// Begins with the agent switched off, restarts it many times while watching for leaks, and then
// sends signals to the running program.
TEST(LldpAgent, RestartsLeaveOneAgentAndSignalsEndTheProgram) {
    Board board{{.speed = 10, .config = {{"LLDP_CTRL_LAN1", "0"}}}, false};
    sim::Korb korb;
    const Switch lan;
    board.power_on();
    ASSERT_TRUE(korb.await_registration());
    EXPECT_EQ(board.decode("lan.pcap", kFromBoard), Lines{});

    Terminal& console = logged_in(board);
    run(console, "lldp set 1 0");
    // Any LLDPDU will do: it proves that the agent runs before its threads and descriptors are
    // counted.
    ASSERT_TRUE(lan.hears(""));
    const size_t threads = entries(board, "task");
    const size_t descriptors = entries(board, "fd");
    for (int round = 0; round < 10; ++round) {
        // The agent ends on its own after the switch-off, so its farewell may follow the prompt: wait for it, or it
        // lands in the echo of the next command.
        if (!contains(run(console, "lldp set 0 0"), "Destroy _lldpEvtThread")) {
            ASSERT_TRUE(console.expect("Destroy _lldpEvtThread"));
        }
        run(console, "lldp set 1 0");
    }
    EXPECT_PRED2(contains, run(console, "lldp start"), "Destroy _lldpEvtThread");
    // A thread or descriptor left behind by each restart would push the counts above those of a
    // single agent. The wait allows for an old agent that is still ending.
    EXPECT_TRUE(wait_until([&] { return entries(board, "task") <= threads && entries(board, "fd") <= descriptors; }));

    kill(board.pid(), SIGHUP);
    run(console, "lldp trace on");
    ASSERT_TRUE(board.wait_for_log("txTTR"));
    const std::filesystem::path socket = board.file("/var/run/lldp_agent.sock");
    EXPECT_TRUE(std::filesystem::is_socket(socket));

    // Keeps the agent busy receiving while SIGTERM arrives. The pause of 1 ms makes 60,000 frames
    // last at least a minute. On leaving the test, even through a failed ASSERT, the jthread is
    // stopped and joined before lan and board are destroyed.
    const std::jthread flood{[&](const std::stop_token& stop) {
        for (int count = 0; count < 60'000 && !stop.stop_requested(); ++count) {
            lan.send_policy();
            std::this_thread::sleep_for(std::chrono::milliseconds{1});
        }
    }};
    ASSERT_TRUE(board.wait_for_log("MSAP Cache Hit on eth0"));
    kill(board.pid(), SIGTERM);
    // Status 0 with signal 0: the program must handle SIGTERM and exit by itself, not be killed by
    // it.
    EXPECT_EQ(board.wait_for_exit(), W_EXITCODE(0, 0));
    EXPECT_FALSE(std::filesystem::exists(socket));
}

}  // namespace
}  // namespace gw::test
