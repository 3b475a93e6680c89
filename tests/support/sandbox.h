#pragma once

namespace gw::test {

// Starts this program again inside tests/support/sandbox, unless it is there already. Unit tests, fuzzers and
// benchmarks call it first, because the firmware writes /home and /etc, changes routes and makes SysV queues.
void enter_sandbox(char** argv);
[[nodiscard]] bool in_sandbox();

// The checkout, and the build tree of this program. Both are visible inside the sandbox.
extern const char kSourceDirectory[];
extern const char kBuildDirectory[];

}  // namespace gw::test
