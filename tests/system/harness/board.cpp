/*
 * Runs one simulated board for the length of one test and judges the run at its end. The
 * constructor empties a directory named after the test, builds a world on it and opens the
 * console. Commands then go in through the world, while most results come back as files in that
 * directory: the logs, the captures and the two configuration files. current_world points at the
 * same world as long as the Board exists, which lets waits elsewhere stop early after a crash. One
 * Board at a time is therefore the rule.
 */
#include "tests/system/harness/board.h"

#include <fcntl.h>

#include <sstream>

#include "sim/world/state_directory.h"
#include "tests/support/config_files.h"
#include "tests/system/harness/current_world.h"

namespace gw::test {

sim::World* current_world = nullptr;

namespace {

// Needs a running test, since current_test_info() is null outside one. Slashes from parameterised
// tests become underscores to keep the name a single directory: Lines/Calls.Ring/0 gives
// Lines_Calls.Ring_0.
std::filesystem::path state_of_this_test() {
    const testing::TestInfo& test = *testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string{test.test_suite_name()} + "." + test.name();
    std::replace(name.begin(), name.end(), '/', '_');
    return sim::program_directory().parent_path() / "boards" / name;
}

// A text of 6500 bytes is cut to what follows offset 500; one of 6000 or less comes back whole.
std::string tail(const std::string& text) {
    constexpr size_t kShown = 6000;
    return text.substr(text.size() > kShown ? text.size() - kShown : 0);
}

// Inside single quotes the shell gives no character but the quote a meaning. A quote therefore
// closes the word, adds an escaped quote and opens the word again: it's becomes 'it'\''s'.
std::string shell_word(const std::string& text) {
    std::string word = "'";
    for (const char character : text) word += character == '\'' ? std::string{"'\\''"} : std::string{character};
    return word + "'";
}

}  // namespace

// Leftovers of an earlier run go first, or a test could read them as its own. The world has to be
// built before the console, because neither open() creates its file.
Board::Board(sim::BoardOptions options, bool powered) : state_(state_of_this_test()) {
    std::filesystem::remove_all(state_);
    options.state = state_;
    world_ = std::make_unique<sim::World>(std::move(options));
    current_world = world_.get();

    // Output is read from the cable's log, which loses nothing however late a test looks.
    console_ = std::make_unique<Terminal>(
        platform::Descriptor{open(path("console.log").c_str(), O_RDONLY | O_CLOEXEC)},
        platform::Descriptor{open(path("console").c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC)});
    if (powered) power_on();
}

Board::~Board() {
    world_->power_off();
    const std::optional<int> crash = world_->crash();
    // Cleared before the world is destroyed, so that no wait can ask a dead object about a crash.
    current_world = nullptr;
    world_.reset();

    EXPECT_TRUE(exit_expected_ || !crash) << "the board crashed with status " << sim::shell_status(crash.value_or(0));
    EXPECT_EQ(log().find("Sanitizer"), std::string::npos);
    // The two checks above count as failures too, so a crash during the last moments also keeps
    // the directory.
    if (testing::Test::HasFailure()) {
        std::printf("---- the end of %s\n%s\n", path("board.log").c_str(), tail(log()).c_str());
    } else {
        std::filesystem::remove_all(state_);
    }
}

void Board::power_on() { world_->power_on(); }

void Board::power_off() { world_->power_off(); }

int Board::boots() const { return world_->boots(); }

int Board::pid() const { return world_->board_pid(); }

// Both conditions must hold together: after a restart, wait_until_up(2) does not take the ticks of
// the first boot for an answer. A missing answer counts as no ticks.
testing::AssertionResult Board::wait_until_up(int boot) {
    if (wait_until([&] { return boots() >= boot && world_->control("board ticks").value_or("0") != "0"; })) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << "the main loop does not run after " << boots() << " boots";
}

// The flag is set before the wait, so the destructor accepts an exit even if it comes after the
// wait has given up.
std::optional<int> Board::wait_for_exit() {
    exit_expected_ = true;
    return wait_until([this] { return world_->crash().has_value(); }) ? world_->crash() : std::nullopt;
}

Terminal& Board::console() { return *console_; }

std::string Board::log() const { return read_file(path("board.log")); }

// Searches the whole log each time, so a text written before the call, or by an earlier boot, is
// found as well.
testing::AssertionResult Board::wait_for_log(std::string_view text) const {
    if (wait_until([&] { return log().find(text) != std::string::npos; })) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "no \"" << text << "\" in the log";
}

std::string Board::control(const std::string& line) {
    const auto answer = world_->control(line);
    EXPECT_TRUE(answer) << "no model answers: " << line;
    return answer.value_or("");
}

// A file that does not decode is replaced by a default ConfigFile. The higher generation wins, and
// a tie goes to the first file: generations 4 and 5 give the keys of config2.
std::map<std::string, std::string> Board::config() const {
    const ConfigFile first = decode_config(read_file(file("/home/config1"))).value_or(ConfigFile{});
    const ConfigFile second = decode_config(read_file(file("/home/config2"))).value_or(ConfigFile{});
    return second.generation > first.generation ? second.keys : first.keys;
}

std::filesystem::path Board::path(const std::string& name) const { return state_ / name; }

std::filesystem::path Board::file(const std::string& board_path) const {
    // Without relative_path() the absolute right side would replace state_, and /home/config1
    // would name a file of the host.
    return state_ / "root" / std::filesystem::path{board_path}.relative_path();
}

std::vector<std::string> Board::decode(const std::string& capture, const std::string& filter,
                                       const std::vector<std::string>& fields, const std::string& options) {
    // A copy, since tshark takes a frame that is just being written for damage.
    const std::filesystem::path copy = path("decoded.pcap");
    world_->with_captures_complete(
        [&] { std::filesystem::copy_file(path(capture), copy, std::filesystem::copy_options::overwrite_existing); });

    // The filter and the paths are quoted here, but options and field names reach the shell as
    // they are, so a caller must quote them where needed.
    std::string command = "HOME=" + shell_word(state_) + " tshark -n -T fields -r " + shell_word(copy) + " -Y " +
                          shell_word(filter) +
                          " -o ip.check_checksum:TRUE -o udp.check_checksum:TRUE -o tcp.check_checksum:TRUE " + options;
    for (const std::string& field : fields) command += " -e " + field;
    const sim::CommandResult result = sim::run_shell(command + " 2>" + shell_word(path("tshark.log")));
    EXPECT_EQ(result.status, 0) << command << '\n' << read_file(path("tshark.log"));

    std::vector<std::string> lines;
    std::istringstream output{result.output};
    // A frame whose fields are all empty still gives a line, so the size of the result is the
    // number of frames that passed the filter.
    for (std::string line; std::getline(output, line);) lines.push_back(line);
    return lines;
}

}  // namespace gw::test
