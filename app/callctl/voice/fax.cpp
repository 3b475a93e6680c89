#include "app/callctl/voice/fax.h"

#include <list>
#include <utility>

#include "app/callctl/board/settings.h"
#include "app/callctl/gwlnk/sender.h"
#include "app/callctl/hooks.h"
#include "app/callctl/log.h"
#include "app/callctl/registration/korb.h"
#include "app/callctl/voice/channel.h"
#include "app/callctl/voice/commands.h"
#include "app/callctl/voice/dsp_media.h"
#include "app/callctl/voice/echo_canceller.h"
#include "app/callctl/voice/gain.h"
#include "app/callctl/voice/pass_through.h"
#include "app/callctl/voice/relay_path.h"
#include "app/callctl/voice/requests.h"
#include "app/callctl/voice/streams.h"
#include "app/callctl/voice/tone_detection.h"
#include "app/callctl/voice/user_data_trace.h"
#include "app/core/console/print.h"
#include "app/core/guarded.h"
#include "app/core/ut/threads.h"

namespace gw::callctl {
namespace {

using core::mt_printf;

constexpr uint32_t kNoRequest = 0;
constexpr uint16_t kAllSwitchReasons = 63;

PerPort<bool> bAppSwitchToT38;
PerPort<bool> bAppModeChange;  // the switch was accepted: no other is tried
PerPort<bool> g_bSendT38FaxStart;

// The switch whose completion is awaited. The completion takes it.
PerPort<std::atomic<uint32_t>> iT38LocalSwitchReqId;

// The call's latest switch. A thread that finds another here has outlived its call.
PerPort<uint32_t> latest_switch;

struct FaxThread {
    core::UT_Thread thread;
    std::atomic<bool> g_FaxIPUDPFlag{false};  // it has let go of the call lock for good, so joining it cannot block
};

// A list, because the thread of a call that has ended may still be waiting for the lock.
PerPort<core::Guarded<std::list<FaxThread>>> tFaxUDPThread;

void send_fax_event(Port port, FaxTone tone) { send_event(port, GWS_EVT_FAX_TONE, bytes_of(tone)); }

void setT38FaxMode(Port port) {
    va_updateRealyClearSSRC(port, current_leg(port));
    if (g_bNonAdaptJitterSet[port]) return;

    log_always("<<<<<<<<< setT38FaxMode >>>>>>>>>>>\r\n");
    g_bNonAdaptJitterSet[port] = true;
    setEchoCancelMode(port, EchoMode::kFax);
    Set_PassThru_Gain(port, kUnityGainLevel);
}

// 0 also when T.38 is disabled; -1 when the library refuses.
int SendSwitchToT38(Port port) {
    if (!g_T38Enable) return 0;
    bAppSwitchToT38[port] = true;
    setT38FaxMode(port);

    const dspctl::DctlRequest request = begin_request(port, true);
    iT38LocalSwitchReqId[port] = latest_switch[port] = request.ReqId;
    const int status = settle_request(port, request, dspctl::DCTL_SwitchToT38(port, std::nullopt, request));
    if (!dspctl::accepted(status)) {
        log_error("TEST SendSwitchToT38: DCTL_SwitchToT38 Failed Err = %d\n", status);
        return -1;
    }
    if (!is_zt_system()) send_fax_event(port, FaxTone::kT38Started);
    log_trace("SendSwitchToT38 : DCTL_SwitchToT38 for Connection %d success:", port);
    return 0;
}

void switch_on_tone(Port port, const char* tone) {
    if (bAppModeChange[port]) return;
    mt_printf("Fax_Tone_Control %s Mode Fax\r\n", tone);
    if (const int status = SendSwitchToT38(port); status != 0) {
        log_error("TEST General : SendSwitchToT38 on %s Failed Err = %d\n", tone, status);
        return;
    }
    log_trace("TEST General : SendSwitchToT38 on %s for Connection %d success:", tone, port);
    bAppModeChange[port] = true;
}

void switch_on_complete(Port port) {
    log_always("eCOMPLETE is received from KORB\r\n");
    if (bAppModeChange[port]) return;
    if (const int status = SendSwitchToT38(port); status != 0) {
        log_trace("USER General : SendSwitchToT38 on eCOMPLETE Failed Err = %d\r\n", status);
        return;
    }
    log_trace("SendSwitchToT38 on eCOMPLETE for Connection %d success\r\n", port);
    bAppModeChange[port] = true;
}

bool SendConfigureT38(Port port, const dspctl::T38Options& options) {
    log_trace("TEST General : SendConfigureT38\n");
    const dspctl::DctlRequest request = begin_request(port);
    if (settle_request(port, request, dspctl::DCTL_ConfigureT38Options(port, options, request)) != 0) {
        log_error("TEST SendConfigureT38: DCTL_ConfigureT38Options Failed\n");
        return false;
    }
    log_trace("TEST SendConfigureT38: Successful DCTL_ConfigureT38Options for Conn: %d", port);
    return true;
}

bool configure_fax_connection(Port port) {
    arm_fax_trace(port);
    for (const Template setting : {Template::kFaxOptions, Template::kFaxLevel, Template::kFaxSetting}) {
        Set_PassThru_Cmd(port, setting);
    }
    if (!is_zt_system()) return true;

    const dspctl::T38Options options{
        .keep_existing = true, .options = {}, .automatic_switch = true, .switch_reasons = kAllSwitchReasons};
    if (!SendConfigureT38(port, options)) {
        mt_printf("Unable to ConfigureT38Options for Conn: %d\n", port);
        return false;
    }
    mt_printf("DCTL_ConfigureT38Options for Conn: %d Success\n", port);
    return true;
}

// The body of the fax thread: the new connection has no settings and no addresses, and is not enabled.
void SetFaxIPUDP(Port port, uint32_t switch_request) {
    const auto lock = lock_calls();
    if (latest_switch[port] != switch_request) return;

    mt_printf("Configuring FAX Ports ucCID : %d\r\n", port);
    if (!configure_fax_connection(port)) return;

    const Leg leg = current_leg(port);
    const dspctl::ConnIpParams addresses = connection_addresses(board_endpoint(port, leg), relay_endpoint(port, leg));
    dspctl::DctlRequest request = begin_request(port);
    if (settle_request(port, request, dspctl::DCTL_SetConnIpParams(port, addresses, request)) != 0) {
        mt_printf("Error in sending Commands thru DCTL_SetConnDestIpUdp for channel\r\n");
        return;
    }

    request = begin_request(port);
    if (settle_request(port, request, dspctl::DCTL_EnableConnection(port, request)) != 0) {
        mt_printf("USER Pots2Pots : DCTL_EnableConnection Failed for connId %d\r\n", port);
        return;
    }
    mt_printf("Enabled Connection: %d\r\n", port);
    g_bSendT38FaxStart[port] = true;
}

void start_fax_thread(Port port, uint32_t switch_request) {
    tFaxUDPThread[port].update([&](std::list<FaxThread>& threads) {
        FaxThread& entry = threads.emplace_back();
        entry.thread = core::UT_ThreadCreate([port, switch_request, &entry] {
            SetFaxIPUDP(port, switch_request);
            entry.g_FaxIPUDPFlag = true;
        });
        if (!entry.thread) threads.pop_back();
    });
}

void enter_fax_handling(Port port) {
    log_always("<<<<<<<<< AUTO FAX MODE >>>>>>>>>>>\r\n");
    g_bNonAdaptJitterSet[port] = true;
    if (g_T38Enable) {
        va_updateRealyClearSSRC(port, current_leg(port));
        log_always("T38:va_updateRealyClearSSRC\r\n");
    }
    setEchoCancelMode(port, EchoMode::kFax);
    Set_PassThru_Cmd(port, Template::kPacketOptions);
    Set_PassThru_Gain(port, kUnityGainLevel);
}

}  // namespace

void Fax_Tone_Control(Port port, Bytes body) {
    if (body.empty() || CheckIdleStateToServiceFaxTone(port)) return;

    const auto lock = lock_calls();
    switch (FaxTone{body.front()}) {
        case FaxTone::kCalling:
            ensure_connection(port, "put_keyset_tx_queue");
            mt_printf("Fax_Tone_Control CNG \r\n");
            break;
        case FaxTone::kAnswer:
            send_fax_event(port, FaxTone::kComplete);
            log_always("Send eCOMPLETE EVT to KORB\r\n");
            ensure_connection(port, "put_keyset_tx_queue");
            mt_printf("Fax_Tone_Control ANS %2x\r\n", raw(heard_fax_tone(port).value_or(FaxTone::kComplete)));
            switch_on_tone(port, "eLOCAL_ANS");
            break;
        case FaxTone::kV21Flags: switch_on_tone(port, "eLOCAL_V21"); break;
        case FaxTone::kComplete: switch_on_complete(port); break;
        default: break;
    }
}

bool t38_switch_requested(Port port) { return bAppSwitchToT38[port]; }

bool complete_t38_switch(Port port, uint32_t request, bool succeeded, int status) {
    if (uint32_t awaited = request; !iT38LocalSwitchReqId[port].compare_exchange_strong(awaited, kNoRequest)) {
        return false;
    }
    if (!succeeded) {
        log_trace("Unable to complete switchover (%d)\n", status);
        return true;
    }
    mt_printf("uiTag = %d\r\n", static_cast<int>(request));
    mt_printf("iT38RemSwitchReqId = %d\r\n", -1);
    mt_printf("iT38LocalSwitchReqId = %d\r\n", static_cast<int>(request));
    log_trace("SUCCESS for Remote Switch\n");
    start_fax_thread(port, request);
    return true;
}

void report_fax_events(Port port) {
    if (const auto tone = take_fax_tone(port)) {
        if (!g_bNonAdaptJitterSet[port]) enter_fax_handling(port);
        if (g_T38Enable) send_fax_event(port, *tone);
    }
    if (std::exchange(g_bSendT38FaxStart[port], false)) send_fax_event(port, FaxTone::kT38Started);
}

void General_Gateway_SetFaxIPUDP(Port port) {
    tFaxUDPThread[port].update([](std::list<FaxThread>& threads) {
        while (!threads.empty() && threads.front().g_FaxIPUDPFlag) {
            core::UT_ThreadJoin(threads.front().thread);
            threads.pop_front();
        }
    });
}

void reset_fax(Port port) {
    bAppSwitchToT38[port] = false;
    bAppModeChange[port] = false;
    g_bSendT38FaxStart[port] = false;
    iT38LocalSwitchReqId[port] = latest_switch[port] = kNoRequest;
}

}  // namespace gw::callctl
