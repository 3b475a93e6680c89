// gwmain-sim: one powered board in one process, with both modules on the user-space kernel.
#include <fcntl.h>

#include "app/gwmain/start_up.h"
#include "kmod/kernel/kernel.h"
#include "sim/board/control_port.h"
#include "sim/board/dsp_wiring.h"
#include "sim/board/ethernet.h"
#include "sim/board/file_system.h"
#include "sim/board/gpio.h"
#include "sim/board/line_ports.h"
#include "sim/board/power_up.h"
#include "sim/board/transceivers.h"
#include "sim/clock/clock.h"
#include "sim/control/control.h"
#include "sim/host/process.h"
#include "sim/kernel/machine.h"
#include "sim/kernel/network.h"
#include "sim/platform/hardware.h"

namespace gw::sim {
namespace {

// "clock speed N" raises the speed until the next power-up.
std::optional<std::string> control_clock(control::Words words) {
    // number() gives none for fewer than two words, so words[0] exists once it has succeeded. At
    // speed 4, "speed 2" is refused and "speed 4" accepted.
    const auto speed = control::number(words, 1);
    if (!speed || words[0] != "speed" || *speed < clock::speed()) return std::nullopt;
    clock::set_speed(*speed);
    return "";
}

void start_models(const BoardOptions& options) {
    control::add("clock", control_clock);
    add_boot_environment_controls();
    wire_dsp([](Bytes frame) { kernel::receive_frame(kernel::Interface::kEth0, frame); });
    kernel::on_transmit(kernel::Interface::kEth1, give_to_dsp);
    start_gpio(options.lines);
    start_transceivers();
    // The options are run as control lines, so every control they may name has to be added before
    // this. The line ports follow, so the models are set up before the first record arrives.
    tell_models(options);
    start_line_ports();
}

[[noreturn]] void run_kernel_timers() {
    for (;;) {
        // Simulated time: at speed 10 the timers run every 5 ms of real time.
        clock::sleep(std::chrono::milliseconds{50});
        kernel::run_timers();
    }
}

void load_modules() {
    start_model_thread("timers", run_kernel_timers);
    if (if_init() != 0) fail("netfwd did not load");
    if (peb_init() != 0) fail("isdnio did not load");
}

}  // namespace
}  // namespace gw::sim

int main(int argc, char** argv) {
    using namespace gw::sim;
    // The order matters here. Namespaces and the root directory apply to threads started later,
    // not to those already running, so create_interfaces() and enter_root() come before
    // start_models() starts the first thread.
    take_descriptors_of_world();
    const auto [options, console] = parse_power_up(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    clock::set_speed(options.speed);

    // Opened while the host's path still leads there; the descriptor stays valid after
    // enter_root().
    set_hardware_directory(Descriptor{check(open(options.state.c_str(), O_PATH | O_CLOEXEC), "the state directory")});
    EthernetPorts ports = create_interfaces();
    close(kWireNamespaceFd);
    enter_root(options.state / "root", console);
    store_keys(options);

    start_models(options);
    load_modules();
    start_ethernet(std::move(ports));
    add_board_controls();
    start_control_port(control::run);
    // Closed only when models, modules, Ethernet and control port have been started; keep it
    // behind them.
    close(kPoweredFd);

    gw::gwmain::run();
}
