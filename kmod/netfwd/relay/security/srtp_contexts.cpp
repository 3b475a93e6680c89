/*
 * Holds the receive and transmit lists, and moves waiting keys into place once the current ones
 * are no longer valid.
 */
#include "kmod/netfwd/relay/security/srtp_contexts.h"

#include <utility>

namespace gw::relay {

constinit SrtpList srtp_head_rx;
constinit SrtpList srtp_head_tx;

void srtp_copy_session(srtp_ctx& context) {
    if (context.keys.valid || !context.next_keys.valid) return;
    context.keys = std::move(context.next_keys);
    // The move leaves this flag set, and the same keys would be taken again.
    context.next_keys.valid = false;
}

}  // namespace gw::relay
