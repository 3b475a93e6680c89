#pragma once

#include <filesystem>

#include "sim/host/check.h"
#include "sim/world/poller.h"

namespace gw::sim {

// The console's cable: one pseudo-terminal that is the board's UART and one for the user, joined back to back. The
// board's output is always taken, whether or not anyone listens, and is also kept in console.log.
class SerialCable {
public:
    explicit SerialCable(const std::filesystem::path& state);

    [[nodiscard]] const std::string& board_end() const { return board_.path; }

    void watch(Poller& poller);

private:
    struct Terminal {
        Terminal();

        Descriptor master;
        Descriptor slave;  // held, or the master would hang up whenever nobody has it open
        std::string path;
    };

    void carry_output();
    void carry_keys();

    Terminal board_;
    Terminal user_;
    Descriptor log_;
    std::string keys_;  // typed, and not yet taken by the board
};

}  // namespace gw::sim
