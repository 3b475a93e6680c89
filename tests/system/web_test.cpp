// The web server and the three ways to upgrade, on the whole board.
#include "sim/models/korb/korb.h"
#include "sim/world/state_directory.h"
#include "tests/support/bytes.h"
#include "tests/support/upgrade_servers.h"
#include "tests/system/harness/board.h"

namespace gw::test {
namespace {

using namespace std::string_literals;
using sim::Korb;

constexpr char kBoard[] = "10.10.10.253";
constexpr char kHost[] = "10.10.10.2";
constexpr uint8_t kUpgrade = 8;

// At a higher speed, a busy machine would let the board's time-outs run out on its clients.
constexpr unsigned kSpeed = 2;

// The board may still be starting, so a refused connection is tried again. The caller's options
// come after the defaults and override them, as with "-m 1 --retry 0". Only the output is
// returned: a request that fails gives an empty string.
std::string curl(const std::string& path, const std::string& options = "") {
    return sim::run_shell("curl -s --noproxy '*' -m 100 --retry 50 --retry-connrefused --retry-delay 1 " + options +
                          " http://" + kBoard + path)
        .output;
}

// The image is signed with the key in this board's own directory. The revision decides whether a
// board of a later issue takes it: the upgrade tests pass 0 to be refused.
std::string image_for(const Board& board, const std::vector<std::string>& entries, uint8_t revision = 1) {
    return signed_image(packer::SigningKey::load(board.path("signing.key")).value(), entries, revision);
}

std::string upload(const Board& board, const std::string& image) {
    write_file(board.path("QVK1T.rom"), image);
    // The -F option sends a multipart form with a file in it, as a browser does.
    return curl("/", "-F image=@'" + board.path("QVK1T.rom").string() + "'");
}

// The document after its scripts and redirects have run.
std::string browse(const Board& board, const std::string& url) {
    // The browser keeps its profile in the board's directory, so it shares none with another test
    // or with the user.
    const std::string home = "'" + board.path("browser").string() + "'";
    return shell("HOME=" + home +
                 " timeout 200 chromium --headless --no-sandbox --no-zygote --disable-gpu --no-proxy-server " +
                 "--virtual-time-budget=20000 --user-data-dir=" + home + " --dump-dom '" + url + "' 2>/dev/null");
}

// An image with an entry of every type that the board takes, made by the packer.
std::string pack_everything(const Board& board) {
    const std::string pack = "'" + (sim::program_directory() / "gwpack").string() + "'";
    write_file(board.path("parts/pages/new.htm"), "a new page");
    write_file(board.path("parts/run.sh"), "#!/bin/sh\necho ran >/script-result\n");
    write_file(board.path("parts/opt/from-tar"), "unpacked");
    // The name in front tells the parts apart. The noise must be the same at each call, as the
    // check after the installation builds the expected contents again.
    for (const char* part : {"loader", "bootapp", "app", "extra.conf", "relay.ko", "kernel", "third"}) {
        write_file(board.path("parts") / part, part + noise(3000));
    }
    // The order matters: app.gz, files.tar and pages.pack have to exist before the image that
    // takes them in. With -k, gzip leaves the plain app beside the packed one.
    shell("cd '" + board.path("parts").string() + "' && gzip -k app && tar -cf files.tar opt && " + pack +
          " pages pages pages.pack && " + pack +
          " image ../signing.key QVK1T.rom bootloader=loader bootapp=bootapp pages=pages.pack,version=60Da "
          "app=app.gz,gzip"
          " config=extra.conf module=relay.ko,block=7:1,char=238:0 kernel=kernel script=run.sh tar=files.tar "
          "thirdparty=third");
    return read_file(board.path("parts/QVK1T.rom"));
}

void expect_everything_installed(Board& board) {
    for (const auto& [part, place] : {std::pair{"bootapp", "/home/http/bootapp.rom"},
                                      {"app", "/home/_main_app1.rom"},
                                      {"extra.conf", "/etc/extra.conf"},
                                      {"relay.ko", "/home/relay.ko"}}) {
        // The contents are binary, so they are compared inside EXPECT_TRUE and only the place is
        // printed on failure.
        EXPECT_TRUE(read_file(board.file(place)) == part + noise(3000)) << place;
    }
    const std::string flash = read_file(board.path("flash"));
    // The loader goes to the very start of the flash and the kernel to offset 0x80000.
    EXPECT_TRUE(flash.starts_with("loader" + noise(3000)) && flash.find("kernel" + noise(3000)) == 0x80000);
    EXPECT_EQ(board.control("bootenv get CSP_sdram_base"), "16");
    EXPECT_EQ(read_file(board.file("/etc/autoload")), "/home/_main_app1.rom");
    // The module's options become device nodes: block=7:1 gives "b 7 1" in relayb, and char=238:0
    // gives "c 238 0" in relayc.
    EXPECT_EQ(read_file(board.file("/dev/relayb")) + read_file(board.file("/dev/relayc")), "b 7 1\nc 238 0\n");
    EXPECT_EQ(read_file(board.file("/script-result")) + read_file(board.file("/opt/from-tar")), "ran\nunpacked");
    EXPECT_PRED2(contains, curl("/new.htm"), "a new page");
    // The upload and the files unpacked on the way must not stay behind once they have been used.
    for (const char* gone : {"/home/QVK1T.rom", "/execute.tar", "/home/http/execute.sh", "/home/http/thirdparty.rom"}) {
        EXPECT_FALSE(std::filesystem::exists(board.file(gone))) << gone;
    }
}

TEST(Web, TheLoginServesOneAddress) {
    Board board{{.speed = kSpeed, .config = {{"$PWVAL", "8585"}}}};
    const LanHost stranger{"10.10.10.3/24"};
    // The pages lie in /home/http, so this file is one level above what the server may show.
    write_file(board.file("/home/x.css"), "outside");
    ASSERT_TRUE(board.wait_until_up());

    EXPECT_PRED2(contains, curl("/", "-d .PASSWORD=123456789 -d .REDIRECT=index.htm"), "URL=index.htm");
    const std::string status = curl("/");
    for (const char* value : {"6.0Da - 11 NOV 2013", "10.10.10.2 (LOCAL)", "Port 4 : F", "Channel 8 : U0<BR>"}) {
        EXPECT_PRED2(contains, status, value);
    }
    stranger.run([] {
        // A stranger gets the login page in place of a page, but the style sheet that it needs is
        // served.
        EXPECT_PRED2(contains, curl("/settings.htm"), "<h1>Log in</h1>");
        EXPECT_PRED2(contains, curl("/style.css"), "font-family");
        // A redirect has its $$NAME$$ variables filled in from the settings, which may happen only
        // for the address that has logged in.
        EXPECT_FALSE(contains(curl("/", "-d '.REDIRECT=$$$PWVAL$$'"), "8585"));
        // Without --path-as-is, curl would resolve the two dots itself and ask for /x.css.
        EXPECT_EQ(curl("/../x.css", "--path-as-is"), "");
    });

    curl("/", "-d LAN1_AUTONEGO=DISABLED -d LAN1_SPEED=100MBPS -d LAN1_MODE=HALF -d REDIRECT=lanset.htm");
    curl("/", "-d LLDP_CTRL_LAN1=0 -d LLDP_MEDCTRL_LAN1=1 -d REDIRECT=lldp_conf.htm");
    // The redirect serves to read the settings back: each $$NAME$$ returns as its stored value.
    EXPECT_PRED2(contains,
                 curl("/", "-d '.REDIRECT=$$LAN1_AUTONEGO$$,$$LAN1_SPEED$$,$$LAN1_MODE$$,$$LLDP_CTRL_LAN1$$'"),
                 "URL=DISABLED,100MBPS,HALF,0");
    // The form asked for 1, but with LLDP itself set to 0 on this LAN the stored value is 0 as
    // well.
    EXPECT_EQ(board.config()["LLDP_MEDCTRL_LAN1"], "0");

    EXPECT_PRED2(contains, curl("/logout.htm"), "<h1>Log in</h1>");
    EXPECT_FALSE(contains(board.console().transcript() + board.log(), "123456789"));
}

TEST(Web, UploadsAlternateBetweenTheSlotsAndABrokenOneFreesTheBoard) {
    // The board is not started yet, so that the KORB is there before it looks for one.
    Board board{{.speed = kSpeed}, false};
    Korb korb;
    board.power_on();
    ASSERT_TRUE(korb.await_registration());

    const std::string image = pack_everything(board);
    ScriptedSocket broken{SOCK_STREAM, kHost, 0};
    ASSERT_TRUE(broken.connect(ScriptedSocket::endpoint(kBoard, 80)));
    // The header promises 99999 bytes and the connection closes after some 9000, so the server is
    // left in the middle of a file.
    broken.send(
        "POST / HTTP/1.1\r\nContent-Length: 99999\r\nContent-Type: multipart/form-data; boundary=b\r\n\r\n--b\r\n"
        "Content-Disposition: form-data; name=\"f\"; filename=\"QVK1T.rom\"\r\n\r\n" +
        image.substr(0, 9000));
    broken.close();
    // Both messages are awaited before the next upload, so that it meets a server that has dealt
    // with the broken one.
    ASSERT_TRUE(board.console().expect("File Open Sucess") && board.console().expect("Http socket"));
    // This request is complete, but the image in it is cut short, so it is the check of the image
    // that has to fail.
    EXPECT_PRED2(contains, upload(board, image.substr(0, 9000)), "URL=upfail.htm");
    EXPECT_TRUE(korb.sync());

    EXPECT_PRED2(contains, upload(board, image), "URL=upsuccess.htm");
    expect_everything_installed(board);

    // The board may restart before it answers, so curl waits for one second and does not ask
    // again, which could reset it twice.
    curl("/", "-m 1 --retry 0 -d RESET=1");
    ASSERT_TRUE(board.wait_until_up(2));
    EXPECT_PRED2(contains, board.config()["RESET_01"], "Web Reset Button");
    // The first upload went to slot 1, which now runs, so this one must go to slot 2 and autoload
    // must follow.
    EXPECT_PRED2(contains, upload(board, image_for(board, {image_entry(5, "second")})), "URL=upsuccess.htm");
    EXPECT_EQ(read_file(board.file("/etc/autoload")), "/home/http/_main_app2.rom");
    EXPECT_EQ(read_file(board.file("/home/http/_main_app2.rom")), "second");
}

// A script of the board's, which has variables and so filler, picks a file in the real upload page and submits it.
TEST(Web, ABrowserUploadsThroughTheBoardsPage) {
    Board board{{}, false};
    std::string bytes;
    // The image goes into the script as decimal numbers. Without the cast, a signed char above 127
    // would be written as a negative one.
    for (const char byte : pack_everything(board)) bytes += std::to_string(static_cast<uint8_t>(byte)) + ",";
    // A script cannot give a file input a path, so it builds the file in memory and hands over the
    // list of a DataTransfer.
    write_file(board.file("/home/http/pick.js"),
               "const picked = new DataTransfer();\n"
               "picked.items.add(new File([new Uint8Array([" +
                   bytes +
                   "])], 'QVK1T$$WEB_ACCESS_PORT$$.rom'));\n"
                   "document.forms[0].IMAGE.files = picked.files;\n"
                   "document.forms[0].submit();\n");
    const auto page = board.file("/home/http/upload.htm");
    write_file(page, read_file(page) + "<script src=pick.js></script>");
    board.power_on();
    ASSERT_TRUE(board.wait_until_up());

    EXPECT_PRED2(contains, browse(board, "http://"s + kBoard + "/upload.htm"), "<h1>Installed</h1>");
    expect_everything_installed(board);
}

// Serves one request, with a lost, a damaged and a repeated block on the way.
void serve_tftp(ScriptedSocket& requests, ScriptedSocket& server, const std::string& name, const std::string& file) {
    // A read request is opcode 1, the name and the mode, each closed by a zero. The s suffix keeps
    // the zeros inside the literals.
    ASSERT_EQ(requests.receive(), "\0\1"s + name + "\0octet\0"s);
    // The answers come from another socket than port 69, as TFTP gives each transfer a port of its
    // own.
    ASSERT_TRUE(server.connect(requests.sender));
    // A block shorter than 512 bytes ends the transfer. With <=, a file of 4096 bytes gets eight
    // full blocks and an empty ninth.
    for (uint16_t number = 1; (number - 1) * 512U <= file.size(); ++number) {
        const std::string block = tftp_block(number, file.substr((number - 1) * 512U, 512));
        // ACK 1 was already taken in the round before. Block 2 is held back until the board
        // repeats it, which is how a lost block looks.
        if (number == 2) {
            ASSERT_EQ(server.receive(), tftp_ack(1));
        }
        if (number == 3) server.send(std::string{block}.replace(4, 4, "oops"));
        // Block 3 again, from offset 2 * 512 = 1024, ahead of block 4.
        if (number == 4) server.send(tftp_block(3, file.substr(1024, 512)));
        server.send(block);
        // The board may repeat its last ACK any number of times before the new one, but may send
        // nothing else.
        for (std::string answer; (answer = server.receive()) != tftp_ack(number);)
            ASSERT_EQ(answer, tftp_ack(number - 1));
    }
}

void expect_upgraded(Board& board, int boot, const std::string& application, const char* reason) {
    ASSERT_TRUE(board.wait_until_up(boot));
    // The autoload file holds the path of the application, so the inner read finds the slot and
    // the outer one its contents.
    EXPECT_TRUE(read_file(board.file(read_file(board.file("/etc/autoload")))) == application);
    auto config = board.config();
    // The five values are joined: "NO" means that the request is withdrawn and that the other four
    // are empty.
    EXPECT_EQ(
        config["UPGRADE"] + config["UPGR_METHOD"] + config["UPGR_MODE"] + config["UPGR_SERV"] + config["UPGR_FILENAME"],
        "NO");
    // Restarts are recorded from 01, so the second boot finds its reason in RESET_01. The fixed
    // zero serves for fewer than ten.
    EXPECT_PRED2(contains, config["RESET_0" + std::to_string(boot - 1)], reason);
}

TEST(Upgrade, ByTftp) {
    Board board{{.speed = 5, .models = {"gpio issue 3"}}, false};
    Korb korb;
    ScriptedSocket requests{SOCK_DGRAM, kHost, 69}, first{SOCK_DGRAM, kHost, 0}, second{SOCK_DGRAM, kHost, 0};
    board.power_on();
    ASSERT_TRUE(korb.await_registration());
    // This leaves 4096 - 136 = 3960 bytes. With 136 bytes of framing around them, the image fills
    // eight blocks exactly and needs an empty ninth.
    const std::string application = noise(8 * 512 - 32 - 36 - 68);

    // Element 04 picks the method: 01 is TFTP here, and 02 is FTP in the test below.
    ASSERT_TRUE(korb.command(0, kUpgrade, hex("04 01 01")));
    serve_tftp(requests, first, "K1T", image_for(board, {image_entry(5, application)}, 0));
    ASSERT_TRUE(board.console().expect("mismatch g_oBoardIssue") &&
                board.console().expect("L1_EnableAllISACInterrupts") &&
                board.console().expect("TFTP: Invalid revision error!"));
    EXPECT_TRUE(korb.sync());
    // The refused image leaves the request standing.
    EXPECT_EQ(board.config()["UPGRADE"], "YES");

    while (requests.ready(0)) requests.receive();
    ASSERT_TRUE(korb.command(0, kUpgrade, hex("01 04 0A0A0A02  02 04 4B315432  03 01 01  04 01 01")));
    serve_tftp(requests, second, "K1T2", image_for(board, {image_entry(5, application)}));
    for (int notices = 0; notices < 5; ++notices) EXPECT_EQ(second.receive(), "\0\4\0\0\xFF\xFF"s);
    expect_upgraded(board, 2, application, "Download complete!!");
    EXPECT_FALSE(second.ready(0));
}

void serve_ftp(ScriptedSocket& listener, bool passive, const std::string& file) {
    ScriptedSocket control = listener.accept();
    // Each exchange sends a reply and then takes the command that it provokes: USER, PASS, TYPE,
    // and PASV or PORT.
    for (const char* reply : {"220 KORB\r\n", "331 Password\r\n", "230 In\r\n", "200 Binary\r\n"})
        control.exchange(reply);

    // The passive listener must exist before the reply that names it: 7 * 256 + 208 = 2000.
    ScriptedSocket data = passive ? ScriptedSocket::listener(kHost, 2000) : ScriptedSocket{SOCK_STREAM, kHost, 0};
    control.exchange(passive ? "227 Passive (10,10,10,2,7,208)\r\n" : "200 Port\r\n");
    control.send("150 " + std::to_string(file.size()) + " bytes\r\n");
    if (passive) {
        data = data.accept();
        EXPECT_EQ(data.receive(), "020000000005");
    } else {
        // The board's PORT command ends in 26,133, and 26 * 256 + 133 = 6789.
        ASSERT_TRUE(data.connect(ScriptedSocket::endpoint(kBoard, 6789)));
    }
    data.send(file);
    control.exchange("226 Sent\r\n");
    control.send("221 Bye\r\n");
}

TEST(Upgrade, ByFtp) {
    Board board{{.speed = 5, .models = {"gpio issue 3"}}, false};
    Korb korb;
    ScriptedSocket listener = ScriptedSocket::listener(kHost, 21);
    board.power_on();
    const std::string application = noise(100'000);

    ASSERT_TRUE(korb.await_registration() && korb.command(0, kUpgrade, hex("01 04 0A0A0A02  03 01 01  04 01 02")));
    serve_ftp(listener, true, image_for(board, {image_entry(5, application)}));
    expect_upgraded(board, 2, application, "FTP Upgrade Complete and Reset");

    ASSERT_TRUE(korb.await_registration() && korb.command(0, kUpgrade, hex("04 01 02")));
    serve_ftp(listener, false, image_for(board, {image_entry(5, "for early boards")}, 0));
    // The board restarts after a refused image too, so the boot count alone does not tell success;
    // the reason and the slot do.
    ASSERT_TRUE(board.wait_until_up(3));
    EXPECT_PRED2(contains, board.config()["RESET_02"], "reboot when upgrade fails");
    EXPECT_EQ(read_file(board.file("/etc/autoload")), "/home/_main_app1.rom");

    // The QUIT argument tells how each upgrade went, TRUE and then FALSE. PASV turns into PORT
    // because the second command leaves out element 03.
    EXPECT_EQ(
        board.decode("lan.pcap", "ftp.request == 1 && tcp.srcport == 6790", {"ftp.request.command", "ftp.request.arg"}),
        (std::vector<std::string>{"USER\tuser 020000000005", "PASS\tquenlift", "TYPE\tI", "PASV\t", "RETR\tK1T",
                                  "QUIT\tTRUE", "USER\tuser 020000000005", "PASS\tquenlift", "TYPE\tI",
                                  "PORT\t10,10,10,253,26,133", "RETR\tK1T", "QUIT\tFALSE"}));
    EXPECT_FALSE(contains(board.console().transcript() + board.log(), "quenlift"));
}

}  // namespace
}  // namespace gw::test
