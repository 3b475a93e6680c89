/*
 * Plays a person at the maintenance keyboard: keys are typed in, the editor, shell, dialogs and
 * login work through them, and the printed text and the settings left behind are checked. The
 * console cases share a fixture whose session() types the keys, runs one shell and takes the
 * screen. The replaced operator new and delete and the __wrap_ functions count memory, accepts and
 * queue questions, or refuse threads, for cases about things the screen does not show. Those
 * counters are global to the program, so a case sets them just before it measures. The other cases
 * drive the line monitor pass by pass, or feed fixed text to the capture report and the cabinet
 * status code.
 */
#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/msg.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <filesystem>
#include <fstream>
#include <new>

#include "app/core/board.h"
#include "app/core/config_store.h"
#include "app/core/settings.h"
#include "app/core/text.h"
#include "app/core/trace_switches.h"
#include "app/core/watchdog.h"
#include "app/maint/cabinet/status.h"
#include "app/maint/commands/capture_report.h"
#include "app/maint/commands/ip_dialog.h"
#include "app/maint/commands/memory.h"
#include "app/maint/input/editor.h"
#include "app/maint/input/keyboard.h"
#include "app/maint/lines/line_thread.h"
#include "app/maint/lines/monitor.h"
#include "app/maint/passwords.h"
#include "app/maint/shell/login.h"
#include "app/maint/shell/shell.h"
#include "app/web/authentication.h"
#include "app/web/ports.h"
#include "platform/clock.h"
#include "sim/clock/clock.h"
#include "sim/host/sockets.h"
#include "tests/support/bytes.h"
#include "tests/support/console_capture.h"
#include "tests/support/secrets.h"
#include "tests/support/typist.h"

namespace {
std::atomic<bool> threads_refused{false};

// Of the blocks that operator new has handed out: the bytes in use, and the most since a case last set it.
std::atomic<size_t> heap_in_use{0};
// Only operator new raises it and no delete lowers it, so a case has to set it back to heap_in_use
// before measuring.
std::atomic<size_t> heap_peak{0};
}  // namespace

// Counts what malloc_usable_size() reports, not the size asked for. Delete can ask for the same
// figure again, so no header is needed to remember it.
void* operator new(size_t size) {
    // malloc(0) may return null without having failed, so an empty request takes one byte and null
    // can only mean that memory ran out.
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr) throw std::bad_alloc{};
    const size_t in_use = heap_in_use += malloc_usable_size(block);
    // A failed exchange reloads peak with the value another thread stored, so the loop ends once
    // the stored peak is at least in_use, whoever stored it.
    for (size_t peak = heap_peak; in_use > peak && !heap_peak.compare_exchange_weak(peak, in_use);) {
    }
    return block;
}

void operator delete(void* block) noexcept {
    if (block == nullptr) return;
    // The size has to be asked before free(), since the block may not be touched afterwards.
    heap_in_use -= malloc_usable_size(block);
    std::free(block);
}

// The size given here is the one requested, which can be less than what was counted, so it is
// ignored and the other form does the subtraction.
void operator delete(void* block, size_t /*size*/) noexcept { operator delete(block); }

// While a case says so, no thread starts, as when there is no memory for its stack.
extern "C" {
// The names follow the linker's --wrap option, under which calls to pthread_create land in
// __wrap_pthread_create and __real_pthread_create reaches the library.
int __real_pthread_create(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
int __wrap_pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*entry)(void*), void* argument) {
    // pthread_create reports failure through its return value and not through errno. EAGAIN is its
    // answer when resources are lacking.
    return threads_refused ? EAGAIN : __real_pthread_create(thread, attributes, entry, argument);
}

// Counts calls, including those that find no connection waiting, so that a pass polling with
// accept shows up.
std::atomic<int> accepts{0};
std::atomic<int> queue_states{0};

int __real_accept4(int, sockaddr*, socklen_t*, int);
int __wrap_accept4(int socket, sockaddr* peer, socklen_t* length, int flags) {
    ++accepts;
    return __real_accept4(socket, peer, length, flags);
}

int __real_msgctl(int, int, msqid_ds*);
int __wrap_msgctl(int queue, int command, msqid_ds* state) {
    // Only questions about a queue's state count; other commands pass through uncounted.
    if (command == IPC_STAT) ++queue_states;
    return __real_msgctl(queue, command, state);
}
}

namespace gw::maint {
namespace {

using core::ConfigGetParam;
using test::contains;

// Matches do not overlap, as the search resumes behind each one: "aa" is found twice in "aaaa".
// The part must not be empty, or the search would never advance.
size_t count(std::string_view text, std::string_view part) {
    size_t found = 0;
    for (size_t at = 0; (at = text.find(part, at)) != std::string_view::npos; at += part.size()) ++found;
    return found;
}

class Console : public testing::Test {
protected:
    Console() {
        sim::clock::freeze();
        core::set_board_size(4);
        core::ConfigParamInit();
    }

    // One login: the keys, then "x". Returns all that was printed.
    std::string session(const std::string& keys) {
        // The keys must leave the shell at its prompt for the added "x" to be read as a command.
        // Settings and history outlast the session, and some cases rely on that.
        typist_.type(keys + "x\r");
        MNT_Main();
        return screen_.take();
    }

    struct Row {
        std::string keys;
        std::string printed;
    };

    // Each row gets a session of its own, in the order listed, and what one row changes is still
    // there for the next. The printed text need only appear somewhere in the output.
    void expect_rows(std::initializer_list<Row> rows) {
        for (const Row& row : rows) {
            const std::string printed = session(row.keys + "\r");
            EXPECT_TRUE(contains(printed, row.printed)) << row.keys << " printed " << testing::PrintToString(printed);
        }
    }

    test::ConsoleCapture screen_;
    test::Typist typist_;
};

TEST_F(Console, TheEditorBuildsTheLine) {
    constexpr T_MAINT_CMD kTable[] = {{"help", nullptr, ""}, {"history", nullptr, ""}, {"historian", nullptr, ""}};
    CommandLine context{"> ", kTable};
    // The control keys are in octal. In "abc\33[D\33OD\33[3~\33[H1\33[F2" two lefts put the cursor
    // behind "a", delete removes "b", then home and "1" and end and "2" give "1ac2". The order of
    // the rows matters: "\20\20" steps back twice through the lines already entered, past "789" to
    // "a\33b". Completion stops at "histor", where history and historian part, and does nothing
    // when the cursor is inside the word or in a later word.
    const std::pair<std::string, std::string> rows[] = {
        {"acd\2\2b", "abcd"},       {"bc\1a\5d", "abcd"},
        {"abcd\1\6\4", "acd"},      {"abcd\b\x7F\xFF\b\bx", "x"},
        {"abcd\2\2\13", "ab"},      {"abcd\25ef", "ef"},
        {"abc\1\17XYZW", "XYZW"},   {"abc\33[D\33OD\33[3~\33[H1\33[F2", "1ac2"},
        {"a\33[15~\33qb", "a\33b"}, {"\33[0123456789", "789"},
        {"\20\20", "a\33b"},        {"\33[A\33[A\33[B", "a\33b"},
        {"new\20\16", ""},          {"he\t", "help "},
        {"hi\t", "histor"},         {"he\2\t", "he"},
        {"help h\t", "help h"},
    };
    for (const auto& [keys, expected] : rows) {
        typist_.type(keys + "\r");
        std::string line;
        EXPECT_EQ(readline(context, kIdleTimeout, line), ReadResult::kDone);
        EXPECT_EQ(line, expected) << testing::PrintToString(keys);
    }

    std::string line;
    typist_.type("gone\3");
    EXPECT_EQ(readline(context, kIdleTimeout, line), ReadResult::kCancelled);
    // No keys are left by now, so the read waits out the whole idle time, measured on the
    // simulated clock.
    const auto start = sim::clock::now();
    EXPECT_EQ(readline(context, kIdleTimeout, line), ReadResult::kTimeout);
    EXPECT_EQ((sim::clock::now() - start) / std::chrono::seconds{1}, 60);
}

TEST_F(Console, ALineFindsItsCommands) {
    // Switched on beforehand, so that a line that wrongly reached a command turning it off would
    // be noticed at the end.
    core::g_bWatchdog = true;
    // Each line is judged by how often the board issue and the complaint are printed. An unknown
    // "foo" does not stop the bdissue behind it, quotes and a backslash keep a semicolon from
    // splitting the line, and a Ctrl-C typed ahead drops the second piece. A line that is too long
    // or has too many words runs nothing, not even the bdissue in front of the sys command.
    const struct {
        std::string line;
        size_t issues;
        size_t complaints;
    } rows[] = {
        {"bd", 1, 0},
        {"bdissue.x;bdissue", 2, 0},
        {"bdissue; ", 1, 0},
        {"ex\rbdissue", 1, 0},
        {"t", 0, 0},
        {"tra", 0, 1},
        {"foo;bdissue", 1, 0},
        {"bdissue 'a;b' c\\;d", 1, 0},
        {"bdissue;bdissue\r\3", 1, 0},
        {"reset log;foo", 0, 1},
        {"foo\r!99", 0, 1},
        {"tdmuu" + std::string(195, 'x'), 0, 1},
        {"bdissue " + std::string(1600, 'x'), 0, 0},
        {"bd a b c d e f g h i j k l m n o p q r s t", 0, 0},
        {"bdissue;sys touch /cut /b /c /d /e /f /g /h /i /j /k /l /m /n /o /p /q /r /s /t", 0, 0},
    };
    for (const auto& row : rows) {
        const std::string printed = session(row.line + "\r");
        EXPECT_EQ(count(printed, "Board Issue"), row.issues) << row.line;
        EXPECT_EQ(count(printed, "Bad input!"), row.complaints) << row.line;
    }
    EXPECT_TRUE(core::g_bWatchdog);
    EXPECT_FALSE(std::filesystem::exists("/cut")) << "a cut line runs nothing";
    // The long word begins like a command but must not be cut down to one that then changes the
    // codec.
    EXPECT_FALSE(ConfigGetParam("TDMSIDECODEC") == "ULAW");
    expect_rows({{"help tr", "=\r\ntr          [ace] cmd|off          - Set Trace Options\r\n\t    cmd : Enable"},
                 {"bd a b c d e f g h i j k l m n o p q r s t", "** Too many args (max. 20) **"}});
}

// Held one after another, the pieces of a long line need no more room than a few lines of their own.
TEST_F(Console, ALineOfManyPiecesTakesTheRoomOfOne) {
    // Static, because the lambda in the table must convert to a plain function pointer and so
    // cannot capture.
    static int runs = 0;
    constexpr T_MAINT_CMD kTable[] = {{"n", [](const ParArgs&) { ++runs; }, ""}};
    const CommandLine context{"> ", kTable};
    std::string numbered;
    // 799 times "n;" and a last "n" make 800 commands in 1599 characters.
    for (int piece = 0; piece < 799; ++piece) numbered += "n;";
    const struct {
        const char* what;
        std::string line;
        int runs;
        std::optional<std::string> unknown;
    } rows[] = {
        {"semicolons", std::string(kMaxLine - 1, ';'), 0, ";"},
        {"commands", numbered + "n", 800, std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        runs = 0;
        // The peak starts again from the bytes now in use, so heap_peak - before is the most that
        // run_command() held beyond them.
        const size_t before = heap_peak = heap_in_use.load();
        const auto unknown = run_command(context, row.line);
        EXPECT_LT(heap_peak - before, 4 * kMaxLine);
        EXPECT_EQ(runs, row.runs);
        EXPECT_EQ(unknown ? std::optional{unknown->line} : std::nullopt, row.unknown);
    }
}

TEST_F(Console, ARecallRunsTheLineThatWasListed) {
    std::string keys = "history reset\r";
    // The reset leaves an empty history, then 35 maintport lines and the history command itself
    // make 36. The listing shows the last ten, so number 1 is the 27th line, port 6027, and number
    // 10 is "history".
    for (int port = 6001; port <= 6035; ++port) keys += "maintport " + std::to_string(port) + "\r";
    const std::string listing = session(keys + "history\r");
    EXPECT_TRUE(contains(listing, "hist_num(36)\n1 : maintport 6027\n\r"));
    EXPECT_TRUE(contains(listing, "10: history\n\r"));

    // Number 2 of the listing was port 6028. It must still mean that line although more has been
    // typed since.
    session("bdissue\r!2\r");
    EXPECT_EQ(ConfigGetParam("TCP_MAINT_PORT"), "6028");
    // A recalled line is printed as plain text, so "%s%n" must come out unchanged and not act as a
    // format.
    EXPECT_TRUE(contains(session("history reset\rhistory !1\r%s%n\rhistory\r"), "2 : %s%n\n\r"));
}

TEST_F(Console, TheDialogChecksEachAnswer) {
    core::config_set("IF0DHCP", "FIXED");
    core::config_set("IF0IPADDRESS", "0.0.0.0");
    core::config_set("IF0IPGATEWAY", "");
    core::config_set("KORPIPADDRESS", "10.1.1.9");
    core::config_set("IF0VLANTAG", "7");
    // Its value is 5, which is in range, yet 32 digits are too many for an answer.
    const std::string too_long = std::string(31, '0') + "5";
    const std::string printed =
        session("nr set\r92\r300.1.1.1\r\r10.a1.1.2\b1\r255.255.255.255\r\33[A\33[A\r\r4095\rde\r" + too_long +
                "\rDeL\r8\r7\r\rqi\r");
    EXPECT_EQ(count(printed, "  Invalid IP Address\r\n     IP Address             : 10.10.10.248"), 1U);
    EXPECT_EQ(count(printed, "Invalid Subnet"), 1U);
    EXPECT_EQ(count(printed, "Invalid VLAN Tag"), 3U);
    EXPECT_EQ(count(printed, "Invalid PTag"), 1U);
    EXPECT_TRUE(contains(printed,
                         "     REGISTRATION MODE  : LOCAL REMOTE\r\n"
                         "     IP MODE            : FIXED\r\n"
                         "     IP Address         : 10.10.10.248\r\n"
                         "     GATEWAY            : 10.1.1.1\r\n"
                         "     SUBNET MASK        : 10.1.1.1\r\n"
                         "     KORB IP Address    : 10.1.1.9\r\n"
                         "     VLAN TAG (0~4094)  : N/A\r\n"
                         "     PRIORITY TAG (0~7) : 7\r\n\r\n\r\n"
                         "     SAVE&RESET(S) or IGNORE&EXIT(I)?  I\r\n     Operation Cancelled..."))
        << printed;
    // The dialog showed N/A for the tag, but it was left with I, so the stored value stays.
    EXPECT_EQ(ConfigGetParam("IF0VLANTAG"), "7");

    // Ctrl-C leaves the dialog at once, and the keys behind it are read by the main prompt as a
    // command.
    expect_rows({{"nr set\r1y10.\3bdissue", "KORB IP Address        : 10.^C\r\n\r\nbdissue\n\r Board Issue"}});
    session("nr set\r1");
    EXPECT_FALSE(dialog_is_active()) << "it ends with the shell";
}

TEST_F(Console, OnlyTheWholeWordOpensItsOwnDoor) {
    const std::atomic<bool> stop{false};
    const auto opens = [&](Door door, const char* keys) {
        // Starts empty for each try, and password_opens() has to empty it again whether the door
        // opens or not, so the typed words do not linger.
        ParArgs typed;
        typist_.hold(keys);
        EXPECT_EQ(lm_GetArguments(test::Typist::kLine, stop, typed), ReadResult::kDone);
        const bool result = password_opens(door, typed);
        EXPECT_TRUE(typed.line.empty() && typed.argv.empty());
        return result;
    };
    // Has to come before load_settings(): the same word opens this door once the settings are
    // loaded.
    EXPECT_FALSE(opens(Door::kConsole, "vorlu\r")) << "no settings";
    core::load_settings();
    // Letter case, a leading space, an erased letter and further words do not matter.
    EXPECT_TRUE(opens(Door::kConsole, " VORLx\bu more\r"));
    EXPECT_TRUE(opens(Door::kRemote, "pyrfolkvotsa\n"));
    EXPECT_TRUE(opens(Door::kSupervisor, "pyrfolgund\n"));
    // One letter more, one letter less, an empty line and a different word must all fail.
    for (const char* keys : {"vorlux\r", "vorl\r", "\r", "pgund\r"}) EXPECT_FALSE(opens(Door::kConsole, keys)) << keys;
}

TEST_F(Console, ATypedPasswordLeavesNoCopy) {
    std::ofstream{"/etc/gateway.conf", std::ios::app} << "console_password=" << test::secret_hash() << "\n";
    core::load_settings();

    // Shows that the search does find a copy when there is one; without this the checks below
    // could pass for the wrong reason.
    ASSERT_TRUE(test::secret_found_when_planted());
    // The second password is typed ahead, and dropped when the shell ends.
    std::string keys;
    // Room for all the keys is taken at once, as a string that grows would free its old block with
    // the password still in it.
    keys.reserve(200);
    test::append_secret(keys);
    keys += "\rbdissue;bdissue\rx\r";
    test::append_secret(keys);
    keys += "\r";
    typist_.type(keys);
    // Wipes the test's own copy, which the search would otherwise find. Unlike a plain memset,
    // this call is not removed by the optimiser.
    sodium_memzero(keys.data(), keys.size());
    ASSERT_FALSE(test::secret_in_memory());

    run_login();
    const std::string shown = screen_.take();
    EXPECT_EQ(count(shown, "Board Issue"), 2U) << shown;
    EXPECT_FALSE(test::secret_in_memory());

    // While a command runs, a password typed ahead of a Ctrl-C goes with it, and the keys behind it wait; memory is
    // searched meanwhile, since the shell wipes the whole store when it ends. Sixteen keys come first, so that a freed
    // block of the store would keep the password whole.
    take_keyboard();
    // The string keeps the room reserved above, so appending the password again still moves
    // nothing.
    keys = "bdissue;bdissue\r";
    test::append_secret(keys);
    keys += "\3bdissue\rx\r";
    typist_.type(keys);
    sodium_memzero(keys.data(), keys.size());
    EXPECT_TRUE(had_ctrlc());
    EXPECT_FALSE(test::secret_in_memory());
    // No shell runs here to read the keys left behind the Ctrl-C, so they are dropped before the
    // next case.
    discard_typed_ahead();
}

TEST_F(Console, SystemCommands) {
    for (const char* number : {"01", "02", "03", "05"}) core::config_set(std::string{"RESET_"} + number, number);
    // With the count at 02 the listing starts at 03, skips 04, which was never set, and goes round
    // from 05 to 01 and 02.
    core::config_set("RESET_CNT", "02");
    std::ofstream{"/fault_log.txt"}
        << "=== Fault Time : one\n=== Fault Time : two %s\nSP-dump Start:\nc0de\nSP-dump End:\n";
    const std::string pid = std::to_string(getpid());

    // The order matters: the log is viewed before it is cleared. Of the maintport lines, 1720, 80
    // and 70000 are all refused, so the last one still prints 5003.
    expect_rows({
        {"reset log", "Count:  02\r\n   log_03:  03 \r\n   log_05:  05 \r\n   log_01:  01 \r\n   log_02:  02 \r\n"},
        {"reset del\rreset log", "Count:  00\r\n\n\rmain> "},
        {"log view last", "Count = 2\n\rindex(2)\n\r" + std::string(60, '*') + "\n\r=== Fault Time : two %s\n"},
        {"log view last dump", "c0de"},
        {"log clear\rlog view", "Count = 0"},
        {"trace t2", "ISDN Layer 2 Trace Enabled"},
        {"pid set " + pid + "345 07", "Bad input!"},
        {"pid set " + pid + " 19", "priority : 19\r\npid : " + pid + ", priority : 19\r\n"},
        {"maintport 1720\rmaintport 80\rmaintport 70000\rmaintport", "port : 5003\r\n"},
        {"factory\rn", "(Y/N) : n\r\n cancelled..."},
        {"ping -cx 10.0.0.1", "Bad input!"},
        {"rs", "driver is not support!"},
    });
    // The trace command must both take effect now and be kept in the settings.
    EXPECT_TRUE(core::tr_l2_Flag);
    EXPECT_EQ(ConfigGetParam("L2ENABLE"), "YES");
}

TEST_F(Console, ClearpwOpensTheWebPagesOnlyWhenConfirmed) {
    core::config_set("$PWVAL", "record");
    web::g_bAuthenticationOn = true;
    // Any web password must survive a refusal, so this comes before the confirmed run.
    expect_rows({{"clearpw\rq", "q\n\rOperation is cancelled"}});
    EXPECT_TRUE(web::g_bAuthenticationOn);

    expect_rows({{"clearpw\rY", "Web password cleared successfully"}});
    EXPECT_FALSE(web::g_bAuthenticationOn);
    // The settings are initialised anew before looking, so the record has to stay gone after that
    // as well.
    core::ConfigParamInit();
    EXPECT_FALSE(ConfigGetParam("$PWVAL"));
}

TEST_F(Console, MemoryCommands) {
    // Asked before the windows are mapped; the same address is read without complaint further
    // down.
    expect_rows({{"mr 10000000", "invalid address range! addr=0x10000000"}});
    map_memory_windows();
    // Later rows read what earlier ones wrote. The word 0x41424344 at 10000004 is stored as bytes
    // 44 43 42 41, so reading bytes from 10000005 gives 43 42, while the word dump shows it as
    // ABCD. A dump of words from 10000003 starts at 10000000. The window ends before 10200000, so
    // a write of 64 halfwords at 101ffffc stores only two.
    expect_rows({
        {"mw 10000004 0x41424344", "Addr(0x10000004) : old(0x00000000) ==> new(0x41424344)"},
        {"mw 1000000g 1", "Bad input!"},
        {"mw.1 10000004 256", "Bad input!"},
        {"mw.2 10000001 1", "addresse alignment error!"},
        {"mw.3 10000000 1", "write align error!"},
        {"mw 10200000 1", "invalid address input!"},
        {"mr 0x10000003", " 10000000 00000000 41424344 00000000 00000000 ....ABCD........"},
        {"mr.1 10000005 2", " 10000005 43 42  "},
        {"mw.2 101ffffc 0x2a2b 64\rmr.2 101ffff8 64", " 101FFFF8 0000 0000 2a2b 2a2b  "},
    });
    // The three keys are the space and the "x" and return that session() adds. With the first page
    // that makes four pages of two lines.
    EXPECT_EQ(count(session("mr 10000000 -t -2\r "), "\n\r 100000"), 8U) << "a page, and one for each of three keys";

    EXPECT_EQ(buls_getregmemory_pa(), 0x10000000U);
    EXPECT_EQ(buls_getregmemory_size(), 0x200000U);
    ASSERT_TRUE(buls_valid_mspmemory());
    EXPECT_GE(buls_getmspmemory_size(), 1U << 20);
    // Address of the last whole word: 3 further is the last byte of the area, and 4 further is the
    // first address that must be refused.
    const uint32_t dsp_last = buls_getmspmemory_pa() + buls_getmspmemory_size() - 4;
    expect_rows({
        {"mw", core::format("msp area : 0x%08x--0x%08x", buls_getmspmemory_pa(), dsp_last + 3)},
        {core::format("mw %x 0x55667788", dsp_last), "==> new(0x55667788)"},
        {core::format("mw %x 1", dsp_last + 4), "invalid address input!"},
    });
    // Read straight from the mapped area, so the write is checked without relying on the mr
    // command.
    EXPECT_EQ(load_le32(buls_getmspmemory_va() + buls_getmspmemory_size() - 4), 0x55667788U);
}

// What a client is sent within a few seconds of the monitor's passes; none when its connection is still open then.
std::optional<std::string> sent_to(LineMonitor& monitor, const sim::Descriptor& client, std::string_view until) {
    std::string sent;
    // Each pass waits up to 10 ms for data, so 300 silent passes take about three seconds.
    for (int pass = 0; pass < 300; ++pass) {
        monitor.pass();
        if (!platform::wait_readable(client.get(), std::chrono::milliseconds{10})) continue;
        std::array<char, 512> piece;
        const ssize_t count = ::recv(client.get(), piece.data(), piece.size(), 0);
        // Zero means the other side closed and a negative result that the connection failed.
        // Either way it is over, and what came before is returned, possibly an empty string.
        if (count <= 0) return sent;
        sent.append(piece.data(), static_cast<size_t>(count));
        // With an empty marker the reading goes on until the connection ends.
        if (!until.empty() && contains(sent, until)) return sent;
    }
    return std::nullopt;
}

TEST(LineMonitor, AClientWhoseLineThreadCannotStartIsLetGo) {
    core::ConfigParamInit();
    auto& monitor = *new LineMonitor;  // its line threads may outlive the case

    const sim::Descriptor first = sim::connect_tcp("127.0.0.1", 5003);
    // Threads are refused for just this one pass, in which the waiting connection is taken.
    threads_refused = true;
    monitor.pass();
    threads_refused = false;
    // An optional equals "" only when it holds an empty string, so a connection still open, which
    // gives no value, fails here too.
    EXPECT_EQ(sent_to(monitor, first, "TCP_PASS"), "") << "closed at once";

    const sim::Descriptor next = sim::connect_tcp("127.0.0.1", 5003);
    EXPECT_PRED2(contains, sent_to(monitor, next, "TCP_PASS : ").value_or(""), "TCP_PASS : ")
        << "the slot and the count are free";
}

// The monitor passes every few milliseconds, and Linux makes a socket for each accept and looks a queue up for each
// question: an idle pass does neither, and what arrives is still taken on the next pass.
TEST(LineMonitor, AnIdlePassAcceptsNothingAndAsksNoQueue) {
    constexpr uint16_t kPort = 5013;  // another case's monitor may still hold the usual one
    core::ConfigParamInit();
    web::WrPsysTcpMaintPort(kPort);
    const test::ConsoleCapture screen;
    test::Typist typist;
    auto& monitor = *new LineMonitor;  // its line thread outlives the case

    // Earlier cases and the setting up of this monitor may have counted already, so both start
    // from zero here.
    accepts = 0;
    queue_states = 0;
    for (int pass = 0; pass < 100; ++pass) monitor.pass();
    EXPECT_EQ(accepts, 0);
    EXPECT_EQ(queue_states, 0) << "nobody typed, so no input channel was asked for its room";

    typist.hold("k");
    monitor.pass();
    uint8_t key = 0;
    // One pass has to carry the held key into the console's input channel; 0 means that a key was
    // read.
    EXPECT_EQ(core::LI_GetCharInput(core::kConsoleChannel, key), 0);
    EXPECT_EQ(key, 'k');

    const sim::Descriptor client = sim::connect_tcp("127.0.0.1", kPort);
    EXPECT_PRED2(contains, sent_to(monitor, client, "TCP_PASS : ").value_or(""), "TCP_PASS : ");
    // sent_to() makes many passes while it waits, yet only the one that finds the client may call
    // accept.
    EXPECT_EQ(accepts, 1);
    web::WrPsysTcpMaintPort(0);
}

TEST(CaptureReport, StopsAtTheCapturedBytes) {
    const std::string heading = "ip=10.0.0.1 port=5 dest rx no dev_len= 14 time= 86400l 1005l\n\rpacket:";
    // A 14-byte link header, as dev_len says, then 20 bytes of IPv4 and 8 of UDP. The UDP length
    // 0x2c announces 36 bytes of payload, more than any case supplies, so the report has to go by
    // the bytes present.
    const std::string headers =
        "0200000000050200000000020800"
        "45000040000100004011000a0a0000020a000001"
        "1f421f43002c0000";
    const auto ending = [&](const std::string& payload, PayloadKind kind) {
        const std::string report = capture_report(heading + headers + payload, kind).value();
        EXPECT_TRUE(contains(report, "-1.005 \n\r"));
        // "checksum: 0000" and its line end are 16 characters, so what is returned starts with the
        // payload's part of the report.
        return report.substr(report.find("checksum: 0000\n\r") + 16);
    };
    // The first byte, 8f, announces fifteen sources, but only one whole one follows; the stray 55
    // is not shown.
    EXPECT_TRUE(ending("8f0800010000000211223344aabbccdd55", PayloadKind::kRtp).ends_with("csrc: aabbccdd\n\r"));
    // The length field ffff stands for (65535 + 1) * 4 = 262144 bytes, and the item claims 255
    // characters where one is present. Both numbers are printed, but no text is read.
    EXPECT_TRUE(ending("81caffff1122334401ff41", PayloadKind::kRtcp).ends_with("len: 255\n\r   rtcp_len: 262144\n\r"));
    // The second character of the name, 1b, cannot be printed and appears as a dot.
    EXPECT_TRUE(contains(ending("81ca0002112233440102411b", PayloadKind::kRtcp), "name: A.\n\r"));
    // Four bytes make the spi; the three left are too few for the next field, so the report ends
    // there.
    EXPECT_EQ(ending("00000100000000", PayloadKind::kEncapsulatedEsp),
              "\n\r [udp-encapsulated]\n\r        spi: 00000100\n\r");
    EXPECT_FALSE(capture_report("empty", PayloadKind::kRtp));
}

TEST(CabinetStatus, TextsAreChecked) {
    using namespace std::string_view_literals;
    // A text that is taken returns its length, 17 for the first, and 0 when the same text comes
    // again, so the rows must share one store and keep their order. Negative results tell the
    // refusals apart. The sv suffix keeps the zero byte inside the text, where a plain literal
    // would end.
    const std::pair<std::string_view, int> rows[] = {
        {"PSU MCX-1 MC12 OK", 17}, {"PSU MCX-1 MC12 OK", 0}, {"MC999:ALARM", 11},
        {"MC1\0:ALARM"sv, -1},     {"PSU MC12:OK", -2},      {"A 123456789012345678901 MC1", -3},
        {"PSU MC12 NONE", -4},     {"PSU A MC1000", -5},     {"MC12:OK", -6},
    };
    std::string store;
    for (const auto& [text, result] : rows) EXPECT_EQ(mnt_UpdatePsuMonDb(store, text), result) << text;
    // The last number in the text counts, and it is read as decimal: 012 is 12, not octal 10.
    EXPECT_EQ(mnt_CheckPsuMcNum("PSU MC7 MC012 OK"), 12);
}

TEST(CabinetStatus, FramesAreFoundInNoise) {
    // A frame is two newlines, the text, two newlines and \x18. Extra newlines in front do no
    // harm, but one or three behind the text make a bad end, after which the next frame is still
    // found. A text of 101 characters reports the overflow once and then completes with 100.
    const std::pair<std::string, std::string> rows[] = {
        {"x\n\n\n\ntext\n\n\x18", "[text]"},
        {"\ntext\n\n\x18", "bad end;"},
        {"\n\ntext\n\x18\n\nnext\n\n\x18", "bad end;[next]"},
        {"\n\ntext\n\n\n\x18", "bad end;"},
        {"\n\n" + std::string(101, 'a') + "\n\n\x18", "overflow;[" + std::string(100, 'a') + "]"},
    };
    for (const auto& [bytes, expected] : rows) {
        // A new frame for each row, so nothing left over from one row can affect the next.
        StatusFrame frame;
        std::string seen;
        for (const uint8_t byte : text_bytes(bytes)) {
            const auto outcome = frame.take(byte);
            if (outcome == StatusFrame::Outcome::kComplete) seen += "[" + frame.text() + "]";
            if (outcome == StatusFrame::Outcome::kBadEnd) seen += "bad end;";
            if (outcome == StatusFrame::Outcome::kOverflow) seen += "overflow;";
        }
        EXPECT_EQ(seen, expected);
    }
}

}  // namespace
}  // namespace gw::maint
