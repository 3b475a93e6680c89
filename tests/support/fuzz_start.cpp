#include "tests/support/sandbox.h"

// A fuzzer does its own set-up in a static of its test function, so that it happens inside the sandbox.
extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** argv) {
    gw::test::enter_sandbox(*argv);
    return 0;
}
