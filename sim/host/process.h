// Child processes on the host. A failure of the host ends the program with a message: see check.h.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace gw::sim {

struct Spawn {
    std::vector<std::string> command;              // looked up in PATH
    std::vector<std::pair<int, int>> descriptors;  // {ours, the number it has in the child}
    bool own_group = true;                         // false leaves it the terminal's keys and signals
};

// A running program. Destroying it kills the program with all its children.
class Process {
public:
    explicit Process(const Spawn& spawn);
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    ~Process();

    [[nodiscard]] pid_t pid() const { return pid_; }

    // The status of waitpid(), once it has ended.
    [[nodiscard]] std::optional<int> poll();
    int wait();

private:
    pid_t pid_ = -1;
    bool own_group_;
    std::optional<int> status_;
};

// The most memory that a running process has had resident, its share of libraries counted in full.
[[nodiscard]] long peak_resident_kb(pid_t pid);

// The simulator's own threads in a board carry names that begin with this; the firmware's keep the program's name. So
// what the models and the bindings cost the host is told apart from what the firmware costs it.
inline constexpr std::string_view kModelThreadPrefix = "sim ";

// A thread that runs until the process ends, named kModelThreadPrefix and `name` (at most 11 characters).
void start_model_thread(std::string_view name, std::function<void()> run);

struct ThreadUsage {
    std::string name;
    uint64_t sleeps = 0;  // times that it gave the processor up of its own accord, each a wake-up to come
    std::chrono::nanoseconds processor{};
};

// What each thread of a running process has used so far, by thread id: empty when the process is gone, or when the
// host's kernel keeps no scheduler statistics.
[[nodiscard]] std::map<pid_t, ThreadUsage> thread_usage(pid_t pid);

struct CommandResult {
    int status = 0;  // as a shell gives it: the exit code, or 128 + the signal
    std::string output;
};

[[nodiscard]] int shell_status(int wait_status);
[[nodiscard]] CommandResult run_shell(const std::string& command);

// For commands that cannot fail on a working host.
void must_run(const std::string& command);

}  // namespace gw::sim
