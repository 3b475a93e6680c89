// What gwmain-sim and the board under QEMU do alike at power-up. The world starts either anew for every boot:
//
//     PROGRAM STATE CONSOLE LINES SPEED [set KEY VALUE | model LINE]...
#pragma once

#include "sim/world/options.h"

namespace gw::sim {

struct PowerUp {
    BoardOptions options;
    std::filesystem::path console;
};

[[nodiscard]] PowerUp parse_power_up(int argc, char** argv);

// Ends the program unless it has the descriptors of sim/host/board_link.h, and keeps them from its children.
void take_descriptors_of_world();

// Gives eth0 the addresses of the boot environment and brings it up, as the boot scripts do.
void configure_eth0();

// Both inside the board's root: the keys of the options go to the configuration store, and their lines to the models.
void store_keys(const BoardOptions& options);
void tell_models(const BoardOptions& options);

}  // namespace gw::sim
