/*
 * Remembers a nice value, held within -20 to 19, for later reading.
 */
#include "platform/priority.h"

#include <algorithm>

namespace gw::platform {
namespace {

int current = 0;

}  // namespace

int priority() { return current; }

void set_priority(int nice_value) { current = std::clamp(nice_value, -20, 19); }

}  // namespace gw::platform
