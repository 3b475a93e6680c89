// gwmain-sim: one powered board in one process. The world (sim/world/) starts it anew for every boot:
//
//     gwmain-sim STATE CONSOLE LINES SPEED [set KEY VALUE | model LINE]...
#include <fcntl.h>

#include <thread>

#include "app/core/config_store.h"
#include "app/gwmain/start_up.h"
#include "kmod/kernel/kernel.h"
#include "sim/board/control_port.h"
#include "sim/board/dsp_wiring.h"
#include "sim/board/ethernet.h"
#include "sim/board/file_system.h"
#include "sim/board/gpio.h"
#include "sim/board/line_ports.h"
#include "sim/board/transceivers.h"
#include "sim/clock/clock.h"
#include "sim/control/control.h"
#include "sim/kernel/machine.h"
#include "sim/platform/hardware.h"
#include "sim/world/options.h"

namespace gw::sim {
namespace {

BoardOptions parse_arguments(const std::vector<std::string>& words) {
    BoardOptions options{words[0], static_cast<unsigned>(std::stoul(words[2])),
                         static_cast<unsigned>(std::stoul(words[3]))};
    for (size_t at = 4; at < words.size(); at += words[at] == "set" ? 3 : 2) {
        if (words[at] == "set") {
            options.config.emplace_back(words.at(at + 1), words.at(at + 2));
        } else {
            options.models.push_back(words.at(at + 1));
        }
    }
    return options;
}

void store_keys(const BoardOptions& options) {
    if (options.config.empty() && std::filesystem::exists("/home/config1")) return;
    core::ConfigParamInit();
    for (const auto& [key, value] : options.config) {
        if (core::ConfigSetParam(key, value) != core::ConfigStatus::kDone) fail("cannot store the key " + key);
    }
    if (core::ConfigCommit() != 0) fail("cannot write the configuration");
}

void start_models(const BoardOptions& options) {
    add_boot_environment_controls();
    wire_dsp();
    start_gpio(options.lines);
    start_transceivers();

    for (const std::string& line : options.models) {
        if (!control::run(line)) fail("no model understands: " + line);
    }
    start_line_ports();
}

[[noreturn]] void run_kernel_timers() {
    for (;;) {
        clock::sleep(std::chrono::milliseconds{50});
        kernel::run_timers();
    }
}

void load_modules() {
    std::thread{run_kernel_timers}.detach();
    if (if_init() != 0) fail("netfwd did not load");
    if (peb_init() != 0) fail("isdnio did not load");
}

}  // namespace
}  // namespace gw::sim

int main(int argc, char** argv) {
    using namespace gw::sim;
    for (const int fd : {kWireNamespaceFd, kLinesFd, kControlFd, kPoweredFd}) {
        if (argc < 5 || fcntl(fd, F_SETFD, FD_CLOEXEC) != 0) fail("this program is started by gwsim");
    }
    const BoardOptions options = parse_arguments({argv + 1, argv + argc});
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    clock::set_speed(options.speed);

    set_hardware_directory(Descriptor{check(open(options.state.c_str(), O_PATH | O_CLOEXEC), "the state directory")});
    EthernetPorts ports = create_interfaces();
    close(kWireNamespaceFd);
    enter_root(options.state / "root", argv[2]);
    store_keys(options);

    start_models(options);
    load_modules();
    start_ethernet(std::move(ports));
    start_control_port();
    close(kPoweredFd);

    gw::gwmain::run();
}
