// The voice calls, started as on a registered board.
#pragma once

#include <arpa/inet.h>

#include <cstdlib>
#include <fstream>

#include "app/callctl/registration/status.h"
#include "app/callctl/voice/start.h"
#include "app/core/addressing.h"
#include "app/core/board.h"
#include "app/core/settings.h"
#include "kmod/kernel/kernel.h"

namespace gw::test {

// Eight ports at 10.10.10.253, on the DSP model and netfwd. Row n of the SRTP key table is the digit n throughout.
[[nodiscard]] inline bool start_voice_stack() {
    {
        std::ofstream settings{"/etc/gateway.conf", std::ios::app};
        settings << "media_default_key=DEFAULT-KEY-0123456789ab\nmedia_shared_key=abcdefghijklmnopqrstuvwx\n";
        settings << "media_srtp_key_table=";
        for (const char row : std::string{"0123456789a"}) settings << std::string(32, row);
        settings << "\n";
    }
    core::load_settings();
    core::set_board_size(4);
    core::g_dwLocalIpAddr = htonl(ipv4(10, 10, 10, 253));
    core::g_oMacAddress.store({2, 0, 0, 0, 0, 5});
    if (std::system("ip link add eth1 type veth peer name dsp") != 0 || if_init() != 0) return false;

    callctl::reset_call_state();
    callctl::load_media_keys();
    callctl::Dctl_Init_Dev();
    callctl::Status_GWLNK_Msg();
    return true;
}

}  // namespace gw::test
