#include "app/callctl/voice/channel.h"

#include "app/callctl/log.h"
#include "app/callctl/nms/line_control.h"
#include "app/callctl/nms/statistics.h"
#include "app/callctl/voice/dsp_media.h"
#include "app/callctl/voice/echo_canceller.h"
#include "app/callctl/voice/fax.h"
#include "app/callctl/voice/gain.h"
#include "app/callctl/voice/pass_through.h"
#include "app/callctl/voice/periodic.h"
#include "app/callctl/voice/requests.h"
#include "app/callctl/voice/start.h"
#include "app/callctl/voice/streams.h"
#include "app/callctl/voice/tone_detection.h"
#include "app/callctl/voice/tones.h"
#include "app/callctl/voice/user_data_trace.h"
#include "app/callctl/voice/voice_path.h"
#include "app/core/console/print.h"
#include "app/core/watchdog.h"

namespace gw::callctl {
namespace {

constexpr int32_t kNoConnection = -1;
constexpr uint8_t kToleratedFailures = 3;

// Tear-downs that failed since the last that succeeded, over all ports.
uint8_t g_oDestroyErrCnt = 0;

PerPort<std::atomic<bool>> g_oDestroyLineValue;
std::atomic<bool> b_channels_looped;

void return_to_idle(Port port) {
    g_uiConId[port] = kNoConnection;
    reset_fax(port);
    reset_streams(port);
    reset_dsp_media(port);
    reset_voice_path(port);
    reset_echo_canceller(port);
    reset_tones(port);
    reset_tone_detection(port);
}

// A DSP that keeps its channels would soon have none left.
void destroy_connection(Port port) {
    const dspctl::DctlRequest request = begin_request(port);
    (void)dspctl::DCTL_DisableConnection(port);
    if (settle_request(port, request, dspctl::DCTL_DestroyConnection(port, request)) == 0) {
        g_oDestroyErrCnt = 0;
        return;
    }
    log_error("Unable to destroy connection\n");
    if (++g_oDestroyErrCnt <= kToleratedFailures) return;

    log_always("Dctl_Destroy_Channel >>> ERROR!!! RESET!!! \r\n");
    core::await_restart();
}

}  // namespace

PerPort<std::atomic<int32_t>> g_uiConId{kNoConnection, kNoConnection, kNoConnection, kNoConnection,
                                        kNoConnection, kNoConnection, kNoConnection, kNoConnection};

void Dctl_Create_Channel(Port port) {
    const auto lock = lock_calls();
    const int32_t connection = CreatePOTSEndPointPort(port, g_uiDevID, dspctl::ConnectionType::kVoip);
    g_uiConId[port] = connection;
    if (connection == kNoConnection) {
        log_error("%%%%%%%%%%%%%%%%%%%%%%%%%%Unable to Create Connection\n");
    } else {
        log_trace("Create Connection[%d]=%d\n", port, connection);
        log_trace("DCTL_RegisterEventCallback >>> ###########\n");
        (void)dspctl::DCTL_RegisterEventCallback(port, dspctl::EventLevel::kConnection,
                                                 apfnConnEventCallbacks_isdm[port]);
    }
    log_trace("Channels Created[%d]=%d $$$$$$$$$$$$$$$$$$$$$$$$$$\n", port, connection);
    if (connection == kNoConnection) return;

    arm_trace(port);
    setEchoCancelMode(port, EchoMode::kVoice);
    Set_PassThru_Cmd(port, Template::kChannelTuning);
    Set_PassThru_Cmd(port, Template::kDetectorTuning);
    Set_PassThru_Gain(port, g_oCurrentGain[port]);
    Set_PassThru_Cmd(port, Template::kFaxToneDetectionOn);
}

bool ensure_connection(Port port, const char* caller) {
    const auto lock = lock_calls();
    if (has_connection(port)) return true;

    Dctl_Create_Channel(port);
    log_trace("%s : Dctl_Create_Channel : %d ****************************** \n", caller, port);
    return has_connection(port);
}

void Dctl_Destroy_Channel(Port port) {
    const auto lock = lock_calls();
    if (!has_connection(port)) return return_to_idle(port);  // a queued digit would make one

    reset_fax(port);  // first, so that a switch in progress starts no thread
    collect_final_statistics(port);
    disarm_trace(port);
    release_streams(port);
    destroy_connection(port);
    log_trace("############################ Port=%d, Connection %d Destroyed \n", port, port);

    return_to_idle(port);
    BlockState requested = BlockState::kRequested;
    g_oBlkChannel[port].compare_exchange_strong(requested, BlockState::kBlocked);
}

void Gateway_Destroy_Channel(Port port) {
    if (!b_channels_looped) g_oDestroyLineValue[port] = true;
}

void General_Gateway_Destroy_Channel(Port port) {
    if (g_oDestroyLineValue[port].exchange(false)) Dctl_Destroy_Channel(port);
}

void SetBchannelLoopBack() {
    const auto lock = lock_calls();
    b_channels_looped = true;
    for (Port port = 0; port < core::MAX_DEV_NO; ++port) {
        Set_PassThru_Cmd(port, Template::kChannelLoopBackOn);
        core::mt_printf("Loop Back ON Line= %d \r\n", port);
    }
}

void ReSetBchannelLoopBack(Port port) {
    b_channels_looped = false;
    Set_PassThru_Cmd(port, Template::kChannelLoopBackOff);
    core::mt_printf("Loop Back OFF Line= %d \r\n", port);
}

void reset_call_state() {
    const auto lock = lock_calls();
    for (Port port = 0; port < core::kMaxChannels; ++port) {
        return_to_idle(port);
        reset_gain(port);
        g_udtrace[port] = false;
        g_oDestroyLineValue[port] = false;
    }
}

}  // namespace gw::callctl
