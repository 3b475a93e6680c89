#include "app/web/image/installer.h"

#include <sys/mount.h>

#include "app/core/board.h"
#include "app/core/boot_environment.h"
#include "app/web/image/packs.h"
#include "sim/control/control.h"
#include "sim/platform/hardware.h"
#include "tests/app/web/fixture.h"

namespace {

std::function<void()> at_every_step;

template <typename Result, typename... Arguments>
Result watched(Result (*call)(Arguments...), Arguments... arguments) {
    const auto look = [] {
        if (auto check = std::exchange(at_every_step, nullptr)) {
            check();
            at_every_step = std::move(check);
        }
    };
    if (!at_every_step) return call(arguments...);
    look();
    const Result result = call(arguments...);
    const int error = errno;
    look();
    errno = error;
    return result;
}

}  // namespace

extern "C" {
int __real_unlink(const char*);
int __real_rename(const char*, const char*);
int __real_fsync(int);
ssize_t __real_write(int, const void*, size_t);
int __wrap_unlink(const char* path) { return watched(__real_unlink, path); }
int __wrap_rename(const char* from, const char* to) { return watched(__real_rename, from, to); }
int __wrap_fsync(int fd) { return watched(__real_fsync, fd); }
ssize_t __wrap_write(int fd, const void* data, size_t size) { return watched(__real_write, fd, data, size); }
}

namespace gw::test {
namespace {

using namespace std::string_literals;
using enum web::InstallResult;

constexpr char kFirstSlot[] = "/home/_main_app1.rom";
constexpr char kSecondSlot[] = "/home/http/_main_app2.rom";

class Installer : public WebFixture {
protected:
    Installer() {
        sim::clock::freeze();
        sim::add_boot_environment_controls();
    }

    static web::InstallResult install_file(const std::string& image) {
        put("/home/QVK1T.rom", image);
        const web::InstallResult result = web::DeMergeFile("/home/http", "/home/QVK1T.rom", true);
        EXPECT_FALSE(exists("/home/QVK1T.rom"));
        return result;
    }
    web::InstallResult install(const std::vector<std::string>& entries) {
        return install_file(signed_image(key, entries));
    }

    static std::string flash(uint32_t offset, size_t length) {
        std::string bytes(length, '\0');
        EXPECT_GT(core::getflashsectordata(offset, {reinterpret_cast<uint8_t*>(bytes.data()), length}), 0);
        return bytes;
    }
    static std::string boot_variable(const char* name) {
        std::string value;
        return core::getbootenv(name, value) == 0 ? value : "(unset)";
    }
    static std::string gzip_entry(uint16_t type, const std::string& data, const std::string& name) {
        put("/tmp/data", data);
        EXPECT_EQ(std::system("gzip -nf /tmp/data"), 0);
        return image_entry(type, content("/tmp/data.gz"), padded(name, 16) + big_endian(data.size(), 4), 1);
    }
};

TEST_F(Installer, PackerWritesTheFormatAndOpensslAcceptsItsSignature) {
    put("/tmp/relay.ko", "abc");
    const packer::MergeItem module{"/tmp/relay.ko", web::EntryType::kModule, false, "6.0D", {1, 2}, {238, 4}};
    ASSERT_TRUE(packer::MergeFile({"/tmp/out.rom", 7, {module}}, key, "/tmp"));
    const std::string image = content("/tmp/out.rom");

    ASSERT_EQ(image.size(), 32U + 39 + 68);
    EXPECT_EQ(image.substr(0, 28), "OrvexROM\0\0\7\0\0\0\0\0\0\1\0\0\0\0\0\0\0\0\0\x6B"s);
    EXPECT_EQ(image.substr(32, 43), "MZKQ\0\7\0\0"s + "6.0Drelay.ko\0\0\0\0\0\0\0\0\1\2\xEE\4\0\0\0\3"s + "abcSIG1");
    EXPECT_EQ(image, with_length_and_crc_mended(image));

    const Buffer public_key = hex("302A300506032B6570032100") + hex(key.public_setting().substr(17));
    put("/tmp/key.der", {public_key.begin(), public_key.end()});
    put("/tmp/signed", image.substr(0, 28) + image.substr(32, 39));
    put("/tmp/signature", image.substr(75));
    EXPECT_EQ(std::system("cd /tmp && openssl dgst -sha512 -binary signed >digest && openssl pkeyutl -verify -pubin "
                          "-inkey key.der -keyform DER -rawin -in digest -sigfile signature"),
              0);

    std::filesystem::create_directory("/tmp/set");
    put("/tmp/set/z.pcm", "zz");
    ASSERT_TRUE(packer::MakeHtmlMergeFile("/tmp/set", "/tmp/set.pack", packer::PackKind::kPrompts));
    EXPECT_EQ(content("/tmp/set.pack"), pack_of({{"z.pcm", "zz"}, {"prompt.ver", padded("QVK2Y ____", 100)}}));
}

TEST_F(Installer, NothingOfADoubtfulImageIsInstalled) {
    const std::vector entries{image_entry(9, "#!/bin/sh\ntouch /ran\n")};
    const std::string good = signed_image(key, entries);
    const auto flipped = [&](size_t at) {
        return std::string{good}.replace(at, 1, 1, static_cast<char>(good[at] ^ 2));
    };
    const auto mended = with_length_and_crc_mended;
    const auto other_key = packer::SigningKey::load_or_create("/tmp/other.key");

    for (const auto& [image, message] : std::vector<std::pair<std::string, std::string>>{
             {good.substr(0, 20), "Merged File read error"},
             {good.substr(0, good.size() - 1), "CRC error"},
             {flipped(80), "CRC error"},
             {mended(flipped(80)), "signature is wrong"},
             {flipped(17), "signature is wrong"},  // the number of entries
             {mended(good.substr(0, good.size() - 68)), "not signed"},
             {mended(good + entries[0]), "not signed"},
             {signed_image(*other_key, entries), "signature is wrong"},
         }) {
        EXPECT_EQ(install_file(image), kFailed) << message;
        EXPECT_PRED2(contains, console.take(), message);
    }

    core::g_oBoardIssue = 3;
    EXPECT_EQ(install_file(signed_image(key, entries, 0)), kWrongBoardIssue);
    EXPECT_FALSE(exists("/ran"));
    core::g_oBoardIssue = 2;
    EXPECT_EQ(install_file(signed_image(key, entries, 0)), kInstalled);
    EXPECT_TRUE(exists("/ran"));

    put("/etc/gateway.conf", "");
    core::load_settings();
    EXPECT_EQ(install_file(good), kFailed);
}

TEST_F(Installer, ABadEntryEndsTheWorkAndKeepsWhatWasThere) {
    put("/etc/rc", "old");
    const std::string overlong = image_entry(6, "x", "rc").replace(32, 4, big_endian(60, 4));
    for (const std::string& bad : {
             image_entry(2, "dsp"),
             image_entry(3, "host"),
             image_entry(6, "x", "rc").replace(0, 4, "MZKX"),
             overlong,
             image_entry(6, "x", "../x"),
             image_entry(6, "x", ""),
             image_entry(7, "x", "/x"),
             image_entry(4, pack_of({}), "", 0, "/../"),
             image_entry(6, "no gzip", padded("rc", 16) + big_endian(7, 4), 1),
             gzip_entry(6, "short", "rc").replace(28, 4, big_endian(6, 4)),
             gzip_entry(8, "kernel", ""),
             image_entry(0, noise(0x80001)),
             image_entry(8, noise(0x370001)),
         }) {
        std::filesystem::remove("/etc/first");
        EXPECT_EQ(install({image_entry(6, "1", "first"), bad, image_entry(6, "3", "last")}), kFailed)
            << bad.substr(0, 40);
        EXPECT_EQ(content("/etc/first") + content("/etc/rc"), "1old");
        EXPECT_FALSE(exists("/etc/last") || exists("/x") || exists("/etc/rc.new"));
    }
    EXPECT_EQ(flash(0, 4) + flash(0x80000, 4), std::string(8, '\xFF'));

    ASSERT_TRUE(sim::control::run("flash fail-writes 1"));
    EXPECT_EQ(install({image_entry(8, noise(100))}), kFailed);
    EXPECT_EQ(boot_variable("CSP_sdram_base"), "(unset)");
}

TEST_F(Installer, GzipUnknownAndLargeEntriesLeaveTheNextOneInPlace) {
    const std::string large = noise(5'300'000);
    const std::string module = noise(0x010203);
    ASSERT_EQ(
        install({gzip_entry(7, module, "sixteen-chars.ko"), image_entry(12, image_entry(2, "")), image_entry(1, large),
                 image_entry(6, "kept secret", "gateway.conf"), image_entry(6, "x", "twenty-characters.cf")}),
        kInstalled);
    EXPECT_TRUE(content("/home/sixteen-chars.ko") == module && content("/home/http/bootapp.rom") == large);
    EXPECT_FALSE(exists("/dev/sixteen-charsc"));

    using std::filesystem::perms;
    EXPECT_EQ(std::filesystem::status("/etc/twenty-characters.cf").permissions(), perms::all);
    EXPECT_EQ(std::filesystem::status("/etc/gateway.conf").permissions(), perms::owner_read | perms::owner_write);
}

TEST_F(Installer, ABootLoaderMovesTheEnvironmentFirst) {
    struct OldLayout {
        uint32_t mac, environment, backup;
    };
    for (const OldLayout old : {OldLayout{0x50000, 0x60000, 0x70000}, OldLayout{0x3F2000, 0x3F4000, 0x3F6000}}) {
        const std::string records = noise(0x8000, old.mac);
        ASSERT_GT(core::setflashsectordata(old.mac, text_bytes(records).first(0x2000)), 0);
        ASSERT_GT(core::setflashsectordata(old.environment, text_bytes(records).subspan(0x2000, 0x2000)), 0);
        ASSERT_GT(core::setflashsectordata(old.backup, text_bytes(records).subspan(0x4000)), 0);
        ASSERT_TRUE(sim::control::run("flash environment " + std::to_string(old.environment)));

        const std::string loader = noise(0x60001);
        ASSERT_EQ(install({image_entry(0, loader)}), kInstalled);
        EXPECT_TRUE(flash(0x3F0000, 0x8000) == records && flash(0, loader.size()) == loader);
        EXPECT_EQ(flash(0x70000, 4), "\xFF\xFF\xFF\xFF");
        EXPECT_EQ(boot_variable("bootcmd") + ", " + boot_variable("CSP_sdram_size"), "bootmsp i, 16");
    }
}

// What a power cut would leave is what the files are between two calls.
TEST_F(Installer, AutoloadAlwaysNamesACompleteImage) {
    const std::vector versions{noise(40'000, 1), noise(41'000, 2), noise(42'000, 3)};
    put(kFirstSlot, versions[0]);
    put(kSecondSlot, "stale");
    put("/etc/autoload", kFirstSlot);

    int steps = 0;
    at_every_step = [&] {
        ++steps;
        EXPECT_EQ(std::count(versions.begin(), versions.end(), content(content("/etc/autoload"))), 1)
            << "step " << steps;
    };
    EXPECT_EQ(install({image_entry(5, versions[1])}), kInstalled);
    EXPECT_EQ(install({image_entry(5, versions[2])}), kInstalled);  // without a restart between them
    at_every_step = nullptr;

    EXPECT_GT(steps, 30);
    EXPECT_EQ(content("/etc/autoload"), kSecondSlot);
    EXPECT_TRUE(content(kFirstSlot) == versions[0] && content(kSecondSlot) == versions[2]);
}

TEST_F(Installer, AFullDiskLeavesTheRunningImageInCharge) {
    put("/etc/autoload", kFirstSlot);
    ASSERT_EQ(mount("small", "/home/http", "tmpfs", 0, "size=64k"), 0);
    EXPECT_EQ(install({image_entry(5, noise(70'000))}), kFailed);
    EXPECT_PRED2(contains, console.take(), "Not enought free size [65536 <==> 70000]");

    put(kSecondSlot, "stale");
    EXPECT_EQ(install({image_entry(5, noise(70'000))}), kFailed);
    EXPECT_EQ(content("/etc/autoload"), kFirstSlot);
    EXPECT_TRUE(std::filesystem::is_empty("/home/http"));
}

TEST_F(Installer, PacksStayInTheirDirectoryAndEndAtTheirMarker) {
    std::filesystem::create_directories("/nand1/ppt/2");
    const auto unpack = [](const std::string& pack, uint32_t number = 2) {
        put("/tmp/pack", pack);
        const bool unpacked = web::PMFPromptProcess(number, "/tmp/pack");
        EXPECT_FALSE(exists("/tmp/pack"));
        return unpacked;
    };
    for (const std::string& name : {"../x"s, "a/../../x"s, "/x"s, ""s, "\0a"s, std::string(256, 'n')}) {
        EXPECT_FALSE(unpack(pack_of({{name, "data"}}))) << name;
    }
    EXPECT_FALSE(unpack(pack_of({{"cut", "data"}}).substr(0, 13)));
    EXPECT_FALSE(unpack(pack_of({{"a", "data"}}), 3));
    EXPECT_FALSE(unpack("\0"s));
    EXPECT_TRUE(std::filesystem::is_empty("/nand1/ppt/2") && !exists("/nand1/ppt/x"));

    EXPECT_TRUE(unpack(pack_of({{"a..b", "data"}, {"prompt.ver", "v1"}, {"behind", noise(300)}})));
    EXPECT_EQ(content("/nand1/ppt/2/a..b"), "data");
    EXPECT_EQ(content("/nand1/ppt/2/prompt.ver").size(), 200U);
    EXPECT_FALSE(exists("/nand1/ppt/2/behind"));

    EXPECT_EQ(install({image_entry(4, pack_of({{"new.htm", "page"}, {"../x", "x"}}))}), kInstalled);
    EXPECT_EQ(content("/home/http/new.htm"), "page");
    EXPECT_FALSE(exists("/home/x") || exists("/home/http/QVK1X1.00.rom"));
}

}  // namespace
}  // namespace gw::test
