// Hands payloads to the application, on /msg/appmain. Only the receive thread sends there, so room that it has seen
// is still there when it delivers.
#pragma once

#include "app/syslink/queue/message.h"

namespace gw::syslink {

struct Delivery {
    PtMessage code = PtMessage::GenCmd;
    uint32_t sub = 0;
    Bytes payload;  // a KORB's batch of commands becomes one message for each record
    uint8_t sender = PT_MSGQ_OBJ_PROT_RX;
};

// Until the application has opened its queue, deliveries are dropped and so always have room.
[[nodiscard]] bool has_room_for(const Delivery& delivery);
void deliver(const Delivery& delivery);

}  // namespace gw::syslink
