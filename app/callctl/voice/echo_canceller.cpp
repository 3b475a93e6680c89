#include "app/callctl/voice/echo_canceller.h"

#include <optional>

#include "app/callctl/board/settings.h"
#include "app/callctl/log.h"
#include "app/callctl/registration/korb.h"
#include "app/callctl/voice/channel.h"
#include "app/callctl/voice/commands.h"
#include "app/callctl/voice/pass_through.h"
#include "app/callctl/voice/relay_path.h"
#include "app/callctl/voice/streams.h"
#include "app/core/console/print.h"

namespace gw::callctl {
namespace {

// The body of the command: a kind, and for the first kind a value.
constexpr uint8_t kKindCanceller = 1;
constexpr uint8_t kKindModem = 3;
constexpr uint8_t kValueFax = 0;
constexpr uint8_t kValueVoice = 1;
constexpr uint8_t kValueOff = 255;

// The mode in force; none after a tear-down, so that the next request always acts.
//
// A ZT system's commands read the same state as a flag: "enabled" is kOff here and "disabled" is kVoice. So after a
// channel's creation its first "voice" command still sends the template.
PerPort<std::optional<EchoMode>> g_bEchoCancelDisabled;
constexpr EchoMode kZtEnabled = EchoMode::kOff;
constexpr EchoMode kZtDisabled = EchoMode::kVoice;

PerPort<bool> g_ModemFlag;

std::optional<Template> jitter_buffer_for(Port port, EchoMode mode) {
    if (mode == EchoMode::kVoice) return Template::kAdaptiveJitterBuffer;
    if (g_ModemFlag[port]) return Template::kModemJitterBuffer;
    if (mode == EchoMode::kFax || g_bNonAdaptJitterSet[port]) return Template::kFaxJitterBuffer;
    return std::nullopt;
}

void enter_modem_mode(Port port) {
    g_ModemFlag[port] = true;
    log_trace("......   dctl_call1 :: FAX_TONE_DETECT_DISABLE\n");
    Set_PassThru_Cmd(port, Template::kFaxToneDetectionOff);
    g_bNonAdaptJitterSet[port] = true;
    Set_PassThru_Cmd(port, Template::kModemJitterBuffer);
    Set_PassThru_EchoCancel(port, false);
    g_bEchoCancelDisabled[port] = EchoMode::kOff;
}

void switch_canceller(Port port, uint8_t value) {
    g_bNonAdaptJitterSet[port] = value == kValueFax;
    if (value != kValueFax) return setEchoCancelMode(port, EchoMode::kVoice);
    if (g_ModemFlag[port]) return setEchoCancelMode(port, EchoMode::kOff);

    if (g_T38Enable) va_updateRealyClearSSRC(port, current_leg(port));
    setEchoCancelMode(port, g_FaxEchocan ? EchoMode::kFax : EchoMode::kOff);
}

void switch_zt_canceller(Port port, uint8_t value) {
    switch (value) {
        case kValueFax:
            if (g_T38Enable) return Set_PassThru_Cmd(port, Template::kFaxToneDetectionOn);
            Set_PassThru_Cmd(port, Template::kFaxToneDetectionOff);
            g_bEchoCancelDisabled[port] = kZtEnabled;
            g_bNonAdaptJitterSet[port] = true;
            Set_PassThru_Cmd(port, Template::kFaxJitterBuffer);
            Set_PassThru_Cmd(port, Template::kEchoCancellerFax);
            break;
        case kValueVoice:
            if (g_bEchoCancelDisabled[port] == kZtEnabled) break;
            g_bEchoCancelDisabled[port] = kZtEnabled;
            Set_PassThru_Cmd(port, Template::kEchoCancellerOn);
            break;
        case kValueOff:
            core::mt_printf("[ss] Echo Cancel Disabled. port=%d\r\n", port);
            g_bEchoCancelDisabled[port] = kZtDisabled;
            Set_PassThru_Cmd(port, Template::kEchoCancellerOff);
            break;
        default: core::mt_printf("[ss_bk] Set_Echo_Cancel(). Unknown Echo Cmd. \r\n"); break;
    }
}

void prepare_for_fax(Port port, Template tone_control) {
    g_bNonAdaptJitterSet[port] = true;
    g_bEchoCancelDisabled[port] = EchoMode::kOff;
    Set_PassThru_Cmd(port, Template::kFaxJitterBuffer);
    Set_PassThru_Cmd(port, tone_control);
    Set_PassThru_FAX_EchoCancel(port);
}

}  // namespace

PerPort<bool> g_bNonAdaptJitterSet;

void setEchoCancelMode(Port port, EchoMode mode) {
    if (mode == EchoMode::kFax && g_ModemFlag[port]) mode = EchoMode::kOff;
    if (g_bEchoCancelDisabled[port] == mode) return;

    Set_PassThru_Cmd(port, Template::kVoicePathOff);
    if (const auto jitter_buffer = jitter_buffer_for(port, mode)) Set_PassThru_Cmd(port, *jitter_buffer);
    if (mode == EchoMode::kFax) {
        Set_PassThru_FAX_EchoCancel(port);
    } else {
        Set_PassThru_EchoCancel(port, mode == EchoMode::kVoice);
    }
    Set_PassThru_Cmd(port, Template::kVoicePathOn);
    g_bEchoCancelDisabled[port] = mode;
}

void start_echo_canceller(Port port) {
    const bool fax = g_bNonAdaptJitterSet[port];
    if (!is_zt_system()) return setEchoCancelMode(port, fax ? EchoMode::kFax : EchoMode::kVoice);

    if (g_bEchoCancelDisabled[port] != kZtEnabled && g_bEchoCancelDisabled[port] != kZtDisabled) {
        g_bEchoCancelDisabled[port] = kZtEnabled;
        Set_PassThru_EchoCancel(port, true);
    }
    Set_PassThru_Cmd(port, fax ? Template::kFaxJitterBuffer : Template::kAdaptiveJitterBuffer);
}

void Set_PassThru_EchoCancel(Port port, bool on) {
    if (g_DualFilterEnabled) {
        Set_PassThru_Cmd(port, on ? Template::kDualFilterOn : Template::kDualFilterOff);
    } else {
        Set_PassThru_Cmd(port, on ? Template::kEchoCancellerOn : Template::kEchoCancellerOff);
    }
}

void Set_PassThru_FAX_EchoCancel(Port port) {
    Set_PassThru_Cmd(port, g_DualFilterEnabled ? Template::kDualFilterFax : Template::kEchoCancellerFax);
}

void SetPassThruG711Fax(Port port) {
    log_trace("SetPassThruG711Fax :: FAX_TONE_DETECT_DISABLE\n");
    prepare_for_fax(port, Template::kFaxToneDetectionOff);
}

void SetT38FaxOption(Port port) {
    log_trace("SetT38FaxOption :: %04d \n", raw(current_leg(port)));
    va_updateRealyClearSSRC(port, current_leg(port));
    prepare_for_fax(port, Template::kFaxToneDetectionOn);
}

void Set_Echo_Cancel(Port port, Bytes body) {
    ByteReader in{body};
    const uint8_t kind = in.u8();
    const uint8_t value = kind == kKindCanceller ? in.u8() : 0;
    if (!in.ok()) return;

    const auto lock = lock_calls();
    if (!is_zt_system() && kind != kKindCanceller && kind != kKindModem) return;
    if (!ensure_connection(port, is_zt_system() ? "Set_Echo_Cancel" : "Process_GWLNK_Msg")) return;

    if (kind == kKindModem) {
        enter_modem_mode(port);
    } else if (kind == kKindCanceller) {
        is_zt_system() ? switch_zt_canceller(port, value) : switch_canceller(port, value);
    }
}

void reset_echo_canceller(Port port) {
    g_bEchoCancelDisabled[port].reset();
    g_bNonAdaptJitterSet[port] = false;
    g_ModemFlag[port] = false;
}

}  // namespace gw::callctl
