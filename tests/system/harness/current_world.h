#pragma once

#include "sim/world/world.h"

namespace gw::test {

// The world of the Board that exists now, or null.
extern sim::World* current_world;

}  // namespace gw::test
