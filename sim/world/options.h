#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace gw::sim {

struct BoardOptions {
    std::filesystem::path state;
    unsigned lines = 4;
    unsigned speed = 1;

    // Stored before the first power-up.
    std::vector<std::pair<std::string, std::string>> config;

    // Lines for the models (sim/control/control.h), run at every power-up before the firmware starts.
    std::vector<std::string> models;

    // Under QEMU, on the real modules. Of the models only the DSP and the boot environment can then be told anything.
    bool kernel = false;
};

}  // namespace gw::sim
