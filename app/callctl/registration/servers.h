// The call-control servers that may take the KORB's place: up to eight regional ones (QRS) and a local one (QNS). The
// KORB names them in GWS_IE_EXTENSION. Main thread.
#pragma once

#include <string>

#include "app/callctl/gwlnk/ies.h"

namespace gw::callctl {

// A list that is shorter than the one before leaves the entries behind it as they were.
void learn_servers_of_call_id_set(IeList ies);
void learn_servers_of_restart(IeList ies);

// Where the restart command says that the KORB has moved to the server at `address`, that server becomes the KORB.
void follow_korb_move(IeList ies, const std::string& address);

[[nodiscard]] bool is_korb_or_local_server(const std::string& address);
[[nodiscard]] bool is_regional_server(const std::string& address);

}  // namespace gw::callctl
