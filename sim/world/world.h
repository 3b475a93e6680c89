#pragma once

#include <atomic>
#include <mutex>
#include <optional>
#include <thread>

#include "sim/host/process.h"
#include "sim/world/lan.h"
#include "sim/world/line_bus.h"
#include "sim/world/options.h"
#include "sim/world/serial_cable.h"

namespace gw::sim {

// Everything around one board: its files, the LAN, the lines, the console's cable and the power. It boots the board
// anew whenever the watchdog has expired.
class World {
public:
    // Needs enter_namespaces(). The calling thread becomes the host 10.10.10.2 on the LAN. The power is off.
    explicit World(BoardOptions options);
    ~World();

    // Returns when the board's files and interfaces are in place and its firmware is about to start.
    void power_on();
    void power_off();

    [[nodiscard]] const std::filesystem::path& state() const { return options_.state; }
    [[nodiscard]] int boots() const { return boots_; }
    [[nodiscard]] pid_t board_pid();

    // As the firmware has set the line's transceiver up.
    [[nodiscard]] bool board_is_network(unsigned line);

    // The status of waitpid(), if the board has ended by anything but its watchdog.
    [[nodiscard]] std::optional<int> crash();

    // Asks a model inside the board (sim/control/control.h). None when the line is not understood, or the board is off.
    [[nodiscard]] std::optional<std::string> control(const std::string& line);

    void add_host(int network, const std::string& interface, const std::string& address_and_prefix);

    // Runs `action` while the captures hold all that has passed, and do not grow.
    void with_captures_complete(const std::function<void()>& action);

private:
    void run();
    void supervise_board();

    // Gives a descriptor that reads as ended once the board is powered.
    Descriptor boot();

    BoardOptions options_;
    Descriptor lock_;
    Lan lan_;
    LineBus lines_;
    SerialCable console_;
    Descriptor control_listener_;
    Descriptor log_;

    std::mutex mutex_;  // guards all of the above and the next two
    std::optional<Process> board_;
    std::optional<int> crash_;

    std::atomic<int> boots_{0};
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

}  // namespace gw::sim
