#include "app/isdn/l1l2/stack.h"

#include "app/core/board.h"
#include "app/core/clock.h"
#include "app/core/config_store.h"
#include "app/core/ut/threads.h"
#include "app/isdn/l1l2/hooks.h"
#include "app/isdn/l1l2/lapd/layer2.h"
#include "app/isdn/l1l2/layer1.h"
#include "app/isdn/l1l2/lines.h"
#include "app/isdn/l1l2/mailbox.h"
#include "app/isdn/l1l2/primitives.h"
#include "app/isdn/l1l2/timer_thread.h"
#include "app/isdn/l1l2/timers.h"
#include "common/abi/gpio.h"
#include "platform/devices.h"

namespace gw::isdn {

void prepare_stack() {
    const uint8_t mode = core::ISDN_ModeDetectFromConfigData();
    G_LineIntMode = mode;
    platform::write_device(core::devgpio, abi::GPIO_WR_LINE_MODE, bytes_of(mode));

    init_timer_pools();
    init_primitive_rings();
    COM_InitQ(L2TOL3Q);
    for (COM_QUEUE& queue : L3TOL2Q) COM_InitQ(queue);
}

void ISDN_CreateThread() {
    for (void (*thread)() : std::array<void (*)(), 4>{_layer_1, _lapd_2, _layer_3, _tmrtask_t}) {
        core::start_thread(thread);
        core::msleep(1);
    }
}

void ISDN_Initialization() {
    prepare_stack();
    ISDN_CreateThread();
}

}  // namespace gw::isdn
