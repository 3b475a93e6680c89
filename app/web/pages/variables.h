#pragma once

#include "app/web/http/callbacks.h"

namespace gw::web {

// Knows every name: one that is not a status value is a configuration key, and empty when there is no such key.
bool DefaultWebSubstCallback(HttpSubstVar& variable);

}  // namespace gw::web
