#include "app/callctl/voice/dsp_srtp.h"

#include "app/callctl/log.h"
#include "app/callctl/voice/pass_through.h"
#include "app/core/console/print.h"
#include "app/dspctl/errors.h"

namespace gw::callctl {
namespace {

constexpr DspCommand kSequenceReset{kChannelSetting, 0x80E8, {0, 0}};

constexpr uint16_t kSrtpEnabled = 0x8000;  // in the configuration's first parameter
constexpr size_t kKeyParameter = 12;
constexpr size_t kSaltParameter = 20;

}  // namespace

void SetSrtpKey(Port port, const SrtpKey& key) {
    Set_PassThru_Cmd_ConID(port, Template::kVoicePathOff);
    DCTL_RTP_Seq_Set(port);
    Set_PassThru_Cmd_ConID(port, Template::kSrtpConfiguration);

    DspCommand command = template_command(Template::kSrtpKey);
    command.set_bytes(kKeyParameter, key.master_key);
    command.set_bytes(kSaltParameter, key.master_salt);
    Set_PassThru_Cmd_ConID(port, Template::kSrtpKey, command);
}

void DCTL_Disable_SRTP(Port port) {
    Set_PassThru_Cmd(port, Template::kVoicePathOff);

    DspCommand command = template_command(Template::kSrtpConfiguration);
    command.parameters[0] &= static_cast<uint16_t>(~kSrtpEnabled);
    if (!dspctl::accepted(send_to_connection(port, command))) {
        core::mt_printf("[ss] DCTL_PassThru (Disable SRTP) Failed.....\n");
        log_error("Set_PassThru_ROC_Seq_Set Failed\n");
    }
    Set_PassThru_Cmd(port, Template::kVoicePathOn);
}

void DCTL_RTP_Seq_Set(Port port) {
    if (const int status = send_to_connection(port, kSequenceReset); dspctl::accepted(status)) {
        log_trace("Set_PassThru_ROC_Seq_Set SUCCESS\n");
    } else {
        log_trace("Set_PassThru_ROC_Seq_Set Failed (%x)\n", static_cast<unsigned>(status));
    }
}

}  // namespace gw::callctl
