// What the board costs its host: the firmware's processor time while it is idle, and memory with every channel busy,
// models included.
#include <benchmark/benchmark.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "bench/figures.h"
#include "sim/gwsim/peers.h"
#include "sim/host/process.h"
#include "sim/world/state_directory.h"

namespace gw::bench {
namespace {

using namespace std::chrono_literals;
using Seconds = std::chrono::duration<double>;

constexpr unsigned kLines = 4;
constexpr unsigned kPorts = 2 * kLines;

bool await(const std::function<bool()>& condition) {
    for (const auto deadline = sim::clock::now() + 60s; !condition(); sim::clock::sleep(10ms)) {
        if (sim::clock::now() > deadline) return false;
    }
    return true;
}

// A new board in real time, with a KORB and a phone on each line.
struct Site {
    static sim::BoardOptions options() {
        const std::filesystem::path directory = sim::program_directory() / "../boards/footprint";
        std::filesystem::remove_all(directory);
        return {.state = directory, .config = {{"ISDMODE", "NT-MODE"}}};
    }

    [[nodiscard]] bool boot() {
        world.power_on();
        return await([this] { return peers.phone(kLines - 1) != nullptr; });
    }

    sim::World world{options()};
    sim::Peers peers{world, kLines};
};

// How a thread of the firmware waits between its passes.
enum class Wait {
    kSleep,      // a relative sleep, as msleep()
    kPoll,       // a poll of sockets on which nothing comes
    kTimedWait,  // a condition variable that nobody signals
};

// The firmware's threads, each waking at the period that the board's design gives it, or at the bound of its wait. An
// idle board does little else, so together they fix the least that idling costs.
struct Waker {
    const char* thread;
    Wait wait;
    std::chrono::milliseconds bound;
    std::chrono::milliseconds pause{0};  // a sleep after the wait

    [[nodiscard]] constexpr double per_second() const {
        const double wakes = pause.count() > 0 ? 2 : 1;
        return wakes * 1000 / static_cast<double>((bound + pause).count());
    }
};
constexpr std::array kWakers{
    Waker{"main loop: a pass, then 10 ms", Wait::kSleep, 10ms},
    Waker{"system-link receive: waits at most 30 ms", Wait::kPoll, 30ms},
    Waker{"system-link transmit: 2 ms while idle", Wait::kSleep, 2ms},
    Waker{"DSP receive: a 3 s select", Wait::kPoll, 3000ms},
    Waker{"UT timer: each second", Wait::kTimedWait, 1000ms},
    Waker{"layer 1: 5 ms passes", Wait::kSleep, 5ms},
    Waker{"layer 2: 10 ms passes", Wait::kSleep, 10ms},
    Waker{"layer 3: 10 ms passes", Wait::kSleep, 10ms},
    Waker{"ISDN timer: 8 ms passes", Wait::kSleep, 8ms},
    Waker{"console side: the tick checked every 100 ms", Wait::kSleep, 100ms},
    Waker{"line monitor: 5 ms while nothing happens", Wait::kSleep, 5ms},
    Waker{"maintenance login: a key looked for every 5 ms", Wait::kSleep, 5ms},
    Waker{"cabinet monitor, stopped: 5 ms", Wait::kSleep, 5ms},
    Waker{"web server: a 1 s select, then 20 ms", Wait::kPoll, 1000ms, 20ms},
    Waker{"LLDP agent: a 1 s select", Wait::kPoll, 1000ms},
    Waker{"proxy expiry: every 200 jiffies", Wait::kTimedWait, 1000ms},
};
constexpr double kFirmwareWakes = [] {
    double sum = 0;
    for (const Waker& waker : kWakers) sum += waker.per_second();
    return sum;
}();

// Lets the bare threads run in the floor's windows and holds them, without a wake-up, in the board's.
class Gate {
public:
    void open() { set(open_, true); }
    void shut() { set(open_, false); }
    void end() { set(ended_, true); }

    // Waits while it is shut; false once it has ended.
    bool pass() {
        std::unique_lock lock{mutex_};
        changed_.wait(lock, [this] { return open_ || ended_; });
        return !ended_;
    }

private:
    void set(bool& flag, bool value) {
        {
            const std::lock_guard lock{mutex_};
            flag = value;
        }
        changed_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
    bool ended_ = false;
};

// One thread that does nothing but wait as one of the firmware's threads waits, and for as long.
class BareThread {
public:
    BareThread(const Waker& waker, Gate& gate) : thread_{[this, &waker, &gate] { run(waker, gate); }} {}
    BareThread(const BareThread&) = delete;
    BareThread& operator=(const BareThread&) = delete;
    ~BareThread() { thread_.join(); }

    // 0 until it has started.
    [[nodiscard]] pid_t id() const { return id_.load(); }

private:
    void run(const Waker& waker, Gate& gate) {
        id_ = gettid();
        const sim::Descriptor quiet{::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)};
        std::mutex mutex;
        std::condition_variable never;
        while (gate.pass()) {
            switch (waker.wait) {
                case Wait::kSleep: std::this_thread::sleep_for(waker.bound); break;
                case Wait::kPoll: {
                    pollfd wanted{quiet.get(), POLLIN, 0};
                    const auto nanoseconds = std::chrono::nanoseconds{waker.bound}.count();
                    const timespec limit{nanoseconds / 1'000'000'000, nanoseconds % 1'000'000'000};
                    ::ppoll(&wanted, 1, &limit, nullptr);
                    break;
                }
                case Wait::kTimedWait: {
                    std::unique_lock lock{mutex};
                    never.wait_for(lock, waker.bound);
                    break;
                }
            }
            if (waker.pause.count() > 0) std::this_thread::sleep_for(waker.pause);
        }
    }

    std::atomic<pid_t> id_{0};
    std::thread thread_;
};

struct Usage {
    Seconds processor{};
    double sleeps = 0;

    Usage& operator+=(const Usage& other) {
        processor += other.processor;
        sleeps += other.sleeps;
        return *this;
    }
};

using Threads = std::map<pid_t, sim::ThreadUsage>;

// What the threads that `chosen` picks used from one reading to the next.
template <typename Chosen>
Usage usage_between(const Threads& before, const Threads& after, Chosen chosen) {
    Usage usage;
    for (const auto& [thread, now] : after) {
        if (!chosen(thread, now)) continue;
        const auto earlier = before.find(thread);
        const sim::ThreadUsage then = earlier == before.end() ? sim::ThreadUsage{} : earlier->second;
        usage.processor += now.processor - then.processor;
        usage.sleeps += static_cast<double>(now.sleeps - then.sleeps);
    }
    return usage;
}

bool is_model(pid_t /*thread*/, const sim::ThreadUsage& usage) {
    return usage.name.starts_with(sim::kModelThreadPrefix);
}
bool is_firmware(pid_t thread, const sim::ThreadUsage& usage) { return !is_model(thread, usage); }

// The board's floor: a bare thread in this process for each of the firmware's threads, all of them running while it is
// open, as the board's threads do.
class Floor {
public:
    Floor() {
        for (const Waker& waker : kWakers) threads_.push_back(std::make_unique<BareThread>(waker, gate_));
        for (const auto& thread : threads_) {
            while (thread->id() == 0) std::this_thread::yield();
            ids_.push_back(thread->id());
        }
        start_ = sim::thread_usage(getpid());
    }
    Floor(const Floor&) = delete;
    Floor& operator=(const Floor&) = delete;
    ~Floor() { gate_.end(); }

    void open() { gate_.open(); }
    void shut() { gate_.shut(); }

    // Since it was made.
    [[nodiscard]] Usage used() const {
        return usage_between(start_, sim::thread_usage(getpid()), [this](pid_t thread, const sim::ThreadUsage&) {
            return std::find(ids_.begin(), ids_.end(), thread) != ids_.end();
        });
    }

private:
    Gate gate_;
    std::vector<std::unique_ptr<BareThread>> threads_;
    std::vector<pid_t> ids_;
    Threads start_;
};

struct Window {
    Usage firmware;
    Usage models;
    Seconds length{};

    Window& operator+=(const Window& other) {
        firmware += other.firmware;
        models += other.models;
        length += other.length;
        return *this;
    }
};

Window board_window(pid_t board, Seconds length) {
    const Threads before = sim::thread_usage(board);
    const auto start = sim::clock::now();
    sim::clock::sleep(std::chrono::duration_cast<sim::clock::Duration>(length));
    const Threads after = sim::thread_usage(board);
    return {usage_between(before, after, is_firmware), usage_between(before, after, is_model),
            sim::clock::now() - start};
}

Seconds floor_window(Floor& floor, Seconds length) {
    const auto start = sim::clock::now();
    floor.open();
    sim::clock::sleep(std::chrono::duration_cast<sim::clock::Duration>(length));
    floor.shut();
    return sim::clock::now() - start;
}

// The firmware's share of a core while the board idles, beside its floor. The two take turns in windows of half a
// second, so that both see the same host; the board runs throughout, the bare threads only in theirs. The firmware's
// wake-ups are a row of their own, beside what the periods add up to: a thread too many or a period too short shows
// there whatever the host.
void idle_board_processor(benchmark::State& state) {
    constexpr Seconds kWindow{0.5};
    Site site;
    if (!site.boot()) return state.SkipWithError("the board did not register");
    const pid_t board = site.world.board_pid();
    if (sim::thread_usage(board).empty())
        return state.SkipWithError("the host's kernel keeps no processor time per thread");

    Floor floor;
    Window board_windows;
    Seconds floor_windows{};
    for ([[maybe_unused]] auto iteration : state) {
        board_windows += board_window(board, kWindow);
        floor_windows += floor_window(floor, kWindow);
    }
    const Usage bare = floor.used();

    const Seconds length = board_windows.length;
    const auto share = [](const Usage& usage, Seconds over) { return 100 * usage.processor / over; };
    const auto rate = [](const Usage& usage, Seconds over) { return usage.sleeps / over.count(); };
    state.counters["figure"] = share(board_windows.firmware, length);
    state.counters["floor_wakes"] = rate(bare, floor_windows);
    state.counters["models"] = share(board_windows.models, length);
    state.counters["models_wakes"] = rate(board_windows.models, length);
    state.SetLabel("% of a core");
    report("floor_board_threads", share(bare, floor_windows), "% of a core");
    report("idle_board_wakes", rate(board_windows.firmware, length), "/s");
    report("wakes_of_the_periods", kFirmwareWakes, "/s");
}
BENCHMARK(idle_board_processor)->Iterations(20)->Apply(on_its_own);

void memory_with_8_calls(benchmark::State& state) {
    Site site;
    if (!site.boot()) return state.SkipWithError("the board did not register");

    for (unsigned port = 0; port < kPorts; ++port) {
        const auto phone = site.peers.phone(port / 2);
        phone->dial({"201", port % 2 + 1});
        phone->station().speak(static_cast<sim::phone::BChannel>(port % 2), sim::far_party::sine_voice(440));
        const bool heard = await([&] {
            const auto party = site.peers.far_party(port);
            return party && !party->packets().empty();
        });
        if (!heard) return state.SkipWithError("a call sent no RTP");
    }
    for ([[maybe_unused]] auto iteration : state) sim::clock::sleep(1s);
    state.counters["figure"] = static_cast<double>(sim::peak_resident_kb(site.world.board_pid())) / 1024;
    state.SetLabel("MB");
}
BENCHMARK(memory_with_8_calls)->Iterations(5)->Apply(on_its_own);

// Each of the firmware's passes does a little beside its wake-up: over runs on a quiet host and on a loaded one the
// board took 1.15 to 1.51 times its floor, and 1.57 to 2.19 with a 100 us spin in each pass of the main loop.
const Comparison processor{"idle_board_processor", "floor_board_threads", 1.55};
const Comparison wakes{"idle_board_wakes", "wakes_of_the_periods", 1.05};
const Comparison memory{"memory_with_8_calls", 16.0};

}  // namespace
}  // namespace gw::bench
