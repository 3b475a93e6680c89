#include "app/web/http/server.h"

#include <sys/mount.h>

#include "app/core/board.h"
#include "app/core/boot_environment.h"
#include "app/core/net/phy.h"
#include "app/core/watchdog.h"
#include "app/web/authentication.h"
#include "app/web/http/substitution.h"
#include "app/web/ports.h"
#include "app/web/upgrade/upload.h"
#include "tests/app/web/fixture.h"
#include "tests/support/secrets.h"
#include "tests/support/upgrade_servers.h"

namespace gw::test {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;

constexpr char kUser[] = "127.0.0.1";
constexpr char kStranger[] = "127.0.0.2";
constexpr char kClosed[] = "(closed)";

std::string form(const std::string& body) {
    return "POST / HTTP/1.1\r\ncontent-length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

std::string field(const std::string& name, const std::string& value) {
    return "--xyz\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value + "\r\n";
}

std::string file(const std::string& name, const std::string& file_name, const std::string& data) {
    return field(name + "\"; filename=\"" + file_name, data);
}

std::string multipart(const std::string& parts) {
    return "POST / HTTP/1.1\r\nContent-Type: multipart/form-data; boundary=xyz\r\nContent-Length: " +
           std::to_string(parts.size() + 9) + "\r\n\r\n" + parts + "--xyz--\r\n";
}

std::string body_of(const std::string& response) {
    return response.empty() ? kClosed : response.substr(response.find("\r\n\r\n") + 4);
}

std::string target_of(const std::string& response) {
    const size_t start = response.find("URL=") + 4;
    return response.empty() ? kClosed : response.substr(start, response.find("\">", start) - start);
}

class WebServer : public WebFixture {
protected:
    WebServer() {
        sim::clock::set_speed(1000);
        sim::clock::freeze();
        web::_UpgradeInit();
        put("/home/http/index.htm", "index");
        put("/home/http/password.htm", "log in");
    }

    static ScriptedSocket connect(const char* from = kUser) {
        ScriptedSocket client{SOCK_STREAM, from, 0};
        EXPECT_TRUE(client.connect(ScriptedSocket::endpoint(kUser, web::RdPsysHttpPort())));
        return client;
    }

    void send(ScriptedSocket& client, std::string_view bytes, size_t piece = 1000) {
        for (size_t at = 0; at < bytes.size(); at += piece) {
            client.send(bytes.substr(at, piece));
            server.pass();
        }
    }

    // All that comes until the server closes.
    std::string response_to(ScriptedSocket& client) {
        std::string response;
        for (int passes = 0; passes < 1000; ++passes) {
            server.pass();
            if (!client.ready(0)) continue;
            const std::string piece = client.receive();
            if (piece.empty()) return response;
            response += piece;
        }
        return "(left open)";
    }

    std::string ask(const std::string& request, const char* from = kUser) {
        ScriptedSocket client = connect(from);
        send(client, request);
        return response_to(client);
    }
    std::string get(const std::string& path, const char* from = kUser) {
        return body_of(ask("GET " + path + " HTTP/1.0\r\n\r\n", from)).c_str();
    }
    std::string post(const std::string& body, const char* from = kUser) { return target_of(ask(form(body), from)); }
    std::string upload(const std::string& parts, const char* from = kUser) {
        return target_of(ask(multipart(parts), from));
    }

    web::HttpServer server;
};

TEST_F(WebServer, ServesFilesOfItsSixTypesAndNothingElse) {
    core::config_set("A", "abc");
    put("/home/http/five.HTML", "$$A$$");
    EXPECT_EQ(ask("get /five.HTML?x=1 HTTP/1.0\r\n\r\n"),
              "HTTP/1.0 200 OK\r\nCache-control: no-cache\r\nPragma: no-cache\r\n"
              "Expires: \"Mon, 06 Jan 1990 00:00:01 GMT\"\r\nContent-length: 517\r\nContent-type: text/html\r\n\r\n" +
                  padded("abc", 517));
    EXPECT_EQ(get("/"), "index");

    const std::string picture = noise(5000) + "$$A$$";
    put("/home/http/a.png", picture);
    EXPECT_TRUE(ask("GET /a.png ").ends_with("Content-length: 5005\r\nContent-type: image/png\r\n\r\n" + picture));

    std::string long_page, expanded;
    core::config_set("LONG", std::string(99, 'v'));
    for (int i = 0; i < 400; ++i) long_page += "$$LONG$$", expanded += std::string(99, 'v');
    put("/home/http/long.htm", long_page);
    EXPECT_TRUE(ask("GET /long.htm ").ends_with("Content-length: 39600\r\nContent-type: text/html\r\n\r\n" + expanded));

    put("/home/x.css", "outside");
    put("/home/http/a.txt", "text");
    for (const std::string& request :
         {"GET /a.txt "s, "GET /none.htm "s, "GET /../x.css "s, "GET //home/x.css "s, "GET /index.htm\0.css "s,
          "GET /index.htm"s, "PUT / "s, "GET"s, "POST / HTTP/1.0\r\nContent-Length: -1\r\n\r\nA=1"s,
          form("A=" + std::string(1800, 'x')), multipart(field("A", std::string(2000, 'x'))),
          "POST / \r\nContent-Length: 1\r\nContent-Type: multipart/form-data\r\n\r\n"s}) {
        EXPECT_EQ(ask(request), "") << request;
    }
    EXPECT_EQ(core::ConfigGetParam("A"), "abc");
}

TEST_F(WebServer, Variables) {
    core::set_board_size(2);
    core::config_set("A", "a$$B$$");
    core::config_set("B", "b");
    core::config_set("SELF", "$$SELF$$");
    core::config_set("$PWVAL", "8585");
    for (const auto& [page, expected] : std::vector<std::pair<std::string, std::string>>{
             {"<$$A$$|$$NONE$$>$", "<ab|>$"},
             {"$$SELF$$ $$B$$", "$$SELF$$ b"},
             {"cut $$B$$ $$here", "cut b "},
             {"$$$PWVAL$$$$.PASSWORD$$", "Y"},
             {"$$SWREVISION$$, $$MSPVER$$, $$BOOTVER$$", "6.0Da - 11 NOV 2013, N/A, 1.0sim"},
             {"$$LAN1_AUTONEGO$$ $$WEB_ACCESS_PORT$$ $$LLDP_NONSENSE$$", "ENABLED 80 Unknown"},
             {"$$CFGPARAMNAME999$$$$L3STATELINEB$$", ""},
         }) {
        EXPECT_EQ(web::_HttpSubstVariables(page), expected);
    }
    EXPECT_TRUE(core::ConfigGetParam(web::_HttpSubstVariables("$$CFGPARAMNAME1$$")));
}

TEST_F(WebServer, OnePeerAtATimeIsLoggedIn) {
    core::config_set("$PWVAL", "8585");
    web::g_bAuthenticationOn = true;
    EXPECT_EQ(get("/log.htm"), "log in");
    EXPECT_EQ(post(".PASSWORD=123456789&.REDIRECT=next.htm"), "next.htm");
    EXPECT_EQ(get("/") + get("/", kStranger), "indexlog in");

    post(".PASSWORD=guess", kStranger);
    EXPECT_EQ(get("/logout.htm", kStranger), "log in");
    for (int visits = 0; visits < 2; ++visits) {
        sim::clock::advance(299s);
        EXPECT_EQ(get("/"), "index");
    }
    sim::clock::advance(301s);
    EXPECT_EQ(get("/"), "log in");

    upload(field(".PASSWORD", "123456789"));
    post("NEWPASSWORD=s%65cret+%zz&IGNORED=1");
    EXPECT_TRUE(core::ConfigGetParam("$PWVAL")->starts_with("$argon2id$") && !core::ConfigGetParam("IGNORED"));
    EXPECT_EQ(get("/logout.htm"), "log in");
    post(".PASSWORD=123456789");
    EXPECT_EQ(get("/"), "log in");
    post(".PASSWORD=secret %25zz%4");
    post("NEWPASSWORD=");
    EXPECT_EQ(get("/", kStranger), "index");
    EXPECT_FALSE(core::ConfigGetParam("$PWVAL"));

    const std::string printed = console.take();
    EXPECT_FALSE(contains(printed, "secret") || contains(printed, "123456789") || contains(printed, "guess"));
}

TEST_F(WebServer, AStrangerChangesAndLearnsNothing) {
    post("NEWPASSWORD=secret");
    put("/home/_main_app1.rom", "running");
    const std::string stored = content("/home/config1") + content("/home/config2");
    const std::string image = signed_image(key, {image_entry(6, noise(5000), "x")});

    EXPECT_EQ(post(".REDIRECT=$$ISDMODE$$\"><b>&.x=1&RESET=1&NEWPASSWORD=mine"), "$$ISDMODE$$&quot;&gt;&lt;b&gt;");
    EXPECT_EQ(upload(file(".f", "_main_app1.rom", "junk")), "/");
    EXPECT_EQ(upload(field("A", "1") + file(".f", "QVK1T.rom", image) + field(".REDIRECT", "read.htm")), "read.htm");

    EXPECT_EQ(content("/home/_main_app1.rom"), "running");
    EXPECT_FALSE(exists("/etc/x") || core::ConfigGetParam(".x") || contains(console.take(), "mine"));
    EXPECT_TRUE(content("/home/config1") + content("/home/config2") == stored);
}

TEST_F(WebServer, FormsSetKeysPortsAndAddresses) {
    EXPECT_EQ(post("K%41=a+b%26&$PWVAL=1&ISDMODE=&IF0IPADDRESS=10.1.2.3&REDIRECT=$$K%2541$$&end&LOST=1"), "a b&amp;");
    core::ConfigParamInit();
    EXPECT_EQ(core::ConfigGetParam("K%41"), "a b&");
    EXPECT_FALSE(core::ConfigGetParam("$PWVAL") || core::ConfigGetParam("LOST"));

    const auto boot_addresses = [] {
        std::string own, boot_server;
        return core::getbootenv("ipaddr", own) == 0 && core::getbootenv("serverip", boot_server) == 0
                   ? own + " " + boot_server
                   : "";
    };
    core::ISDM_InitDev();
    post("IF0DHCP=FIXED");
    EXPECT_EQ(boot_addresses(), "10.1.2.3 10.10.10.1");
    post("IF0DHCP=DHCP");
    EXPECT_EQ(boot_addresses(), "0.0.0.0 0.0.0.0");

    post("WEB_ACCESS_PORT=5003&WEB_ACCESS_PORT=0&WEB_ACCESS_PORT=65617&REM_MAINT_PORT=80");
    EXPECT_EQ(web::RdPsysHttpPort() + web::RdPsysTcpMaintPort(), 80 + 5003);

    // The new port is still taken at first.
    ScriptedSocket in_the_way = ScriptedSocket::listener("0.0.0.0", 8080);
    post("WEB_ACCESS_PORT=8080");
    EXPECT_PRED2(contains, console.take(), "Http listen, reopen(port=8080) error=-98");
    in_the_way.close();
    server.pass();
    EXPECT_EQ(get("/"), "index");
}

TEST_F(WebServer, APasswordThatCannotBeStoredDoesNotLockTheUserOut) {
    for (int i = 0; core::ConfigSetParam("K" + std::to_string(i), std::string(40, 'x')) == core::ConfigStatus::kDone;)
        ++i;
    post("NEWPASSWORD=secret");
    EXPECT_EQ(get("/"), "index");
}

TEST_F(WebServer, AFormsPasswordLeavesNoCopy) {
    core::config_set("$PWVAL", secret_hash());
    web::g_bAuthenticationOn = true;
    ASSERT_TRUE(secret_found_when_planted());

    // The secret takes the place of the #s. Each request comes in two reads, the first ending behind it. Without a
    // target the client leaves before its form is whole.
    const std::string hidden(kSecretSize, '#');
    const std::string login = form(".PASSWORD=" + hidden + "&.REDIRECT=next.htm");
    struct Row {
        const char* what;
        std::string request;
        const char* from;
        const char* target;
    } rows[] = {
        {"a login", login, kUser, "next.htm"},
        {"a login cut off", login.substr(0, login.find('&') + 1), kUser, nullptr},
        {"a change", form("NEWPASSWORD=" + hidden + "&.REDIRECT=next.htm"), kUser, "index.htm"},
        {"a stranger's change", form("NEWPASSWORD=" + hidden + "&.REDIRECT=next.htm"), kStranger, "next.htm"},
        {"a multipart login", multipart(field(".PASSWORD", hidden) + field(".REDIRECT", "next.htm")), kStranger,
         "next.htm"},
        {"a login too long to take", form(std::string(1800, 'x') + "&.PASSWORD=" + hidden), kUser, kClosed},
    };
    const std::string first_record = *core::ConfigGetParam("$PWVAL");
    for (Row& row : rows) {
        const size_t at = row.request.find(hidden);
        for (size_t i = 0; i < kSecretSize; ++i)
            row.request[at + i] = static_cast<char>(kMaskedSecret[i] ^ kSecretMask);
        ScriptedSocket client = connect(row.from);
        server.pass();  // accepted, so that each piece is read apart
        send(client, row.request, at + kSecretSize);
        sodium_memzero(row.request.data(), row.request.size());
        if (row.target != nullptr) {
            EXPECT_EQ(target_of(response_to(client)), row.target) << row.what;
        } else {
            client.close();
            server.pass();
        }
        EXPECT_FALSE(secret_in_memory()) << row.what;
    }
    EXPECT_EQ(get("/", kStranger) + get("/"), "indexlog in");
    EXPECT_NE(core::ConfigGetParam("$PWVAL"), first_record);
}

// A server that ends, as HttpWebserverShutdown ends it, with a form still coming in.
TEST_F(WebServer, AFormHeldWhenTheServerEndsLeavesNoCopy) {
    ASSERT_TRUE(secret_found_when_planted());
    web::WrPsysHttpPort(web::RdPsysHttpPort() + 1);
    std::optional<web::HttpServer> ending{std::in_place};
    ScriptedSocket client{SOCK_STREAM, kUser, 0};
    ASSERT_TRUE(client.connect(ScriptedSocket::endpoint(kUser, web::RdPsysHttpPort())));
    ending->pass();

    std::string request = form(".PASSWORD=" + std::string(kSecretSize, '#') + "&.REDIRECT=next.htm");
    const size_t at = request.find('#');
    for (size_t i = 0; i < kSecretSize; ++i) request[at + i] = static_cast<char>(kMaskedSecret[i] ^ kSecretMask);
    client.send(std::string_view{request}.substr(0, at + kSecretSize));
    sodium_memzero(request.data(), request.size());
    ending->pass();
    ASSERT_TRUE(secret_in_memory()) << "the server holds the start of the form";

    ending.reset();
    EXPECT_FALSE(secret_in_memory());
}

TEST_F(WebServer, FaultLog) {
    const std::string stars = std::string(60, '*') + "<BR>";
    const std::string end = "</FORM></FONT></BODY></HTML>";
    put("/home/http/log.htm", "%n 5%% %d [%s|%s|%s] %s ");
    put("/fault_log.txt", "=== Fault Time : 1\n\r=== Fault Time : 2\n\rSP-dump Start:\n\rSP-dump End:\n\r");
    const auto view = [&](const std::string& options) { return body_of(ask(form("LOGVIEW=1" + options))); };

    EXPECT_EQ(get("/log.htm"), "%n 5% 2 [||] %s " + end);
    EXPECT_EQ(view(""), "%n 5% 2 [||] %s index(1)<BR>" + stars + "=== Fault Time : 1\n<BR>index(2)<BR>" + stars +
                            "=== Fault Time : 2\n<BR>" + end);
    EXPECT_EQ(view("&LAST_OPT=on&STACK_OPT=on"), "%n 5% 2 [|checked|checked] %s index(2)<BR>" + stars +
                                                     "=== Fault Time : 2\n<BR>SP-dump Start:\n<BR>SP-dump End:\n<BR>" +
                                                     end);
    EXPECT_PRED2(contains, view("&FILEDUMP_OPT=on"), "[checked||] %s === Fault Time : 1\n<BR>\r=== Fault");
    EXPECT_EQ(view("&FILEDUMP_OPT=on&LOG_CLEAR=1"), "%n 5% 0 [checked||] %s No S/W fault log<BR>" + end);
    const std::string told = console.take();
    for (const char* text :
         {"Http_Reset_Log = [fd=", ", opt=3]\r\n", ", opt=4]\r\n", "close file[", "remove file[0]\r\n"})
        EXPECT_PRED2(contains, told, text);

    put("/home/http/log.htm", std::string(2049, ' '));
    EXPECT_EQ(post("LOGVIEW=1"), "log.htm");
    EXPECT_EQ(get("/log.htm"), kClosed);
}

TEST_F(WebServer, UploadsSurviveAnySplitAndAreJudgedByName) {
    const std::string data = noise(1900) + "\r\n--xy\0\r\n--x"s + noise(1500);
    const std::string image = signed_image(key, {image_entry(6, data, "x")});
    for (const size_t piece : {7, 199, 1024, 10'000}) {
        put("/home/abk1told.rom", "older");
        std::filesystem::remove("/etc/x");
        ScriptedSocket client = connect();
        send(client, multipart(field("UNUSED", "1") + file("f", "C:\\images\\QVK1T1.rom", image)), piece);
        EXPECT_EQ(target_of(response_to(client)), "upsuccess.htm") << piece;
        EXPECT_TRUE(content("/etc/x") == data);
        EXPECT_FALSE(exists("/home/abk1told.rom") || exists("/home/QVK1T1.rom") || core::ConfigGetParam("UNUSED"));
    }

    put("/home/_main_app1.rom", "running");
    for (const char* name : {"_main_app1.rom", "QVK1T", ""}) EXPECT_EQ(upload(file("f", name, image)), "upfail.htm");
    EXPECT_EQ(content("/home/_main_app1.rom"), "running");

    std::filesystem::create_directories("/nand1/ppt/4");
    EXPECT_EQ(upload(field("PMFPT_UPLOAD", "4") + file("f", "index.htm", pack_of({{"a", "pcm"}}))), "upsuccess.htm");
    EXPECT_EQ(content("/nand1/ppt/4/a") + get("/"), "pcmindex");
}

TEST_F(WebServer, AnUploadThatBreaksOffFreesTheBoard) {
    const std::string image = signed_image(key, {image_entry(12, noise(140'000))});
    const std::string request = multipart(file("f", "QVK1T.rom", image));
    const auto is_idle = [] { return !core::g_bDownloading && core::g_bWatchdog && !exists("/home/QVK1T.rom"); };

    ScriptedSocket first = connect();
    send(first, request.substr(0, 9000));
    EXPECT_EQ(upload(file("f", "QVK1T.rom", image)), "upfail.htm");
    EXPECT_TRUE(core::g_bDownloading && !core::g_bWatchdog);
    send(first, request.substr(9000));
    EXPECT_EQ(target_of(response_to(first)), "upsuccess.htm");
    EXPECT_TRUE(is_idle());

    for (const bool closes : {true, false}) {
        ScriptedSocket client = connect();
        send(client, request.substr(0, 9000));
        for (int passes = 0; passes < 10; ++passes) server.pass();
        ASSERT_TRUE(core::g_bDownloading);
        closes ? client.close() : sim::clock::advance(6s);
        server.pass();
        EXPECT_TRUE(is_idle()) << closes;
    }

    ASSERT_EQ(mount("small", "/home", "tmpfs", 0, "size=32k"), 0);
    EXPECT_EQ(target_of(ask(request)), "upfail.htm");
    EXPECT_TRUE(is_idle());
}

TEST(WebServerThread, StartsOnceAndGivesUpItsPortAtShutdown) {
    sim::clock::set_speed(20);
    core::ConfigParamInit();
    const auto listens = [] {
        return ScriptedSocket{SOCK_STREAM, kUser, 0}.connect(ScriptedSocket::endpoint(kUser, 80));
    };
    ASSERT_TRUE(web::HttpWebserverStart() && web::HttpWebserverStart());
    for (int tries = 0; !listens(); sim::clock::sleep(200ms)) ASSERT_LT(++tries, 6000);
    web::HttpWebserverShutdown();
    EXPECT_FALSE(listens());
}

}  // namespace
}  // namespace gw::test
