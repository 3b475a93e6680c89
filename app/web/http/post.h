// Forms. A peer that is not accepted gets only those fields through whose names begin with ".".
#pragma once

#include "app/web/http/connection.h"

namespace gw::web {

// After every read of a request that begins with POST, until the form is complete or turns out to be multipart.
void _HttpProcessPost(HttpSocket& slot);

// Reads on in a multipart form.
void _HttpProcessMultipartPost(HttpSocket& slot);

}  // namespace gw::web
