#pragma once

#include <filesystem>

namespace gw::sim {

// The folder of the running program, which holds its sister programs.
[[nodiscard]] std::filesystem::path program_directory();

// Makes the directory of a new board, with the factory files and keys of its own; leaves an old one as it is. Gives
// its absolute path. The key that signs images for the board is signing.key there, out of the board's reach.
[[nodiscard]] std::filesystem::path prepare_state_directory(const std::filesystem::path& state);

}  // namespace gw::sim
