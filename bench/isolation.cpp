/*
 * Enters the tests' sandbox with the program's arguments, before main() reads them.
 */
#include "bench/figures.h"
#include "tests/support/sandbox.h"

void gw::bench::isolate(char** argv) { test::enter_sandbox(argv); }
