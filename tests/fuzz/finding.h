// A fuzzer's own assertion: a finding is a crash, which libFuzzer keeps with its input.
#pragma once

#include <cstdlib>

namespace gw::test {

inline void require(bool condition) {
    if (!condition) std::abort();
}

}  // namespace gw::test
