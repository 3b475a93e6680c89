#pragma once

#include "app/web/http/connection.h"

namespace gw::web {

// Serves a connection whose socket is ready: reads on in its request, or sends on in its response.
void _HttpProcessSocket(HttpSocket& slot);

}  // namespace gw::web
