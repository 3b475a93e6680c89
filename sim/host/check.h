// The simulator cannot go on without what it asks of the host, so a refusal ends it with the reason.
#pragma once

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/descriptor.h"

namespace gw::sim {

using platform::Descriptor;

[[noreturn]] inline void fail(const std::string& reason) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, reason.c_str());
    std::_Exit(EXIT_FAILURE);
}

// Passes on the result of a system call, unless it is a failure.
inline int check(long result, const std::string& what) {
    if (result < 0) fail(what + ": " + std::strerror(errno));
    return static_cast<int>(result);
}

}  // namespace gw::sim
