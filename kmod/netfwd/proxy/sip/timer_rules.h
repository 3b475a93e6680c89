// How long a SIP session may live after each message.
#pragma once

#include "kmod/netfwd/proxy/sip/sessions.h"

namespace gw::proxy {

// The message is already among `same_way`. `other_way` has what went the opposite way on the same side.
void prx_sipreq_set(prx_sipses& session, const Messages& same_way, const Messages& other_way,
                    const SipMessage& message);

// For a new session whose first message has started no timer: a stray ACK or response.
void limit_stray_session(prx_sipses& session);

}  // namespace gw::proxy
