// gwmain-qemu: to the world it is a board like gwmain-sim. It boots QEMU, and ends with the status of the firmware
// there.
#include <sys/socket.h>

#include <condition_variable>
#include <csignal>
#include <fstream>
#include <thread>

#include "app/core/text.h"
#include "sim/board/control_port.h"
#include "sim/board/power_up.h"
#include "sim/host/board_link.h"
#include "sim/host/namespaces.h"
#include "sim/host/process.h"
#include "sim/host/sockets.h"
#include "sim/qemu/tunnel.h"
#include "sim/world/state_directory.h"

namespace gw::sim {
namespace {

namespace fs = std::filesystem;

constexpr int kChannelFd = 3;  // in QEMU

// The guest's answer to the one control line that is under way.
class Answer {
public:
    void give(std::string_view text) {
        const std::lock_guard lock{mutex_};
        text_ = text;
        given_.notify_one();
    }

    // Blocks until give() has brought a text, and empties it so that the next call waits for the
    // next answer. "+on" becomes "on", "+" an empty answer and "-" nullopt. An empty text means
    // that nothing has come yet, so the sign is what lets an empty answer through.
    std::optional<std::string> take() {
        std::unique_lock lock{mutex_};
        given_.wait(lock, [this] { return !text_.empty(); });
        const std::string text = std::exchange(text_, {});
        return text[0] == '+' ? std::optional{text.substr(1)} : std::nullopt;
    }

private:
    std::mutex mutex_;
    std::condition_variable given_;
    std::string text_;
};

// The console named by the caller goes to --uart, while the guest's program is given /dev/ttyS0
// and finds the state under /state. A part of the state that does not exist yet is left out:
// without bootenv there are two --add options, for root and flash.
std::vector<std::string> boot_command(const PowerUp& power_up, std::span<char*> further_arguments) {
    std::vector<std::string> command{program_directory() / "../qemu/boot-kernel", "--uart", power_up.console,
                                     "--channel", std::to_string(kChannelFd)};
    for (const std::string name : {"root", "bootenv", "flash"}) {
        const fs::path path = power_up.options.state / name;
        if (fs::exists(path)) command.insert(command.end(), {"--add", path, "/state/" + name});
    }
    command.insert(command.end(), {program_directory() / "gwmain-guest", "/state", "/dev/ttyS0"});
    command.insert(command.end(), further_arguments.begin(), further_arguments.end());
    return command;
}

// The first NUL ends the name, so the content may hold NULs itself. The guest sends regular files
// and no directories, so a new directory has to be made here when the first file in it comes.
void store_file(const fs::path& state, std::string_view message) {
    const size_t end_of_name = message.find('\0');
    const fs::path path = state / message.substr(0, end_of_name);
    fs::create_directories(path.parent_path());
    std::ofstream{path, std::ios::binary} << message.substr(end_of_name + 1);
}

[[noreturn]] void run(const PowerUp& power_up, std::span<char*> further_arguments) {
    Descriptor wire;
    // A socket stays in the network namespace it was made in, so the wire can be used from outside
    // afterwards.
    in_network(kWireNamespaceFd, [&] { wire = packet_socket(kWireInterface); });

    std::array<int, 2> ends{};
    check(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends.data()), "socketpair");
    Process qemu{{boot_command(power_up, further_arguments), {{ends[1], kChannelFd}}, false}};
    // QEMU has its own copy. With this one open as well, the stream would not end with QEMU, and
    // receive() below would never return.
    close(ends[1]);

    Tunnel tunnel{ends[0]};
    Answer answer;
    const auto forward = [&](int socket, Tunnel::Kind kind) {
        std::thread{receive_forever, socket, [&tunnel, kind](Bytes data) { tunnel.send(kind, data); }}.detach();
    };
    // Runs in the receiving loop when kPowered comes, so the guest gets no frames, line records or
    // control lines before it can serve them. kPoweredFd is closed last, after the control port
    // has been started.
    const auto connect_guest = [&] {
        forward(wire.get(), Tunnel::Kind::kFrame);
        forward(kLinesFd, Tunnel::Kind::kLineRecord);
        // take() waits for a text that the receiving loop gives, so this must run on another
        // thread than that loop. Answers carry nothing that tells which line they belong to, so a
        // line may be sent only after the last one was answered.
        start_control_port([&](std::string_view line) {
            tunnel.send(Tunnel::Kind::kControl, text_bytes(line));
            return answer.take();
        });
        close(kPoweredFd);
    };

    tunnel.receive([&](Tunnel::Kind kind, Bytes data) {
        switch (kind) {
            // A frame is dropped when the socket is full, but a line record waits for room and
            // holds up this loop.
            case Tunnel::Kind::kFrame: send(wire.get(), data.data(), data.size(), MSG_DONTWAIT); break;
            case Tunnel::Kind::kLineRecord: send(kLinesFd, data.data(), data.size(), 0); break;
            case Tunnel::Kind::kControl: answer.give(core::as_text(data)); break;
            case Tunnel::Kind::kFile: store_file(power_up.options.state, core::as_text(data)); break;
            case Tunnel::Kind::kFileRemoved: fs::remove(power_up.options.state / core::as_text(data)); break;
            case Tunnel::Kind::kPowered: connect_guest(); break;
        }
    });
    // receive() returns at the end of the stream, when the guest's last file changes have been
    // stored. _Exit() destroys no locals, which the detached threads still use.
    std::_Exit(shell_status(qemu.wait()));
}

}  // namespace
}  // namespace gw::sim

int main(int argc, char** argv) {
    using namespace gw::sim;
    take_descriptors_of_world();
    const PowerUp power_up = parse_power_up(argc, argv);
    // A write to the tunnel after QEMU has gone then fails with an error, and this process lives
    // on to pass the status on.
    std::signal(SIGPIPE, SIG_IGN);
    // The first two arguments are replaced by the guest's own in boot_command(); those after them
    // go to the guest's program unchanged.
    run(power_up, {argv + 3, argv + argc});
}
