/*
 * Moves the program into namespaces of its own and lets single threads change network namespace.
 * Entering forks: the child carries on inside as root, while the parent stays outside to pass on
 * signals and the exit status. The network helpers work on the calling thread alone, by saving a
 * descriptor of its present namespace, switching, and switching back. Namespaces are held as open
 * descriptors.
 */
#include "sim/host/namespaces.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <termios.h>

#include <csignal>

#include "sim/host/process.h"

namespace gw::sim {
namespace {

[[noreturn]] void explain_refusal() {
    fail(std::string{"cannot make a user namespace: "} + std::strerror(errno) +
         "\nThe simulated board needs one. Allow them with"
         "\n    sudo sysctl kernel.unprivileged_userns_clone=1 user.max_user_namespaces=15000"
         "\nor, in a container, start the container with --privileged.");
}

// The first process of a PID namespace is deaf to Ctrl-C, so this one listens for it, and mends the terminal.
[[noreturn]] void wait_outside(pid_t inside, const sigset_t& signals, const termios* terminal) {
    int signal = 0;
    int status = 0;
    // SIGCHLD can also mean that the child has merely stopped, so waitpid() must not block then
    // and the loop goes on. After any other signal the child has been killed, and the wait may
    // block. Killing the first process of a PID namespace ends all the others in it.
    do {
        sigwait(&signals, &signal);
        if (signal != SIGCHLD) kill(inside, SIGKILL);
    } while (waitpid(inside, &status, signal == SIGCHLD ? WNOHANG : 0) != inside);

    if (terminal != nullptr) tcsetattr(STDIN_FILENO, TCSANOW, terminal);
    // Ctrl-C is signal 2 and gives 130, as a shell would report it.
    std::_Exit(signal == SIGCHLD ? shell_status(status) : 128 + signal);
}

}  // namespace

bool write_setting(const std::string& path, const std::string& value) {
    const Descriptor file{open(path.c_str(), O_WRONLY | O_CLOEXEC)};
    return file && write(file.get(), value.data(), value.size()) >= 0;
}

void enter_namespaces() {
    // Both ids are read before unshare(), because in a new user namespace without a map they no
    // longer show the real ones.
    const std::string user = std::to_string(geteuid());
    const std::string group = std::to_string(getegid());
    // An unprivileged process may write gid_map only after setgroups is denied. The map "0 1000 1"
    // makes user 1000 outside appear as 0 inside, for a range of one id.
    if (unshare(CLONE_NEWUSER | CLONE_NEWNET | CLONE_NEWNS | CLONE_NEWIPC | CLONE_NEWPID) != 0 ||
        !write_setting("/proc/self/setgroups", "deny") || !write_setting("/proc/self/uid_map", "0 " + user + " 1") ||
        !write_setting("/proc/self/gid_map", "0 " + group + " 1")) {
        explain_refusal();
    }
    // Otherwise mounts made inside could spread back to the host.
    check(mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr), "making the mounts private");

    termios terminal{};
    // Settings are saved only when this is the terminal's foreground group; a background process
    // that set them would be stopped.
    const bool on_terminal = tcgetpgrp(STDIN_FILENO) == getpgrp() && tcgetattr(STDIN_FILENO, &terminal) == 0;

    sigset_t signals;
    sigset_t before;
    sigemptyset(&signals);
    for (const int signal : {SIGCHLD, SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&signals, signal);
    // Blocked before the fork, so that a signal or an early end of the child stays pending until
    // sigwait() takes it.
    sigprocmask(SIG_BLOCK, &signals, &before);

    // Text still buffered would otherwise exist in both processes after the fork.
    std::fflush(nullptr);
    // The new PID namespace takes in only children, so it is the fork that gives it its first
    // process.
    if (const pid_t inside = check(fork(), "fork"); inside != 0) {
        wait_outside(inside, signals, on_terminal ? &terminal : nullptr);
    }
    sigprocmask(SIG_SETMASK, &before, nullptr);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The old /proc shows the outer process numbers; the mount must be made from inside to show
    // the new ones.
    check(mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr), "mounting /proc");

    const char* path = std::getenv("PATH");
    setenv("PATH", (std::string{path != nullptr ? path : "/usr/bin:/bin"} + ":/usr/sbin:/sbin").c_str(), 1);
}

// A network namespace belongs to a thread, so the path must go by thread-self, not self.
Descriptor current_network() {
    return Descriptor{check(open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC), "opening the network namespace")};
}

Descriptor new_network() {
    const Descriptor home = current_network();
    // This moves the calling thread into the new namespace, so the setting and the `ip` child
    // below act there, until it goes home.
    check(unshare(CLONE_NEWNET), "making a network namespace");
    Descriptor made = current_network();
    write_setting("/proc/sys/net/ipv6/conf/default/disable_ipv6", "1");
    must_run("ip link set lo up");
    enter_network(home.get());
    return made;
}

void enter_network(int network) { check(setns(network, CLONE_NEWNET), "entering a network namespace"); }

void in_network(int network, const std::function<void()>& action) {
    const Descriptor home = current_network();
    enter_network(network);
    action();
    enter_network(home.get());
}

// Another process opens this path, so it names this one by number. It holds only while the
// descriptor stays open here.
std::string network_path(int network) { return "/proc/" + std::to_string(getpid()) + "/fd/" + std::to_string(network); }

}  // namespace gw::sim
