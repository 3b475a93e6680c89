#include "app/callctl/voice/port.h"

namespace gw::callctl {
namespace {

std::recursive_mutex call_mutex;

}  // namespace

std::unique_lock<std::recursive_mutex> lock_calls() { return std::unique_lock{call_mutex}; }

}  // namespace gw::callctl
