/*
 * Replaces the running program with the sandbox script, which receives the program's own path and
 * arguments, preceded by an emulator if the build names one.
 */
#include "tests/support/sandbox.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace gw::test {

const char kSourceDirectory[] = GW_SOURCE_DIR;
const char kBuildDirectory[] = GW_BINARY_DIR;

bool in_sandbox() { return std::getenv("GW_IN_SANDBOX") != nullptr; }

void enter_sandbox(char** argv) {
    if (in_sandbox()) return;

    const std::string script = std::string{kSourceDirectory} + "/tests/support/sandbox";
    const std::string emulator = GW_EMULATOR;
    // Resolved before the exec, because afterwards /proc/self/exe names another program.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe");

    std::vector<const char*> command{script.c_str()};
    if (!emulator.empty()) command.push_back(emulator.c_str());
    command.push_back(self.c_str());
    for (char** argument = argv + 1; *argument != nullptr; ++argument) command.push_back(*argument);
    command.push_back(nullptr);

    execv(script.c_str(), const_cast<char**>(command.data()));
    // Reached only if execv() failed; the program then ends rather than run outside the sandbox.
    std::perror(script.c_str());
    std::_Exit(EXIT_FAILURE);
}

}  // namespace gw::test
