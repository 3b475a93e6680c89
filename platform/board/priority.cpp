#include "platform/priority.h"

#include <sys/resource.h>
#include <unistd.h>

namespace gw::platform {

int priority() { return getpriority(PRIO_PROCESS, getpid()); }

void set_priority(int nice_value) { setpriority(PRIO_PROCESS, getpid(), nice_value); }

}  // namespace gw::platform
