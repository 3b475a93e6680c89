/*
 * Copies between the master sides of two pseudo-terminals in raw mode. The board's output goes to
 * the log and then to the user, who loses what the terminal has no room for. Keys wait in keys_
 * until the board has taken them, and no more are read before that.
 */
#include "sim/world/serial_cable.h"

#include <fcntl.h>
#include <termios.h>

#include <array>

namespace gw::sim {
namespace {

// An error, such as nothing to read on a non-blocking master, gives an empty text.
std::string read_some(int fd) {
    std::array<char, 4096> block;
    const ssize_t count = read(fd, block.data(), block.size());
    return {block.data(), count > 0 ? static_cast<size_t>(count) : 0};
}

}  // namespace

SerialCable::Terminal::Terminal()
    : master(check(posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC), "opening a pseudo-terminal")) {
    check(unlockpt(master.get()), "unlockpt");
    path = ptsname(master.get());
    slave.reset(check(open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC), path));

    // Without raw mode the terminal would echo what is written to its master, and the two ends
    // would send it back and forth.
    termios settings{};
    tcgetattr(slave.get(), &settings);
    cfmakeraw(&settings);
    tcsetattr(slave.get(), TCSANOW, &settings);
}

SerialCable::SerialCable(const std::filesystem::path& state)
    : log_(
          check(open((state / "console.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600), "console.log")) {
    // A link left by an earlier run would make create_symlink() fail, and may name another
    // terminal.
    std::filesystem::remove(state / "console");
    std::filesystem::create_symlink(user_.path, state / "console");
}

void SerialCable::watch(Poller& poller) {
    poller.when_readable(board_.master.get(), [this] { carry_output(); });
    // The board's side is nearly always writable, so waiting for that without keys would wake the
    // loop in every round.
    if (keys_.empty()) {
        poller.when_readable(user_.master.get(), [this] { carry_keys(); });
    } else {
        poller.when_writable(board_.master.get(), [this] { carry_keys(); });
    }
}

void SerialCable::carry_output() {
    const std::string text = read_some(board_.master.get());
    check(write(log_.get(), text.data(), text.size()), "console.log");
    std::ignore = write(user_.master.get(), text.data(), text.size());
}

void SerialCable::carry_keys() {
    if (keys_.empty()) keys_ = read_some(user_.master.get());
    const ssize_t taken = write(board_.master.get(), keys_.data(), keys_.size());
    // If the board takes four characters of "reboot", "ot" stays for the next round.
    if (taken > 0) keys_.erase(0, static_cast<size_t>(taken));
}

}  // namespace gw::sim
