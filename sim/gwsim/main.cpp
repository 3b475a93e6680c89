// gwsim: the world around one simulated board.
#include <getopt.h>

#include <thread>

#include "sim/gwsim/access.h"
#include "sim/gwsim/guided_call.h"
#include "sim/host/namespaces.h"
#include "sim/world/world.h"

namespace gw::sim {
namespace {

constexpr char kUsage[] = R"(usage: gwsim [OPTION...] [-- COMMAND...]
  --state DIR      the board's files and connectors; made when missing, kept between runs (default: ./board)
  --lines 2|4      default 4
  --set KEY=VALUE  store a configuration key before power-up, e.g. ISDMODE=NT-MODE
  --no-peers       no KORB and no phones: someone else plays them
  --speed N        the firmware's clock runs N times as fast
  --kernel         boot the board under QEMU, on the real modules
  --model LINE     tell a model something at each power-up, e.g. "gpio switch 1"
  --call           place one call from the phone on line 0 and tell each step; fails unless audio arrives both ways
  --stay           stay up after COMMAND or the call has succeeded, as without either

COMMAND starts at power-up as the host 10.10.10.2 on the board's LAN, and gwsim ends with its status. Without one the
board stays up until Ctrl-C: its console is on the terminal, its web server on localhost:8080 and its maintenance port
on localhost:5003.
)";

struct Arguments {
    BoardOptions board{"board"};
    // Peers are there by default. parse_arguments() refuses a call without them, because
    // place_guided_call() needs a Peers to work with.
    bool peers = true;
    bool call = false;
    bool stay = false;
    std::vector<std::string> command;
};

// The whole text must be a decimal number: "12x" leaves end at the x and is refused, and an empty
// text yields 0, which is below the range.
unsigned parse_count(const char* option, const char* text) {
    char* end = nullptr;
    const unsigned long value = std::strtoul(text, &end, 10);
    if (*end != '\0' || value < 1 || value > 1000) fail(std::string{option} + " takes a number from 1 to 1000");
    return static_cast<unsigned>(value);
}

// Splits at the first equals sign, so "A=B=C" gives the key A and the value "B=C", and "A=" gives
// an empty value. A text that starts with the sign has no key and is refused.
std::pair<std::string, std::string> parse_key(const std::string& text) {
    const size_t equals = text.find('=');
    if (equals == 0 || equals == std::string::npos) fail("--set takes KEY=VALUE");
    return {text.substr(0, equals), text.substr(equals + 1)};
}

Arguments parse_arguments(int argc, char** argv) {
    // The letters serve only as case labels below. Of them, h alone is also a short option, since
    // the option string names no other; the empty last entry ends the table for getopt_long().
    constexpr option kOptions[] = {
        {"state", required_argument, nullptr, 'd'},
        {"lines", required_argument, nullptr, 'l'},
        {"set", required_argument, nullptr, 's'},
        {"no-peers", no_argument, nullptr, 'n'},
        {"speed", required_argument, nullptr, 'x'},
        {"model", required_argument, nullptr, 'm'},
        {"call", no_argument, nullptr, 'c'},
        {"stay", no_argument, nullptr, 'y'},
        {"kernel", no_argument, nullptr, 'k'},
        {"help", no_argument, nullptr, 'h'},
        {},
    };

    Arguments arguments;
    // The plus sign stops parsing at the first word that is not an option, so the command's own
    // options are left for the command.
    for (int letter = 0; (letter = getopt_long(argc, argv, "+h", kOptions, nullptr)) != -1;) {
        switch (letter) {
            case 'd': arguments.board.state = optarg; break;
            case 'l': arguments.board.lines = parse_count("--lines", optarg); break;
            case 's': arguments.board.config.push_back(parse_key(optarg)); break;
            case 'n': arguments.peers = false; break;
            case 'x': arguments.board.speed = parse_count("--speed", optarg); break;
            case 'm': arguments.board.models.emplace_back(optarg); break;
            case 'c': arguments.call = true; break;
            case 'k': arguments.board.kernel = true; break;
            case 'y': arguments.stay = true; break;
            case 'h': std::fputs(kUsage, stdout); std::exit(EXIT_SUCCESS);
            default: std::fputs(kUsage, stderr); std::exit(2);
        }
    }
    // parse_count() has let any number from 1 to 1000 through, so 3 gets this far and is refused
    // here.
    if (arguments.board.lines != 2 && arguments.board.lines != 4) fail("a board has 2 or 4 lines");
    if (arguments.board.kernel && arguments.board.speed != 1) fail("a real kernel runs at real speed");
    // By now optind is the index of the first word after the options and after a "--", if there
    // was one.
    arguments.command.assign(argv + optind, argv + argc);
    if (arguments.call && !arguments.peers) fail("--call needs the peers");
    // With neither a command nor a call there is nothing whose end could end the run, so staying
    // up is implied.
    arguments.stay |= arguments.command.empty() && !arguments.call;
    return arguments;
}

// Waits for the command, or without one for ever. None when the board crashes first.
std::optional<int> watch(World& world, Process* command) {
    // The crash is looked for before the command is polled, so a crash already known wins over a
    // status that arrives in the same round.
    while (!world.crash()) {
        if (const auto status = command != nullptr ? command->poll() : std::nullopt) return shell_status(*status);
        std::this_thread::sleep_for(std::chrono::milliseconds{10});
    }
    return std::nullopt;
}

int run(const Arguments& arguments) {
    // A socket stays in the network namespace where it was made. These must therefore be opened
    // before enter_namespaces(), or they would listen on the new namespace's loop-back, out of the
    // user's reach.
    std::vector<ForwardedPort> ports = arguments.stay ? listen_on_localhost() : std::vector<ForwardedPort>{};
    // This forks and must come before any thread exists, hence before the world and the peers are
    // made.
    enter_namespaces();

    World world{arguments.board};
    // The command started below inherits this variable and can find the board's files by it.
    setenv("GWSIM_STATE", world.state().c_str(), 1);
    std::optional<Peers> peers;
    if (arguments.peers) peers.emplace(world, arguments.board.lines);
    world.power_on();

    // Zero means that nothing has failed so far; none means that the board crashed while watch()
    // was waiting.
    std::optional<int> status = 0;
    if (arguments.call && !place_guided_call(world, *peers)) {
        // A failed call also keeps the command from being run.
        status = EXIT_FAILURE;
    } else if (!arguments.command.empty()) {
        // Without a group of its own the command still gets the terminal's keys. It is destroyed
        // at the end of this block, which kills it if the board crashed first.
        Process command{{arguments.command, {}, false}};
        status = watch(world, &command);
    }
    // An empty status does not compare equal to 0, so a crash skips this as a failure does.
    if (arguments.stay && status == 0) {
        open_board_to_user(std::move(ports), world.state());
        status = watch(world, nullptr);
    }

    // The peers' thread uses the world by reference and the KORB's registration, so it is stopped
    // and joined before the power goes.
    peers.reset();
    world.power_off();
    if (const auto crash = world.crash()) {
        std::fprintf(stderr, "\r\ngwsim: the board crashed with status %d; see %s\r\n", shell_status(*crash),
                     (world.state() / "board.log").c_str());
        return EXIT_FAILURE;
    }
    // The status has a value here because watch() gives none only after a crash, and a crash has
    // already returned above.
    return *status;
}

}  // namespace
}  // namespace gw::sim

int main(int argc, char** argv) { return gw::sim::run(gw::sim::parse_arguments(argc, argv)); }
