// The TFTP and FTP clients against servers on the loop-back interface. The client has a thread, and the test is the
// server.
#include <sys/mount.h>

#include <future>
#include <thread>

#include "app/core/addressing.h"
#include "app/core/board.h"
#include "app/web/ftpcli/dialogue.h"
#include "app/web/tftp/client.h"
#include "app/web/tftp/upgrade.h"
#include "sim/host/process.h"
#include "tests/app/web/fixture.h"
#include "tests/support/upgrade_servers.h"

namespace gw::test {
namespace {

using namespace std::string_literals;
using namespace std::chrono_literals;
using enum web::InstallResult;

constexpr char kServer[] = "127.0.0.1";
constexpr char kStranger[] = "127.0.0.2";
constexpr char kFile[] = "/home/QVK1Tdown.rom";

class UpgradeClient : public WebFixture {
protected:
    UpgradeClient() {
        core::g_dwLocalIpAddr = inet_addr("127.1.2.3");
        core::g_oMacAddress.store({0x02, 0, 0, 0, 0xAB, 0x05});
    }

    static std::future<web::InstallResult> start_ftp(bool passive) {
        return std::async(std::launch::async, web::upgrade_from_ftp_server, INADDR_LOOPBACK, passive);
    }
    static void greet(ScriptedSocket& control) {
        EXPECT_EQ(control.exchange("220 ready\r\n"), "USER user 02000000ab05");
        EXPECT_EQ(control.exchange("331 go on\r\n"), "PASS quenlift");
        EXPECT_EQ(control.exchange("230 in\r\n"), "TYPE I");
    }
    static void await_port(const char* protocol, const char* port) {
        const std::string command = "for i in $(seq 600); do ss -ln"s + protocol + " | grep -q ':" + port +
                                    " ' && exit; sleep 0.1; done; exit 1";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }

    const std::string payload = noise(150'000);
    const std::string image = signed_image(key, {image_entry(6, payload, "x")});
    std::array<uint8_t, 2048> block{};
};

TEST_F(UpgradeClient, TftpTakesOnlyTheNextGoodBlockOfItsServer) {
    EXPECT_EQ(web::EccCrc32(0, text_bytes("123456789"s)), 0x89A1897FU);
    ScriptedSocket requests{SOCK_DGRAM, kServer, 69}, server{SOCK_DGRAM, kServer, 0};
    ScriptedSocket other_port{SOCK_DGRAM, kServer, 0}, stranger{SOCK_DGRAM, kStranger, 0};
    auto transfer = web::TftpOpen(INADDR_LOOPBACK, "K1T");
    EXPECT_EQ(requests.receive(), "\0\1K1T\0octet\0"s);
    for (ScriptedSocket* socket : {&server, &other_port, &stranger}) socket->connect(requests.sender);
    const auto read = [&] {
        return std::string(block.begin(), block.begin() + web::TftpReadWithCRC(*transfer, block));
    };

    stranger.send(tftp_block(1, "evil"));
    stranger.send("\0\5\0\1gone\0"s);
    server.send(tftp_block(2, "early"));
    server.send(tftp_block(1, noise(512)).replace(9, 1, "?"));
    server.send(tftp_block(1, noise(513)));
    server.send(tftp_block(1, noise(512)));
    EXPECT_TRUE(read() == noise(512));
    EXPECT_EQ(server.receive(), tftp_ack(1));

    other_port.send(tftp_block(2, "evil"));
    server.send(tftp_block(1, noise(512)));
    auto last = std::async(std::launch::async, read);
    EXPECT_EQ(server.receive(), tftp_ack(1));
    server.send(tftp_block(2, ""));
    EXPECT_EQ(last.get(), "");
    EXPECT_EQ(web::TftpStatus(*transfer), 4U << 16);
    EXPECT_PRED2(contains, console.take(), "Tftp - re-acking block 1");
}

TEST_F(UpgradeClient, TftpFailures) {
    sim::clock::set_speed(100);
    ScriptedSocket server{SOCK_DGRAM, kServer, 69};
    EXPECT_FALSE(web::TftpOpen(0, "a") || web::TftpOpen(INADDR_BROADCAST, "a") || web::TftpOpen(INADDR_LOOPBACK, "") ||
                 web::TftpOpen(INADDR_LOOPBACK, std::string(64, 'a')));

    auto silent = web::TftpOpen(INADDR_LOOPBACK, "a");
    EXPECT_EQ(web::TftpRead(*silent, block), 0U);
    EXPECT_EQ(web::TftpStatus(*silent), 5U << 16 | 103);
    for (int requests = 0; requests < 4; ++requests) EXPECT_EQ(server.receive(), "\0\1a\0octet\0"s);
    EXPECT_EQ(server.receive(), "\0\5\0\0\0\0"s);

    auto refused = web::TftpOpen(INADDR_LOOPBACK, "a");
    server.receive();
    server.connect(server.sender);
    server.send("\0\5\0\1\0"s);
    EXPECT_EQ(web::TftpRead(*refused, block), 0U);
    EXPECT_EQ(web::TftpStatus(*refused), 5U << 16 | 1);
}

TEST_F(UpgradeClient, PlainTftpFromAStockServer) {
    std::filesystem::create_directories("/srv/K1T");
    put("/srv/K1T/new", image);
    put("/srv/other", image);
    const sim::Process server{
        {{"dnsmasq", "--no-daemon", "--conf-file=", "--port=0", "--enable-tftp", "--tftp-root=/srv"}}};
    await_port("u", "69");

    EXPECT_EQ(web::_TftpDownloadImageToFlash(INADDR_LOOPBACK, "other"), kWrongName);
    EXPECT_EQ(web::_TftpDownloadImageToFlash(INADDR_LOOPBACK, "K1Tnone"), kFailed);
    EXPECT_EQ(web::_TftpDownloadImageToFlash(INADDR_LOOPBACK, "K1T/new"), kInstalled);
    EXPECT_TRUE(content("/etc/x") == payload);
    EXPECT_FALSE(core::g_bDownloading);
}

TEST_F(UpgradeClient, ActiveFtpTakesTheServersDataToItsEnd) {
    struct Case {
        std::string replies;
        std::string file;
        web::InstallResult result;
        bool quiet_before_end = false;  // the whole image is on disk before the stream ends
    };
    const std::string size = std::to_string(image.size());
    ScriptedSocket listener = ScriptedSocket::listener(kServer, 21);
    for (const Case& row : std::vector<Case>{
             {"150 " + size + " bytes\r\n", image, kInstalled, true},
             {"150 " + size + "\r\n226 done\r\n", image, kInstalled},
             {"150 Opening\r\n226 done\r\n", image, kInstalled},
             {"150 " + size + "\r\n", image.substr(0, 70'000), kFailed},
             {"150 100\r\n226 done\r\n", image.substr(0, 5000), kFailed},
         }) {
        auto result = start_ftp(false);
        ScriptedSocket control = listener.accept();
        greet(control);
        EXPECT_EQ(control.exchange("200 binary\r\n"), "PORT 127,1,2,3,26,133");
        EXPECT_EQ(control.exchange("200 noted\r\n"), "RETR K1T");

        ScriptedSocket stranger{SOCK_STREAM, kStranger, 0}, data{SOCK_STREAM, kServer, 0};
        ASSERT_TRUE(stranger.connect(ScriptedSocket::endpoint("127.1.2.3", 6789)));
        stranger.send("evil");
        control.send(row.replies);
        ASSERT_TRUE(data.connect(ScriptedSocket::endpoint("127.1.2.3", 6789)));
        data.send(row.file);
        if (row.quiet_before_end) {
            std::error_code error;
            for (int polls = 0; polls < 1000 && std::filesystem::file_size(kFile, error) != image.size(); ++polls) {
                std::this_thread::sleep_for(10ms);
            }
            EXPECT_TRUE(content(kFile) == image);
        }
        data.close();

        EXPECT_EQ(control.exchange(""), row.result == kInstalled ? "QUIT TRUE" : "QUIT FALSE") << row.replies;
        control.close();
        EXPECT_EQ(result.get(), row.result);
        EXPECT_EQ(std::filesystem::remove("/etc/x"), row.result == kInstalled);
        EXPECT_FALSE(exists(kFile) || contains(console.take(), "quenlift"));
    }
}

// However the transfer ends, a disk too full for the image's last bytes is told as such, and not as a bad image.
TEST_F(UpgradeClient, FtpTellsAFullDiskFromABadImage) {
    const std::string small = signed_image(key, {image_entry(6, noise(30'000), "x")});
    ASSERT_EQ(mount("full", "/home", "tmpfs", 0, "size=16k"), 0);
    ScriptedSocket listener = ScriptedSocket::listener(kServer, 21);
    for (const auto& [replies, told] : {std::pair{"150 " + std::to_string(small.size()) + "\r\n226 done\r\n", "3"},
                                        std::pair{"150 Opening\r\n"s, "2"}}) {
        auto result = start_ftp(false);
        ScriptedSocket control = listener.accept();
        greet(control);
        EXPECT_EQ(control.exchange("200 binary\r\n"), "PORT 127,1,2,3,26,133");
        EXPECT_EQ(control.exchange("200 noted\r\n"), "RETR K1T");
        control.send(replies);
        ScriptedSocket data{SOCK_STREAM, kServer, 0};
        ASSERT_TRUE(data.connect(ScriptedSocket::endpoint("127.1.2.3", 6789)));
        data.send(small);
        data.close();

        EXPECT_EQ(control.exchange(""), "QUIT FALSE");
        control.close();
        EXPECT_EQ(result.get(), kFailed);
        const std::string printed = console.take();
        EXPECT_PRED2(contains, printed, "FTP Invalid ROM Image Write Operation"s + told + " \r\n");
        EXPECT_FALSE(contains(printed, "FTP Rom Image is not Valid"));
    }
    umount("/home");
}

// A server whose queue of connections is full drops the board's SYN.
TEST_F(UpgradeClient, FtpTellsEachPollOfAConnectionThatDoesNotCome) {
    sim::clock::set_speed(100);
    ScriptedSocket listener = ScriptedSocket::listener(kServer, 21);
    std::vector<ScriptedSocket> waiting;
    for (int queued = 0; queued < 3; ++queued) {
        ASSERT_TRUE(waiting.emplace_back(SOCK_STREAM, kServer, 0).connect(ScriptedSocket::endpoint(kServer, 21)));
    }
    EXPECT_EQ(start_ftp(false).get(), kFailed);
    const std::string printed = console.take();
    EXPECT_PRED2(contains, printed, "\r\n FTP connect error [Is_Connected]\r\n FTP connect error [Is_Connected]\r\n");
    EXPECT_PRED2(contains, printed, "connected fail [err = 110]");
}

TEST_F(UpgradeClient, FtpGivesUpOnWhatItDoesNotExpect) {
    sim::clock::set_speed(10);
    EXPECT_EQ(start_ftp(true).get(), kFailed);

    ScriptedSocket listener = ScriptedSocket::listener(kServer, 21);
    for (const std::string& replies :
         {"220-two\r\n220 lines\r\n"s, std::string(600, '2'), "220\r\n530 no\r\n"s,
          "220\n331\n230\n200\n227 (127,0,0,1,4)\n"s, "220\n331\n230\n200\n227 (1,2,3,4,5,256)\n"s}) {
        auto result = start_ftp(true);
        ScriptedSocket control = listener.accept();
        std::string command = control.exchange(replies);
        while (!command.empty() && !command.starts_with("QUIT")) command = control.exchange("");
        EXPECT_EQ(command, "QUIT FALSE") << replies;
        control.close();
        EXPECT_EQ(result.get(), kFailed);
    }

    EXPECT_EQ(start_ftp(true).get(), kFailed);
    EXPECT_PRED2(contains, console.take(), "FTP timeout 1");
}

// Without privileges the server has only its anonymous user, so the test passes the dialogue on and changes that name.
TEST_F(UpgradeClient, ActiveFtpFromAStockServer) {
    std::filesystem::create_directories("/srv");
    put("/srv/K1T", image);
    put("/tmp/ftp.conf",
        "listen=YES\nlisten_port=2121\nrun_as_launching_user=YES\nanonymous_enable=YES\nanon_root=/srv\n"
        "ftp_username=nobody\nport_promiscuous=YES\nseccomp_sandbox=NO\nisolate=NO\nisolate_network=NO\n");
    const sim::Process server{{{"vsftpd", "/tmp/ftp.conf"}}};
    await_port("t", "2121");

    ScriptedSocket listener = ScriptedSocket::listener(kServer, 21), upstream{SOCK_STREAM, kServer, 0};
    auto result = start_ftp(false);
    ScriptedSocket control = listener.accept();
    ASSERT_TRUE(upstream.connect(ScriptedSocket::endpoint(kServer, 2121)));

    std::string command;
    for (std::string reply = upstream.exchange(""); !reply.empty();) {
        if (reply.starts_with("150")) {
            control.send(reply + "\r\n");
            reply = upstream.exchange("");
        }
        command = control.exchange(reply + "\r\n");
        reply = upstream.exchange((command.starts_with("USER") ? "USER ftp" : command) + "\r\n");
        if (command.starts_with("QUIT")) break;
    }
    EXPECT_EQ(command, "QUIT TRUE");
    EXPECT_EQ(result.get(), kInstalled);
}

}  // namespace
}  // namespace gw::test
