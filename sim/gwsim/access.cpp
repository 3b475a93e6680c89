/*
 * Joins the host to a running board with blocking copy threads. Each forwarded port has a thread
 * that accepts, and each connection two more, one per direction; the serial console has a pair of
 * its own. The listeners are made early and handed over later, when the board is up.
 */
#include "sim/gwsim/access.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <termios.h>

#include <array>
#include <csignal>
#include <thread>

#include "sim/host/sockets.h"

namespace gw::sim {
namespace {

constexpr char kBoardAddress[] = "10.10.10.253";

// Ends at end of file, on an error or on a short write. The shutdown passes the end on while the
// opposite direction can go on; on a terminal it fails without effect.
void copy_stream(int from, int to) {
    std::array<char, 4096> block;
    for (ssize_t count = 0; (count = read(from, block.data(), block.size())) > 0;) {
        if (write(to, block.data(), static_cast<size_t>(count)) != count) break;
    }
    shutdown(to, SHUT_WR);
}

void forward_connection(Descriptor client, uint16_t board_port) {
    const Descriptor board = connect_tcp(kBoardAddress, board_port);
    if (!board) return;
    std::thread answers{copy_stream, board.get(), client.get()};
    copy_stream(client.get(), board.get());
    // The thread uses the bare descriptors, so both have to stay open until it is done.
    answers.join();
}

[[noreturn]] void forward_port(ForwardedPort port) {
    for (;;) {
        Descriptor client{accept4(port.listener.get(), nullptr, nullptr, SOCK_CLOEXEC)};
        if (client) std::thread{forward_connection, std::move(client), port.board_port}.detach();
    }
}

// Every key goes to the board but Ctrl-C, which still ends gwsim.
void attach_terminal(const std::filesystem::path& console_link) {
    termios settings{};
    // Fails when the input is no terminal, and then the console is left alone.
    if (tcgetattr(STDIN_FILENO, &settings) != 0) return;
    // Printed before raw mode, in which a newline no longer returns to the first column.
    std::printf("The serial console is on this terminal: press Enter. Ctrl-C switches the board off.\n");
    std::fflush(stdout);

    cfmakeraw(&settings);
    settings.c_lflag |= ISIG;
    settings.c_cc[VSUSP] = settings.c_cc[VQUIT] = _POSIX_VDISABLE;
    tcsetattr(STDIN_FILENO, TCSANOW, &settings);

    const int console = check(open(console_link.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC), console_link);
    // Drops console output that has arrived but was not read.
    tcflush(console, TCIFLUSH);
    std::thread{copy_stream, console, STDOUT_FILENO}.detach();
    std::thread{copy_stream, STDIN_FILENO, console}.detach();
}

}  // namespace

std::vector<ForwardedPort> listen_on_localhost() {
    std::vector<ForwardedPort> ports;
    ports.push_back({"web server", 8080, 80, {}});
    ports.push_back({"maintenance port", 5003, 5003, {}});
    for (ForwardedPort& port : ports) port.listener = listen_tcp("127.0.0.1", port.host_port);
    return ports;
}

void open_board_to_user(std::vector<ForwardedPort> ports, const std::filesystem::path& state) {
    // Otherwise writing to a connection that its peer has closed would end gwsim. Now write()
    // fails and copy_stream() stops.
    std::signal(SIGPIPE, SIG_IGN);
    std::printf("The board is up. Its files, logs and captures are in %s.\n", state.c_str());
    for (ForwardedPort& port : ports) {
        std::printf(
            port.listener ? "Its %s is on localhost:%u.\n" : "Its %s is out of reach: localhost:%u is in use.\n",
            port.service, port.host_port);
        // The move comes last because the message above still needs the port.
        if (port.listener) std::thread{forward_port, std::move(port)}.detach();
    }
    std::fflush(stdout);
    attach_terminal(state / "console");
}

}  // namespace gw::sim
