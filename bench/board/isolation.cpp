/*
 * Moves the process into the simulator's namespaces; the program's arguments play no part.
 */
#include "bench/figures.h"
#include "sim/host/namespaces.h"

void gw::bench::isolate(char** /*argv*/) { sim::enter_namespaces(); }
