/*
 * Runs one board as a child process and carries its LAN, line and console traffic on a thread of
 * its own. power_on() and supervise_board() both start the board through boot(); run() polls the
 * cables and sees when the process ends. Callers and the thread share the board, the cables and
 * the crash status under mutex_, which is let go for the slow waits.
 */
#include "sim/world/world.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>

#include "sim/clock/clock.h"
#include "sim/host/sockets.h"
#include "sim/world/state_directory.h"

namespace gw::sim {
namespace {

BoardOptions with_state_prepared(BoardOptions options) {
    // Runs while options_ is initialised, ahead of the members that open files under state().
    options.state = prepare_state_directory(options.state);
    return options;
}

// The lock lasts as long as the returned descriptor stays open. LOCK_NB makes a second World on
// the same directory fail at once instead of waiting.
Descriptor lock_directory(const std::filesystem::path& state) {
    Descriptor directory{check(open(state.c_str(), O_RDONLY | O_CLOEXEC), state)};
    if (flock(directory.get(), LOCK_EX | LOCK_NB) != 0) fail("another board is running on " + state.string());
    return directory;
}

}  // namespace

World::World(BoardOptions options)
    : options_(with_state_prepared(std::move(options))),
      lock_(lock_directory(state())),
      lan_(state()),
      lines_(state()),
      console_(state()),
      control_listener_(listen_at(state() / "control", SOCK_STREAM)),
      log_(check(open((state() / "board.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644),
                 "board.log")) {
    clock::set_speed(options_.speed);
    // Started last, because run() uses the members initialised above.
    thread_ = std::thread{&World::run, this};
}

World::~World() {
    stopping_ = true;
    // Joined before power_off(), so that the thread cannot boot the board again; capture_frames()
    // then needs no lock.
    thread_.join();
    power_off();
    lan_.capture_frames();
}

void World::power_on() {
    Descriptor powered;
    if (const std::lock_guard lock{mutex_}; !board_) powered = boot();
    // Waits without the mutex, so that run() can serve the cables while the board starts. With the
    // board already on, `powered` is empty and nothing is waited for.
    if (powered) std::ignore = read_to_end(powered.get());
}

void World::power_off() {
    const std::lock_guard lock{mutex_};
    // The board may have ended since the last round of run(); its status would be lost with the
    // reset below.
    if (const auto status = board_ ? board_->poll() : std::nullopt;
        status && shell_status(*status) != kWatchdogExpired) {
        crash_ = status;
    }
    board_.reset();
}

pid_t World::board_pid() {
    const std::lock_guard lock{mutex_};
    return board_ ? board_->pid() : -1;
}

bool World::board_is_network(unsigned line) {
    const std::lock_guard lock{mutex_};
    return lines_.board_is_network(line);
}

std::optional<int> World::crash() {
    const std::lock_guard lock{mutex_};
    return crash_;
}

std::optional<std::string> World::control(const std::string& line) {
    // board_pid() gives the mutex back, so run() goes on during the wait for the reply, which
    // allows 30 seconds for each receive.
    if (board_pid() < 0) return std::nullopt;
    const Descriptor client = connect_to(state() / "control", SOCK_STREAM);
    const timeval patience{30, 0};
    setsockopt(client.get(), SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
    send(client.get(), line.data(), line.size(), MSG_NOSIGNAL);
    shutdown(client.get(), SHUT_WR);

    const std::string reply = read_to_end(client.get());
    if (!reply.starts_with('+')) return std::nullopt;
    return reply.substr(1);
}

void World::add_host(int network, const std::string& interface, const std::string& address_and_prefix) {
    const std::lock_guard lock{mutex_};
    lan_.add_host(network, interface, address_and_prefix);
}

// Holding the mutex keeps run() from dispatching frames meanwhile. The action must not call a
// method that takes the mutex, since it is not recursive.
void World::with_captures_complete(const std::function<void()>& action) {
    const std::lock_guard lock{mutex_};
    lan_.capture_frames();
    action();
}

Descriptor World::boot() {
    std::vector<std::string> command{program_directory() / (options_.kernel ? "gwmain-qemu" : "gwmain-sim"), state(),
                                     console_.board_end(), std::to_string(options_.lines),
                                     std::to_string(options_.speed)};
    // The exchange empties the settings, so only the first boot passes them; the models go along
    // with every boot.
    for (const auto& [key, value] : std::exchange(options_.config, {}))
        command.insert(command.end(), {"set", key, value});
    for (const std::string& line : options_.models) command.insert(command.end(), {"model", line});

    std::array<int, 2> pipe_ends{};
    check(pipe2(pipe_ends.data(), O_CLOEXEC), "pipe");
    // This copy of the write end closes on return. The reader then sees the end once the board has
    // closed its own copy or died.
    const Descriptor powered{pipe_ends[1]};
    const Descriptor nothing{check(open("/dev/null", O_RDONLY | O_CLOEXEC), "/dev/null")};
    const Descriptor lines = lines_.connect_board();

    board_.emplace(Spawn{command,
                         {{nothing.get(), STDIN_FILENO},
                          {log_.get(), STDOUT_FILENO},
                          {log_.get(), STDERR_FILENO},
                          {lan_.wire_namespace(), kWireNamespaceFd},
                          {lines.get(), kLinesFd},
                          {control_listener_.get(), kControlFd},
                          {powered.get(), kPoweredFd}}});
    crash_.reset();
    ++boots_;
    return Descriptor{pipe_ends[0]};
}

void World::supervise_board() {
    const std::optional<int> status = board_ ? board_->poll() : std::nullopt;
    if (!status) return;

    board_.reset();
    if (shell_status(*status) == kWatchdogExpired) {
        // The returned descriptor is dropped, as nobody waits for this start.
        boot();
    } else {
        crash_ = status;
    }
}

void World::run() {
    // Bounds how late a round notices stopping_ or the end of the board.
    constexpr int kRoundMs = 10;
    while (!stopping_) {
        Poller poller;
        std::unique_lock lock{mutex_};
        supervise_board();
        lan_.watch(poller);
        lines_.watch(poller);
        console_.watch(poller);

        lock.unlock();
        poller.wait(kRoundMs);
        lock.lock();
        poller.dispatch();
    }
}

}  // namespace gw::sim
