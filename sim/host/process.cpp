/*
 * Starts, watches and kills child processes, and reads from /proc what a process and its threads
 * have used. A Process remembers its wait status once poll() or wait() has collected it, since the
 * kernel hands it out only once. The shell helpers are built on it: must_run() uses run_shell(),
 * which collects the output through a pipe and then waits.
 */
#include "sim/host/process.h"

#include <fcntl.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/wait.h>

#include <array>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>

#include "sim/host/sockets.h"

namespace gw::sim {

Process::Process(const Spawn& spawn) : own_group_(spawn.own_group) {
    // By way of high numbers, so that placing one descriptor cannot overwrite the source of another.
    constexpr int kSpareNumbers = 64;
    std::vector<Descriptor> copies;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // With the pairs {4, 3} and {3, 4}, a direct copy of 4 to 3 would destroy the source of the
    // second pair. The copies close on exec, while those that dup2 makes in the child stay open.
    for (const auto& [ours, theirs] : spawn.descriptors) {
        copies.emplace_back(check(fcntl(ours, F_DUPFD_CLOEXEC, kSpareNumbers), "dup"));
        posix_spawn_file_actions_adddup2(&actions, copies.back().get(), theirs);
    }

    sigset_t all;
    sigfillset(&all);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Signals that this process ignores would stay ignored in the program, so all are put back to
    // their defaults.
    posix_spawnattr_setsigdefault(&attributes, &all);
    // A new session also makes a process group numbered like the child, which the destructor
    // relies on to kill them all.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | (own_group_ ? POSIX_SPAWN_SETSID : 0));

    std::vector<char*> arguments;
    arguments.reserve(spawn.command.size() + 1);
    for (const std::string& word : spawn.command) arguments.push_back(const_cast<char*>(word.c_str()));
    arguments.push_back(nullptr);

    const int error = posix_spawnp(&pid_, arguments[0], &actions, &attributes, arguments.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // posix_spawnp() returns its error instead of setting errno.
    if (error != 0) fail("cannot run " + spawn.command[0] + ": " + std::strerror(error));
}

Process::~Process() {
    // The group is killed even when its first process has already ended, for its children may
    // still run.
    if (own_group_) kill(-pid_, SIGKILL);
    // Once the status has been collected, the number may belong to another process, so it is
    // signalled only before that.
    if (!status_) kill(pid_, SIGKILL);
    wait();
}

std::optional<int> Process::poll() {
    if (int status = 0; !status_ && waitpid(pid_, &status, WNOHANG) == pid_) status_ = status;
    return status_;
}

int Process::wait() {
    for (int status = 0; !status_;) {
        // A wait that a signal interrupts is tried again.
        if (waitpid(pid_, &status, 0) == pid_ || errno != EINTR) status_ = status;
    }
    return *status_;
}

long peak_resident_kb(pid_t pid) {
    std::ifstream status{"/proc/" + std::to_string(pid) + "/status"};
    std::string word;
    // Without such a line the stream runs out, the read below fails and the result is 0.
    while (status >> word && word != "VmHWM:") {
    }
    long kilobytes = 0;
    status >> kilobytes;
    return kilobytes;
}

void start_model_thread(std::string_view name, std::function<void()> run) {
    std::thread thread{std::move(run)};
    // Linux allows 15 characters in a thread's name: the prefix takes 4 and leaves 11.
    pthread_setname_np(thread.native_handle(), (std::string{kModelThreadPrefix} + std::string{name}).c_str());
    thread.detach();
}

std::map<pid_t, ThreadUsage> thread_usage(pid_t pid) {
    std::map<pid_t, ThreadUsage> threads;
    std::error_code error;
    // With an error code, a process that is gone gives an empty range instead of an exception.
    for (const auto& task : std::filesystem::directory_iterator{"/proc/" + std::to_string(pid) + "/task", error}) {
        ThreadUsage usage;
        std::ifstream comm{task.path() / "comm"};
        std::getline(comm, usage.name);
        std::ifstream status{task.path() / "status"};
        for (std::string word; status >> word;) {
            if (word == "voluntary_ctxt_switches:") status >> usage.sleeps;
        }
        int64_t nanoseconds = -1;  // the first figure of schedstat: time on the processor
        std::ifstream{task.path() / "schedstat"} >> nanoseconds;
        if (nanoseconds < 0) continue;  // ended meanwhile, or no statistics
        usage.processor = std::chrono::nanoseconds{nanoseconds};
        threads[std::stoi(task.path().filename())] = std::move(usage);
    }
    return threads;
}

// A child killed by signal 9 gives 137; one that calls exit(3) gives 3.
int shell_status(int wait_status) {
    return WIFSIGNALED(wait_status) ? 128 + WTERMSIG(wait_status) : WEXITSTATUS(wait_status);
}

CommandResult run_shell(const std::string& command) {
    std::array<int, 2> ends{};
    check(pipe2(ends.data(), O_CLOEXEC), "pipe");
    const Descriptor reading{ends[0]};
    Descriptor writing{ends[1]};
    Process shell{{{"sh", "-c", command}, {{writing.get(), STDOUT_FILENO}}, false}};
    // While this end is open the pipe never reports its end, and the read below would not finish.
    writing.reset();

    // Reading comes before waiting, because a child with more output than the pipe holds would
    // block and never end.
    std::string output = read_to_end(reading.get());
    return {shell_status(shell.wait()), std::move(output)};
}

void must_run(const std::string& command) {
    if (run_shell(command).status != 0) fail("this failed: " + command);
}

}  // namespace gw::sim
