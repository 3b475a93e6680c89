/*
 * Exercises the maintenance console of a simulated board as its users would, over the serial line
 * and over TCP, and checks what it prints as well as what it leaves in the configuration, the
 * logs, the LAN capture and the DSP's command log. Each test builds a Board of its own and mostly
 * works through logged_in, which waits for the board, and run, which types a command and returns
 * the text up to and including the next prompt. So run needs a console that stands at the prompt.
 * The console has one user at a time: take_over moves it to a TCP client, and the serial line must
 * log in again afterwards.
 */
#include <arpa/inet.h>
#include <sys/socket.h>

#include <algorithm>
#include <sstream>

#include "sim/models/korb/voice.h"
#include "tests/support/bytes.h"
#include "tests/system/console_user.h"

namespace gw::test {
namespace {

// Passes if the text occurs anywhere in the answer. run drops carriage returns, so expected texts
// have bare newlines, and since the answer ends with the prompt, a text may reach into it.
#define EXPECT_PRINTS(terminal, command, text) EXPECT_PRED2(contains, run(terminal, command), text)

TEST(Console, AnEngineerWorksOnTheSerialLine) {
    Board board{{.speed = 2}};
    ASSERT_TRUE(board.wait_until_up());
    Terminal& console = board.console();
    ASSERT_TRUE(console.expect("Orvex System, ISDM4 Maintenance Utility"));

    // The space wakes the password prompt. The first two entries are wrong, the second by just one
    // extra letter, and each letter shows as a star. The third differs from what log_in types only
    // in its capital, so letter case doesn't count.
    console.type(" secret\rvorlux\rVorlu\r");
    for (const char* text : {"PASSWORD: ******", "Bad input!", "PASSWORD: ******", "Bad input!", "main> "}) {
        ASSERT_TRUE(console.expect(text));
    }
    EXPECT_PRINTS(console, "ver;bdissue", " ArmBoot Ver.  : 1.0sim\n Current Ver.  : 6.0Da, 11 NOV 2013\n");
    EXPECT_PRINTS(console, "!1", "\n\n Board Issue   : ");
    EXPECT_PRINTS(console, "ver msp", "MSP version : MSP model");
    EXPECT_PRINTS(console, "dp l3", "Display layer3 states");
    EXPECT_PRINTS(console, "line status", " MF(Multi Frame Error)        : O");
    // The last row of 16 bytes begins at 10000000 + 3000 - 10 = 10002FF0, so finding it means that
    // the dump came through to its end.
    EXPECT_PRINTS(console, "mr.1 10000000 0x3000", " 10002FF0 00 00");
    EXPECT_FALSE(contains(console.transcript(), "~")) << "a long dump waits for the line";

    const std::string threads = run(console, "ts");
    // Cuts the console thread's own number out of the listing: the digits between the last '='
    // before ", entry=Maint_Task" and that comma.
    const size_t shell_thread = threads.find(", entry=Maint_Task");
    const size_t pid = threads.rfind('=', shell_thread) + 1;
    EXPECT_PRINTS(console, "ts " + threads.substr(pid, shell_thread - pid), "\nSP-dump Start:\n");
    EXPECT_PRINTS(console, "ts 99999", "error=-210");
    // Only a shell turns $((6 * 7)) into 42, so the log line cannot be a mere echo of the command.
    run(console, "sys echo from $((6 * 7))");
    EXPECT_TRUE(board.wait_for_log("from 42"));

    // Collects the first word of each help line that describes a command. Comparing the whole
    // string also pins the order, and fails when a command is added or dropped.
    std::istringstream help{run(console, "help")};
    std::string names;
    for (std::string line; std::getline(help, line);) {
        if (contains(line, "- ") || contains(line, " : ")) names += line.substr(0, line.find(' ') + 1);
    }
    EXPECT_EQ(names,
              "ver bdissue nr tr httpport maintport log ts ping clearpw reset history sys help srtp exit arping ");

    // libvterm plays the terminal.
    const size_t before = console.transcript().size();
    console.type("tr off\rh\t\25ping 10.0.0.1 -c5\2\2\2\2\b\b7.7\1ar\5\3a long line\20\1\17TS\6\4\3wxyz\2\2\13\3x\r");
    ASSERT_TRUE(console.expect("Maintenance Utility"));
    // The prompt before the first key was printed before the cut, so it is put back. Otherwise the
    // first line on the screen would lack it.
    write_file(board.path("screen"), std::string{kPrompt} + console.transcript().substr(before));
    const std::string screen = shell("unterm -l 40 " + board.path("screen").string() + " | sed 's/ *$//; /^$/d'");
    EXPECT_PRED2(contains, screen,
                 "main> h\nhttpport history help\nmain> arping 10.0.07.7 -c5\nmain> TS ff\nmain> wx\nmain> x\n");

    // Reading the process's exe link gives the program itself, so the passwords may not stand in
    // its binary as plain text either, nor in the saved configurations.
    const std::string everywhere = console.transcript() + board.log() + read_file(board.file("/etc/gateway.conf")) +
                                   read_file(board.file("/home/config1")) + read_file(board.file("/home/config2")) +
                                   read_file("/proc/" + std::to_string(board.pid()) + "/exe");
    for (const char* word : {"vorlu", "kvotsa", "pgund"}) EXPECT_FALSE(contains(everywhere, word)) << word;
}

TEST(Console, ATcpClientTakesTheConsoleAndLosesIt) {
    Board board{{.speed = 2}};
    Terminal& console = logged_in(board);

    Terminal stranger = Terminal::connect(kMaintenancePort);
    ASSERT_TRUE(stranger.expect("- Welcome to ISDM4, remote maintenance"));
    // While one visitor is at the password, the next is closed without a single byte.
    Terminal second = Terminal::connect(kMaintenancePort);
    EXPECT_TRUE(second.wait_closed());
    EXPECT_EQ(second.transcript(), "");
    // Near misses: the right word with a letter too many, the words of the other prompts, an empty
    // line, and the right word short of its last letter.
    stranger.type("pkvotsax\nvorlu\n\npgund\npkvots\n");
    EXPECT_TRUE(stranger.expect("Sorry! You are not permitted. Bye..."));
    EXPECT_TRUE(stranger.wait_closed());

    // The client inherits neither the login nor its open question.
    console.type("factory\r");
    ASSERT_TRUE(console.expect("Proceed? (Y/N) : "));
    Terminal client = take_over();
    ASSERT_TRUE(console.expect("SVC_PASS : "));
    EXPECT_PRINTS(client, "maintport 6003", "TCP maintenance port : 6003");
    EXPECT_TRUE(Terminal::connect(6003).wait_closed());
    // The port now belongs to the maintenance console, so the web server must not get it; a change
    // that succeeds would print "port :".
    EXPECT_FALSE(contains(run(client, "httpport 6003"), "port :"));
    // take_over connects to kMaintenancePort, so the port has to be put back before the next
    // client.
    EXPECT_PRINTS(client, "maintport 5003", "TCP maintenance port : 5003");
    EXPECT_FALSE(contains(console.transcript(), "6003"));

    // The serial line keeps the last word: its own password throws the client out. The first try
    // is one letter too long and must not do. Afterwards the line is back at the banner, logged
    // out.
    console.type("pgundx\rpgund\r");
    EXPECT_TRUE(client.expect("Supervisor console want to connect! Bye..."));
    EXPECT_TRUE(client.wait_closed());
    ASSERT_TRUE(console.expect("Maintenance Utility"));
    log_in(console);

    // A client that vanishes at the summary of the IP dialog.
    {
        // The client's connection ends with this block, while the dialog still waits for an
        // answer.
        Terminal vanishing = take_over();
        vanishing.type("nr set\n1y\n\n\n");
        ASSERT_TRUE(vanishing.expect("SAVE&RESET(S)"));
    }
    ASSERT_TRUE(console.expect("Maintenance Utility"));
    // Had the dialog survived, S would save and restart the board. Instead the space wakes the
    // password prompt and S counts as a password of one letter, hence the single star and the
    // unchanged boot count.
    console.type(" S\r");
    ASSERT_TRUE(console.expect("ENTER PASSWORD: *"));
    ASSERT_TRUE(console.expect("Bad input!"));
    EXPECT_EQ(board.boots(), 1);
    take_over();
}

TEST(Console, ASilentVisitorIsDropped) {
    Board board{{.speed = 15}};
    Terminal& console = logged_in(board);
    console.type("nr set\r1y\r\r\r");
    // The visitor never types anything. Its arrival alone ends the serial session, and after it is
    // dropped the serial line starts again at the banner.
    Terminal client = Terminal::connect(kMaintenancePort);
    ASSERT_TRUE(console.expect("SAVE&RESET(S)"));
    ASSERT_TRUE(console.expect("Maintenance Utility"));
    EXPECT_TRUE(client.wait_closed());

    // The dialog is gone with the session, so S is a wrong password here and the choice made in
    // the dialog never reaches the configuration.
    console.type(" S\rvorlu\r");
    ASSERT_TRUE(console.expect("Bad input!"));
    ASSERT_TRUE(console.expect(kPrompt));
    EXPECT_NE(board.config()["IF0DHCP"], "DHCP");
}

TEST(Console, NetworkSettingsSurviveTheRestart) {
    // The VLAN tag is there to be deleted in the dialog, and the unknown key COLOUR to show what a
    // factory reset removes.
    Board board{{.speed = 5, .config = {{"IF0VLANTAG", "9"}, {"COLOUR", "teal"}}}};
    Terminal& console = logged_in(board);

    // After the two choices come the address, gateway, mask and second gateway, in another order
    // than nr prints them. "del" removes the VLAN tag, 5 is the priority tag, and S saves and
    // restarts.
    console.type("nr set\r2n10.10.10.77\r10.10.10.3\r255.255.0.0\r10.10.10.4\rdel\r5\rS");
    logged_in(board, 2);
    auto config = board.config();
    // Three values in one comparison: LOCAL, NO and FIXED.
    EXPECT_EQ(config["IPMODE"] + config["SETDIRECTSENDING"] + config["IF0DHCP"], "LOCALNOFIXED");
    EXPECT_FALSE(config.contains("IF0VLANTAG"));
    EXPECT_PRINTS(console, "nr",
                  "ip address           : 10.10.10.77\nsubnet mask          : 255.255.0.0\n"
                  "gateway address      : 10.10.10.3\nkorp gateway address : 10.10.10.4\n"
                  "vlan tag             : N/A\npriority tag         : 5\n");
    EXPECT_EQ(board.control("bootenv get serverip"), "10.10.10.1");
    // An answer at the new address shows that the board uses it and has not merely stored it.
    EXPECT_TRUE(Terminal::connect(kMaintenancePort, "10.10.10.77").expect("TCP_PASS"));
    EXPECT_PRINTS(console, "reset log", "IPCFG_SaveReset ipconfig changed");

    console.type("factory\ry");
    ASSERT_TRUE(console.expect("IP       : 10.10.10.253"));
    logged_in(board, 3);
    config = board.config();
    // Even a key that the board does not know is gone, so the reset drops the old configuration
    // instead of overwriting known settings.
    EXPECT_FALSE(config.contains("COLOUR") || config.contains("IF0PRIORITYTAG"));
    EXPECT_PRED2(contains, config["RESET_01"], "set_default_and_display");
    EXPECT_EQ(board.control("bootenv get ipaddr") + " " + board.control("bootenv get gatewayip"),
              "10.10.10.253 10.10.10.254");

    console.type("mexit\r");
    EXPECT_EQ(board.wait_for_exit(), 0);
}

TEST(Console, PingAndArpingAskTheLan) {
    Board board;
    // A name server on the LAN that knows one name, with a lifetime of 77 seconds. It answers for
    // the rest of .test itself, so an unknown name gets a quick refusal.
    const sim::Process dns{{.command = {"dnsmasq", "--no-daemon", "--conf-file=/dev/null", "--no-resolv", "--no-hosts",
                                        "--local=/test/", "--host-record=gw-core.test,10.10.10.2,77"}}};
    Terminal& console = logged_in(board);

    EXPECT_PRINTS(console, "ping -c2 -i0.01 -w20 10.10.10.2", " reply from 10.10.10.2: seq=2 time=");
    EXPECT_PRINTS(console, "ping 10.10.10.99 -c1 -w0.1", " ping, failure(-4)");
    // Asked repeatedly, since the name server may not be listening yet. This also makes sure that
    // it is up for the next command.
    EXPECT_TRUE(wait_until([&] { return contains(run(console, "ping -d10.10.10.2 nobody.test"), "not found!"); }));
    EXPECT_PRINTS(console, "ping gw-core.test -d10.10.10.2 -i0 -w20",
                  " gw-core.test -> 10.10.10.2, ttl=77 seconds\n reply from gw-core.test: seq=1 ");
    // A thousand pings would outlast the test, so the prompt can only come back because Ctrl-C
    // stops them.
    console.type("ping -c1000 10.10.10.2\r");
    ASSERT_TRUE(console.expect("reply from"));
    console.type("\3");
    ASSERT_TRUE(console.expect(kPrompt));

    const std::string mac = shell("ip -brief link show lan0 | awk '{print $3}'");
    EXPECT_PRINTS(console, "arping -w20 10.10.10.2", " responded mac -> " + mac + "\nmain");
    EXPECT_PRINTS(console, "arping -s src=10.10.10.7 10.10.10.9", " an arp request was sent!");
    EXPECT_PRINTS(console, "arping -w0.1 10.10.10.253", " no reply!");
    // The LAN side takes the board's own address. Its kernel would drop a request that comes from
    // an address of its own, unless accept_local is set.
    shell("ip address add 10.10.10.253/32 dev lan0; echo 1 >/proc/sys/net/ipv4/conf/lan0/accept_local");
    EXPECT_PRINTS(console, "arping -w20 10.10.10.253", " !!!duplicated ip address!!!");
    EXPECT_EQ(board.decode("lan.pcap", "arp.src.proto_ipv4 == 10.10.10.7 && arp.dst.proto_ipv4 == 10.10.10.9").size(),
              1U);
}

// The packet is sent again and again, until rd has caught one.
std::string capture(Terminal& console, uint16_t port, const Buffer& payload) {
    const platform::Descriptor socket{::socket(AF_INET, SOCK_DGRAM, 0)};
    const sockaddr_in board{AF_INET, htons(port), {inet_addr("10.10.10.253")}, {}};
    // The transcript still holds the report of an earlier capture, so only what comes after this
    // point may end the wait.
    const size_t before = console.transcript().size();
    console.type("rd port=" + std::to_string(port) + " decode wait=9999\r");
    // Nothing tells when rd has begun to listen, so each look sends another copy. The copies are
    // equal, so it doesn't matter which one is caught or which one tshark shows first.
    EXPECT_TRUE(wait_until([&] {
        sendto(socket.get(), payload.data(), payload.size(), 0, reinterpret_cast<const sockaddr*>(&board),
               sizeof board);
        return contains(console.transcript().substr(before), "capture time");
    }));
    return console.read_until(kPrompt);
}

// The values behind the labels, each looked for after the one before, as tshark writes them.
std::string values(const std::string& report, std::initializer_list<std::string_view> labels) {
    std::string text;
    size_t at = 0;
    for (const std::string_view label : labels) {
        at = report.find(label, at);
        // The missing label becomes the result, so the failed comparison names it.
        if (at == std::string::npos) return "no " + std::string{label};
        at += label.size();
        text += text.empty() ? "" : "\t";
        // rd prints the sources in bare hex where tshark writes 0x: "ssrc: 11223344" becomes
        // 0x11223344. A value ends at an l, a comma or the end of the line.
        text += (label.ends_with("src: ") ? "0x" : "") + report.substr(at, report.find_first_of("l,\r\n", at) - at);
    }
    return text;
}

TEST(Console, RdDecodesWhatTsharkDecodes) {
    Board board;
    Terminal& console = logged_in(board);

    // 16 bytes of header and 20 of payload, which with the UDP header makes a t_len of 44.
    const std::string rtp = capture(console, 8002, hex("81 88 1234 F0000001 11223344 55667788") + Buffer(20, 0xD5));
    const std::string rtcp = capture(console, 8003,
                                     hex("81C8000C 11223344 00000001 00000002 00000003 00000004 00000005"
                                         "AABBCCDD 06000107 00080009 0000000A 0000000B 0000000C"
                                         "81CA0003 11223344 0105 6777406162 00  81CB0001 11223344"));
    // The ports tell tshark nothing, so the protocols are named. Where a field occurs more than
    // once, the last one counts. The filters below leave out ICMP errors, since these quote the
    // packet they answer.
    const std::string options = "-d udp.port==8002,rtp -d udp.port==8003,rtcp -E occurrence=l";
    EXPECT_EQ(values(rtp, {"src-ip: ", "src-port: ", "t_len: ", "version: ", "cc=", "payload: ", "sequence: ",
                           "timestamp: ", "ssrc: ", "csrc: "}),
              board
                  .decode("lan.pcap", "rtp && !icmp",
                          {"ip.src", "udp.srcport", "udp.length", "rtp.version", "rtp.cc", "rtp.p_type", "rtp.seq",
                           "rtp.timestamp", "rtp.ssrc", "rtp.csrc.item"},
                          options)
                  .at(0));
    EXPECT_EQ(values(rtcp, {"ssrc: ", "timestamp: ", "packets: ", "octets: ", "fraction lost: ", "number: ",
                            "seq. cycles: ", "highest cycles: ", "jitter: ", "SR time: ", "SR delay: ", " name: "}),
              board
                  .decode("lan.pcap", "rtcp && !icmp",
                          {"rtcp.senderssrc", "rtcp.timestamp.rtp", "rtcp.sender.packetcount", "rtcp.sender.octetcount",
                           "rtcp.ssrc.fraction", "rtcp.ssrc.cum_nr", "rtcp.ssrc.high_cycles", "rtcp.ssrc.high_seq",
                           "rtcp.ssrc.jitter", "rtcp.ssrc.lsr", "rtcp.ssrc.dlsr", "rtcp.sdes.text"},
                          options)
                  .at(0));
    EXPECT_PRED2(contains, rtcp, "goodbye packet");

    // Someone else's capture is reported, and stays armed.
    board.control("proc relay_dump port=9 dest dir=rx no");
    // The second refusal shows that the first has not released the other capture.
    for (int time = 0; time < 2; ++time) EXPECT_PRINTS(console, "rd port=8002", "write, status=-16");

    EXPECT_PRINTS(console, "rs", "DROP_SSRC     MC_GEN\n    ");
    EXPECT_PRINTS(console, "rp 8002", "\n 8002:");
    EXPECT_PRINTS(console, "rp 7000", "7000, not registered relay port!");
}

TEST(Console, SrtpListsAndReleasesTheContextsOfACall) {
    namespace voice = sim::korb_voice;
    Board board{{.speed = 2}};
    sim::Korb korb;
    ASSERT_TRUE(korb.await_registration());
    ASSERT_TRUE(voice::connect_call(korb, 0, {.rtp_port = 4000, .more_ies = voice::srtp_ies(Buffer{})}));
    ASSERT_TRUE(korb.sync());
    Terminal& console = logged_in(board);

    const std::string transmit = run(console, "srtp tx 10.10.10.2:4000");
    EXPECT_PRED2(contains, transmit, " [TX INFO(index=0)]\n");
    // The listing must not give away the keys.
    EXPECT_FALSE(contains(transmit, "RX INFO") || contains(transmit, "master key"));
    EXPECT_PRINTS(console, "srtp rx", " [RX INFO(index=0)]\n");
    EXPECT_EQ(run(console, "srtp rx rtcp"), "\n [RX INFO(end)]\n\nmain> ");
    // The call has not been ended, so it is this command that empties both lists.
    run(console, "srtp release all");
    EXPECT_EQ(run(console, "srtp all"), "\n [RX INFO(end)]\n [TX INFO(end)]\n\nmain> ");
    EXPECT_PRINTS(console, "rc", " [TX INFO(end)]\n");
}

TEST(Console, TheCabinetsStatusReachesTheKorbOnce) {
    Board board{{.speed = 2}};
    sim::Korb korb;
    ASSERT_TRUE(korb.await_registration());
    Terminal& line = logged_in(board);
    const auto report = [&](const std::string& text) { line.type("\r\r" + text + "\r\r\x18"); };
    const auto forwarded = [&] {
        // The text of the next event, or an empty string if none comes, which then fails the
        // comparison.
        const auto event = korb.await_event(1);
        return event ? std::string(event->body.begin(), event->body.end()) : "";
    };

    line.type("enamc 012\r");
    ASSERT_TRUE(line.expect("\x1Asetcn 012\r\x15"));
    // Another cabinet's report is acknowledged, but the board then selects cabinet 012 again. MC12
    // does match 012, so the leading zero doesn't count.
    report("PSU A MC7 OK");
    ASSERT_TRUE(line.expect("\x06\x1Asetcn 012\r\x15"));
    report("PSU A MC12 OK");
    ASSERT_TRUE(line.expect("\x06\x15"));
    // The repeats and the line without a number must not be forwarded. If one were, the second
    // event below would not be the FAN report.
    for (const char* text : {"PSU A MC12 OK", "PSU A MC12 OK", "no number here", "PSU A MC12 FAN"}) report(text);
    EXPECT_PRED2(contains, forwarded(), "PSU A MC12 OK");
    EXPECT_PRED2(contains, forwarded(), "PSU A MC12 FAN");

    // The serial line is deaf, so the stop must come from elsewhere.
    {
        Terminal client = take_over();
        client.type("dismc 012\n");
        ASSERT_TRUE(client.expect("psu_mon> stop monitoring..."));
    }
    ASSERT_TRUE(line.expect("Maintenance Utility"));
    log_in(line);
}

TEST(Console, GatewayWordsReachTheDspOrNothingDoes) {
    Board board{{.speed = 2}};
    Terminal& console = logged_in(board);
    run(console, "flowc 7");

    // Function codes and parameters, without the channel.
    const auto commands_of = [&](const std::string& line) {
        board.control("dsp clear-log");
        const bool refused = contains(run(console, line), "Bad input!");
        std::istringstream log{board.control("dsp log")};
        std::string commands = refused ? "refused" : "";
        // The first six characters are the channel and its colon: "FFFF: 0417 0001" becomes "0417
        // 0001;".
        for (std::string entry; std::getline(log, entry);) commands += entry.substr(6) + ";";
        return commands;
    };
    const std::pair<const char*, const char*> rows[] = {
        {"flowc 7", "9404 0001;9400 0401 0402;"},
        {"echog 7 40", "8008 003C;"},
        {"echoc 7 1 2", "8006 901F;"},
        {"echoc 7 0", "8006 0000;"},
        {"sgain r 7 30", "8005 FFD8 0000;"},
        {"tonec 7 1", "805B 0057;"},
        {"dtmfv 7 0", "8002 0030;"},
        {"bchlp 7", "8012 0001;"},
        {"ddpar 07 5 0100", "8021 0030 0064 000A 0000 0012 0028 000A;"},
        {"dtune 07 8 00ff", ""},
        {"alert 12", "0409 000C;"},
        {"phy set 4 61", "9330 0000 0001 0004 0061 0000;"},
    };
    // The number base depends on the command: alert takes 12 as decimal and sends 000C, while phy
    // set takes 61 as hex and sends 0061. The dtune row is accepted but sends nothing.
    for (const auto& [line, commands] : rows) EXPECT_EQ(commands_of(line), commands) << line;
    // Missing arguments, values just out of range such as channel 8 of 0 to 7, and malformed
    // addresses. None may reach the DSP, not even in part.
    for (const char* line :
         {"flowc", "flowc 8", "echog 7 47", "sgain x 7 30", "sgain t 7 3", "dtmfp 7", "dtmfi 7 x",
          "redir 3 07 027f3c112233", "redir 0 07 027f3c11223g", "udtrace 3 027f3c112233", "setdf 3", "rdemac 0200",
          "rdemac 0002", "lipwr", "mipwr 10.1.1", "phy set 20 0", "linkset 100 fast"}) {
        EXPECT_EQ(commands_of(line), "refused") << line;
    }

    // The address travels as 16-bit words with their bytes swapped: 02 7F becomes 7F02.
    EXPECT_PRED2(contains, commands_of("redir 1 07 027F3C112233"), "7F02 113C 3322 0002 0000 0500");
    EXPECT_PRED2(contains, commands_of("dtune 00 5 0abc"), "8034 0012 0ABC 0028 0140 00FF 0006;");
    // The duration is kept for later digits and is sent tenfold: 25 becomes 250, which is 00FA.
    run(console, "dtmfd 25");
    EXPECT_PRED2(contains, commands_of("dtmfi 7 0"), "00FA 0064 0000 0000;");
    run(console, "clrch");
    EXPECT_EQ(board.control("dsp channels"), "");

    EXPECT_PRINTS(console, "linkset 10 half", " Speed Select : 10Mbps\n Duplex Mode  : HALF\n");
    EXPECT_PRINTS(console, "phy get 1f", " [0x1f] : 0x0004\n");
    EXPECT_PRINTS(console, "eth", " : Emitted Frames\n");
    board.control("gpio issue 5");
    EXPECT_PRINTS(console, "rgpio", ",00,00,00,00\nBaord Issue = 5\n");
    EXPECT_PRINTS(console, "mode 0", "Please restart the ISDM module");
    run(console, "mipwr 10.10.10.9");
    // Both commands have written to the configuration without waiting for a restart, and mipwr has
    // left the board's own address alone.
    auto config = board.config();
    EXPECT_EQ(config["ISDMODE"] + " " + config["KORPIPADDRESS"] + " " + config["IF0IPADDRESS"],
              "NT-MODE 10.10.10.9 10.10.10.253");
}

}  // namespace
}  // namespace gw::test
