/*
 * Exercises the two-file configuration store, then the settings file with its password hashes, and
 * the fault log with its symbol lookup. The store tests build whole config files byte by byte or
 * let commits write them, damage or block one, reload with ConfigParamInit, and check both the
 * values and the bytes on disk. SetUp clears the store, so each store test starts with config1 in
 * use and knows which file the next commit will go to. The tests work on the real paths under
 * /home, /etc and the root directory, and one of them mounts, so they need a private file system
 * and the privileges for it.
 */
#include "app/core/config_store.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>

#include "app/core/fault_log.h"
#include "app/core/files.h"
#include "app/core/password.h"
#include "app/core/settings.h"
#include "app/core/watchdog.h"
#include "sim/clock/clock.h"
#include "tests/support/bytes.h"
#include "tests/support/config_files.h"
#include "tests/support/console_capture.h"
#include "tests/support/secrets.h"

namespace {
// The file whose next write is taken and lost, as by a flash that acknowledges what it drops.
std::atomic<const char*> losing_write_to{nullptr};
}  // namespace

extern "C" {
// The linker's --wrap option sends calls of write here and keeps the library's own function under
// the __real_ name. Without that option these two names mean nothing and no write is lost.
ssize_t __real_write(int fd, const void* data, size_t size);
ssize_t __wrap_write(int fd, const void* data, size_t size) {
    const char* lost = losing_write_to;
    std::error_code error;
    // A descriptor carries no name, so its path is read from the link in /proc. The overload with
    // an error code does not throw; on failure it gives an empty path, which does not match, and
    // the write goes through.
    if (lost == nullptr || std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), error) != lost)
        return __real_write(fd, data, size);
    // Cleared before the return, so exactly one write is lost and a repair that follows reaches
    // the file.
    losing_write_to = nullptr;
    // Reports the full size, so the caller sees success and can learn of the loss only by reading
    // back.
    return static_cast<ssize_t>(size);
}
}

namespace gw::core {
namespace {

using Keys = std::map<std::string, std::string>;

constexpr char kFirst[] = "/home/config1";
constexpr char kSecond[] = "/home/config2";

// A file that is missing reads as empty, so a test fails on the comparison instead of stopping
// here.
std::string content(const char* path) { return read_file(path).value_or(""); }

// Opening the stream truncates the file, so a shorter content leaves no tail of the old one.
// Binary mode and std::string let zero bytes through.
void put(const char* path, const std::string& bytes) { std::ofstream{path, std::ios::binary} << bytes; }

// A file that does not decode gives a default ConfigFile, so the caller's comparison fails instead
// of an empty optional being read.
test::ConfigFile decoded(const char* path) { return test::decode_config(content(path)).value_or(test::ConfigFile{}); }

// A file with a good CRC around any records.
std::string file_of(unsigned generation, const std::string& records) {
    // Low byte first, as with the CRC below: generation 65278, or 0xFEFE, becomes FE FE, and 9
    // becomes 09 00.
    std::string body{static_cast<char>(generation), static_cast<char>(generation >> 8)};
    body += records;
    // The unused rest is filled with 0xFF, and the 8190 bytes with the two of the CRC make 8192.
    // The CRC covers generation, records and filling, so the filling has to be in place before it
    // is computed.
    body.resize(8190, '\xFF');
    const uint16_t crc = test::kermit(body);
    return std::string{static_cast<char>(crc), static_cast<char>(crc >> 8)} + body;
}

std::string file_with_key(unsigned generation, char value) {
    // One record: the two sizes count the NULs, so "K" and a value of one character are 2 each.
    // The last zero ends the list; the cases "no NUL" and "no end" below spoil just these bytes.
    return file_of(generation, {2, 2, 0, 0, 'K', 0, value, 0, 0});
}

class ConfigStore : public testing::Test {
protected:
    void SetUp() override {
        ConfigParamInit();
        // Wipes what the previous test left in both files, so the generations start from a known
        // number.
        ConfigClearAll();
    }

    static void store(const char* name, const std::string& value) {
        // ASSERT leaves only this function, not the test that called it. The test goes on with its
        // own checks.
        ASSERT_EQ(ConfigSetParam(name, value), ConfigStatus::kDone);
        ASSERT_EQ(ConfigCommit(), 0);
    }
};

TEST_F(ConfigStore, CommitsGoToTheTwoFilesInTurn) {
    EXPECT_EQ(EccCrc16(0, text_bytes(std::string_view{"123456789"})), 0x2189);
    // CRC, then generation 4, low byte first. The empty store is in config1, so the next commit
    // makes generation 5 in config2.
    EXPECT_EQ(content(kFirst).substr(0, 7), std::string("\x20\xF6\x04\x00\x00\x00\xFF", 7));

    store("A", "1");
    store("B", std::string(99, 'b'));
    // The same value again is no change and writes nothing: config1 stays at 6 and config2 at 5. A
    // third write would have made config2 number 7.
    store("B", std::string(99, 'b'));
    EXPECT_EQ(decoded(kSecond).generation, 5U);
    EXPECT_EQ(decoded(kSecond).keys, (Keys{{"A", "1"}}));
    EXPECT_EQ(decoded(kFirst).generation, 6U);

    store("A", "");
    // An empty value deletes the key. The commit went to config2, the older file, and took B
    // along.
    EXPECT_EQ(decoded(kSecond).keys, (Keys{{"B", std::string(99, 'b')}}));
    // 99 characters is the longest value that the store takes.
    EXPECT_EQ(ConfigSetParam("B", std::string(100, 'b')), ConfigStatus::kTooLong);
}

TEST_F(ConfigStore, AValueNeedsOneSpareByte) {
    store("K", "12345");
    std::array<char, 7> buffer{};
    // "12345" needs 6 bytes with its NUL, and yet 6 are refused and 7 accepted. The next line
    // shows that names are case-sensitive.
    EXPECT_EQ(ConfigGetParam("K", std::span{buffer}.first(6)), ConfigStatus::kBufferTooSmall);
    EXPECT_EQ(ConfigGetParam("k", buffer), ConfigStatus::kNotFound);
    EXPECT_EQ(ConfigGetParam("K", buffer), ConfigStatus::kDone);
    EXPECT_STREQ(buffer.data(), "12345");
}

TEST_F(ConfigStore, TheNewerGoodFileIsTakenAndABadOneMended) {
    std::string flipped = file_with_key(9, '2');
    // One bit in the filling, far from the record, is enough to break the CRC.
    flipped[4000] ^= 1;
    const struct {
        const char* what;
        std::string first;
        std::optional<std::string> second;
        const char* value;
    } cases[] = {
        {"newer", file_with_key(8, '1'), file_with_key(9, '2'), "2"},
        {"equal", file_with_key(9, '1'), file_with_key(9, '2'), "1"},
        {"wrap", file_with_key(65278, '1'), file_with_key(4, '2'), "2"},
        {"wrap back", file_with_key(4, '1'), file_with_key(65278, '2'), "1"},
        {"bad generation", file_with_key(8, '1'), file_with_key(65279, '2'), "1"},
        {"bad CRC", file_with_key(8, '1'), flipped, "1"},
        {"cut", file_with_key(9, '1').substr(0, 300), file_with_key(8, '2'), "2"},
        {"deleted", file_with_key(8, '1'), std::nullopt, "1"},
        {"no NUL", file_with_key(8, '1'), file_of(9, {2, 2, 0, 0, 'K', 0, '2', '2', 0}), "1"},
        {"no end", file_with_key(8, '1'), file_of(9, {2, 2, 0, 0, 'K', 0, '2', 0}), "1"},
        {"both bad", "x", flipped, ""},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        put(kFirst, row.first);
        // Removed each time, so that the "deleted" case does not find the file of the row before.
        std::filesystem::remove(kSecond);
        if (row.second) put(kSecond, *row.second);
        ConfigParamInit();
        EXPECT_EQ(ConfigGetParam("K").value_or(""), row.value);
        // Whatever was wrong, loading leaves two good files, even when it found none.
        EXPECT_TRUE(test::decode_config(content(kFirst)) && test::decode_config(content(kSecond)));

        // The mended pair must also take a commit: if the new generation did not count as newer
        // than both, the reload would bring back the old value.
        store("K", "new");
        ConfigParamInit();
        EXPECT_EQ(ConfigGetParam("K"), "new");
    }
}

TEST_F(ConfigStore, ACommitCutAnywhereLeavesTheOldOrTheNewState) {
    config_set("A", "old");
    store("B", "old");
    // The commit of "old" went to config2, so config1 still holds the empty store and is the file
    // that the commit of "new" overwrites.
    const std::string kept = content(kSecond);
    const std::string before = content(kFirst);
    config_set("A", "new");
    store("B", "new");
    const std::string after = content(kFirst);

    // Every byte of the first 64, where CRC, generation and records lie, then steps of 508: 64 +
    // 16 * 508 = 8192, so the last cut is the whole new file and the check after the loop may
    // expect "new".
    for (size_t cut = 0; cut <= after.size(); cut += cut < 64 ? 1 : 508) {
        put(kFirst, after.substr(0, cut) + before.substr(cut));
        // Both files are laid down again, since the load of the previous round may have mended
        // one.
        put(kSecond, kept);
        ConfigParamInit();
        ASSERT_TRUE(ConfigGetParam("A")) << cut;
        // Both keys changed in one commit, so a mixture of the two states would show as different
        // values.
        ASSERT_EQ(ConfigGetParam("A"), ConfigGetParam("B")) << cut;
    }
    EXPECT_EQ(ConfigGetParam("A"), "new");
}

// Whatever made a file too long, the next write to it, a commit's or a repair's, leaves it at its size.
TEST_F(ConfigStore, AFileGrownTooLongIsWrittenToItsSize) {
    test::ConsoleCapture console;
    for (const bool in_use : {false, true}) {
        SCOPED_TRACE(in_use ? "the file in use" : "the other file");
        store("K", "1");
        const bool first_in_use = decoded(kFirst).generation > decoded(kSecond).generation;
        // With in_use false this picks the file that the next commit writes, with true the one
        // that it leaves alone and that has to be repaired.
        const char* grown = first_in_use == in_use ? kFirst : kSecond;
        put(grown, content(grown) + "tail");
        console.take();

        store("K", "2");
        store("K", "3");
        EXPECT_EQ(content(kFirst).size(), kConfigFileSize);
        EXPECT_EQ(content(kSecond).size(), kConfigFileSize);
        if (in_use) {
            // The repair copies from the other file. Index 12 of "/home/config1" is its digit.
            const char other = grown == kFirst ? '2' : '1';
            const std::string printed = console.take();
            EXPECT_PRED2(test::contains, printed, std::string{"recovery config"} + grown[12] + "(fd=");
            EXPECT_PRED2(test::contains, printed, std::string{") from config"} + other + "(fd=");
        }
        ConfigParamInit();
        EXPECT_EQ(ConfigGetParam("K"), "3");
    }
}

TEST_F(ConfigStore, AFullStoreKeepsTheOldValue) {
    store("K", "short");
    // Long values first, then values of one character to fill the gap that was too small for a
    // long one. The names 99000 and up and 1000 and up do not collide.
    for (const size_t length : {99, 1}) {
        for (int n = 0;
             ConfigSetParam(std::to_string(length * 1000 + n), std::string(length, 'x')) == ConfigStatus::kDone;)
            ++n;
    }
    EXPECT_GT(ConfigGetInfo().used, 8170U);
    EXPECT_EQ(ConfigSetParam("K", std::string(99, 'y')), ConfigStatus::kFull);
    EXPECT_EQ(ConfigCommit(), 0);
    EXPECT_EQ(decoded(kFirst).keys["K"], "short");
}

TEST_F(ConfigStore, ACommitThatCannotWriteSaysSo) {
    store("K", "kept");
    ASSERT_EQ(mount(kFirst, kFirst, nullptr, MS_BIND, nullptr), 0);
    // A bind mount takes the read-only flag only on a remount, hence two calls. File modes would
    // not do, as they do not stop root.
    ASSERT_EQ(mount(nullptr, kFirst, nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr), 0);
    config_set("K", "lost");
    EXPECT_EQ(ConfigCommit(), -EROFS);
    // The failed commit also drops the change in memory, so the store agrees with the files again.
    EXPECT_EQ(ConfigGetParam("K"), "kept");
    umount(kFirst);
}

// Only the reload tells that the commit's write did not reach the file.
TEST_F(ConfigStore, ACommitThatDoesNotReadBackSaysSo) {
    test::ConsoleCapture console;
    store("K", "kept");
    config_set("K", "lost");
    // SetUp left config1 in use and the store of "kept" went to config2, so the next commit writes
    // config1.
    losing_write_to = kFirst;
    EXPECT_EQ(ConfigCommit(), -EIO);
    EXPECT_PRED2(test::contains, console.take(), "-ConfigCommit: config1 does not read back\n\r");
    EXPECT_EQ(ConfigGetParam("K"), "kept");
}

TEST_F(ConfigStore, ACommitAfterAFailedLoadLosesNoSetting) {
    store("K", "kept");
    rlimit descriptors{};
    getrlimit(RLIMIT_NOFILE, &descriptors);
    // With a soft limit of 0 no file can be opened, so the load fails though both files are good.
    // The hard limit is kept, or the old one could not be restored.
    const rlimit none{0, descriptors.rlim_max};
    setrlimit(RLIMIT_NOFILE, &none);
    ConfigParamInit();
    setrlimit(RLIMIT_NOFILE, &descriptors);

    config_set("A", "lost");
    // Writing now would replace the good files by a store that holds only A. The commit refuses
    // and loads the files instead.
    EXPECT_EQ(ConfigCommit(), -EIO);
    EXPECT_EQ(ConfigGetParam("K"), "kept");
}

TEST_F(ConfigStore, RestartRecordsGoRoundFiveKeys) {
    sim::clock::freeze();
    sim::clock::set_time_of_day(std::chrono::seconds{1384164000});
    for (int restart = 1; restart <= 6; ++restart) {
        record_restart("why " + std::to_string(restart));
        // The counter runs 01 to 04, then 00 after the fifth restart and 01 after the sixth, which
        // overwrites RESET_01 while RESET_05 keeps the fifth.
        EXPECT_EQ(ConfigGetParam("RESET_CNT"), "0" + std::to_string(restart % 5));
    }
    ConfigParamInit();
    EXPECT_EQ(ConfigGetParam("RESET_01"), "Mon Nov 11 10:00:00 2013  why 6");
    EXPECT_EQ(ConfigGetParam("RESET_05"), "Mon Nov 11 10:00:00 2013  why 5");
}

TEST(Settings, AMissingOrEmptyOneGivesNothingAndAHashFitsTheStore) {
    const std::string hash = hash_password("secret").value();
    EXPECT_LE(hash.size(), kConfigMaxLength);
    put("/etc/gateway.conf", "#hidden=1\nempty=\nhash=" + hash + "\r\n");
    load_settings();
    // The line ends with CR LF, and the hash matches below only if the CR is cut off too.
    EXPECT_FALSE(setting("#hidden") || setting("hidden") || setting("empty"));
    EXPECT_TRUE(password_matches(setting("hash").value(), "secret"));
    EXPECT_FALSE(password_matches(hash, "secrets") || password_matches("", ""));
}

TEST(Settings, APasswordIsHashedAndCheckedWithoutACopy) {
    // A search that finds nothing proves something only if it does find a secret put there on
    // purpose.
    ASSERT_TRUE(test::secret_found_when_planted());
    std::array<char, test::kSecretSize> typed{};  // on the stack, which is not searched
    for (size_t i = 0; i < typed.size(); ++i) typed[i] = static_cast<char>(test::kMaskedSecret[i] ^ test::kSecretMask);
    const std::string_view password{typed.data(), typed.size()};
    EXPECT_TRUE(password_matches(test::secret_hash(), password));
    EXPECT_TRUE(hash_password(password));
    // Wiped with sodium_memzero, which the compiler may not drop as it may a plain memset.
    sodium_memzero(typed.data(), typed.size());
    EXPECT_FALSE(test::secret_in_memory());
}

TEST(FaultLog, KeepsItsNewestRecordsWithEitherLineEnd) {
    for (const std::string end : {"\n", "\n\r"}) {
        std::string log = "noise" + end;
        for (int n = 0; n < 25; ++n) {
            log += "=== Fault Time : " + std::to_string(n) + end + "PC is at 000" + std::to_string(10000 + n) + end +
                   "SP-dump Start:" + end + "dump" + end + "SP-dump End:" + end + "after" + end;
        }
        put("/fault_log.txt", log);
        // Nothing to cut, so the result is the number of records; a log that was cut gives 0.
        EXPECT_EQ(resizefaultlog(25), 25);

        // A directory under the name of the temporary file makes the rewrite fail, and the log
        // must then be untouched.
        std::filesystem::create_directory("/_fault_log.txt");
        EXPECT_EQ(resizefaultlog(20), -3);
        EXPECT_EQ(content("/fault_log.txt"), log);
        std::filesystem::remove("/_fault_log.txt");

        EXPECT_EQ(resizefaultlog(20), 0);
        EXPECT_TRUE(log.ends_with(content("/fault_log.txt")));
        const auto records = getfaultlog(false).value();
        ASSERT_EQ(records.size(), 20U);
        // Of the records 0 to 24 the newest 20 are 5 to 24, so the first one left has the PC
        // 00010005.
        EXPECT_EQ(flt_getpc(records[0]), "00010005");
        // Asked without the dump, the record lacks everything from the start mark to the end mark.
        EXPECT_TRUE(records[0].ends_with("PC is at 00010005" + end + "after\n"));
    }
    clear_fault_log();
    EXPECT_FALSE(getfaultlog(true));
}

TEST(FaultLog, AnAddressFindsItsSymbol) {
    std::string line;
    put("/etc/_app.map", "00008000 T _start\n00008100 T main\n\n00009000 A _end\n");
    // The nearest symbol at or below the address is taken, past the blank line; 15 is the length
    // of its line. Behind the last symbol and before the first one there are separate errors.
    EXPECT_EQ(getsymbol("00008104", line), 15);
    EXPECT_EQ(line, "00008100 T main");
    EXPECT_EQ(getsymbol("00009001", line), -3);
    EXPECT_EQ(getsymbol("00000001", line), -4);
}

}  // namespace
}  // namespace gw::core
