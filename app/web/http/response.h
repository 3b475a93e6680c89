// Responses. Every one has status 200; what cannot be served only closes the connection.
#pragma once

#include <string_view>

#include "app/web/http/connection.h"

namespace gw::web {

// These three prepare a response: a file of /home/http, a page that a form has made, and a page that sends the browser
// on to `target`.
void _HttpStartSendFile(HttpSocket& slot, std::string_view name);
void start_generated_page(HttpSocket& slot, Descriptor page);
void _HttpRedirect(HttpSocket& slot, std::string_view target);

// Sends the next piece, and closes the connection after the last.
void continue_response(HttpSocket& slot);

}  // namespace gw::web
