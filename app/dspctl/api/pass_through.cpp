// Commands that the caller has built.
#include "app/dspctl/api/call.h"
#include "app/dspctl/mspcmds/extract.h"
#include "platform/csme.h"

namespace gw::dspctl {
namespace {

constexpr size_t kUsualMaxSize = 252;

struct OwnMessage {
    uint16_t msg_id;
    std::vector<uint8_t> body;

    [[nodiscard]] GtlMsg view() const { return make_message(msg_id, 0, body); }
};

OwnMessage padded_copy(const GtlMsg& message) {
    OwnMessage copy{message.msg_id, {message.fifo.begin(), message.fifo.end()}};
    copy.body.resize(padded_length(copy.body.size()));
    return copy;
}

bool can_be_sent(const GtlMsg& message) {
    size_t commands = 0;
    for_each_command(message, [&](const MspCommandView&) { ++commands; });
    return commands >= 1 && commands <= platform::kCsmeMaxRecords;
}

// The caller knows the conference by its id, the DSP by its index.
void address_conference(ApiCall& call, uint32_t id, OwnMessage& message) {
    const SConference* conference = call.find_conference(id, DCTL_ERR_INVALID_CONF_ID, "Invalid Conf id %u\n");
    if (!call.ok()) return;
    const auto command = first_command(message.view());
    call.require(Function{command->function} == Function::kConferenceSettings && command->parameter(0),
                 DCTL_ERR_UNSUPPORTED, "This conference command is not supp thru DCTL_PassThru\n");
    if (call.ok()) store_le16(&message.body[MspCmdHeader::kSize], conference->index);
}

void note_device_command(DeviceSettings& settings, const MspCommandView& command) {
    switch (Function{command.function}) {
        case Function::kIpService: settings.ip_service = IpService::kConfigured; break;
        case Function::kAlternateHeaderMode: settings.ip_service = IpService::kAlternateHeader; break;
        case Function::kIpAddress:
            settings.address_mode = AddressMode::kOne;
            copy_bytes(mutable_bytes_of(settings.address), command.parameter_bytes());
            break;
        case Function::kIpAddressList: settings.address_mode = AddressMode::kSeveral; break;
        case Function::kDeviceEthernetHeader: settings.ethernet_header_set = true; break;
        case Function::kSpuFeatures: settings.spu_features = SpuFeatures::kEnabled; break;
        default: break;
    }
}

// Keeps the library's records in step with what the DSP has taken.
Step accept(VcoreRequest& request, const GtlMsg& sent) {
    request.response.assign(request.answer.fifo.begin(), request.answer.fifo.end());
    VcoreChannel& channel = request.channel();
    if (channel.is_supervisor()) {
        note_device_command(request.device().settings, *first_command(sent));
    } else if (SVoIPChnlParams* voip = channel.voip()) {
        channel.ip_header_set |= VCORE_ExtractVoIPParams(sent, *voip);
    }
    return finish();
}

Step VCORE_PassThru(VcoreRequest& request, OwnMessage& message) {
    const MspCmdHeader first = *first_command(message.view());
    if ((first.cmdclass == MSP_CLASS_SUPVSR || first.cmdclass == MSP_CLASS_VOIP) &&
        first.cmdtype == MSP_TYPE_IND_TO_MSP) {
        store_le16(&message.body[MspCmdHeader::kFixedSize], 0);
        const int status = VCORE_SendIndToMsp(request.channel(), message.msg_id, message.body);
        return status == 0 ? accept(request, message.view()) : finish(status);
    }
    return send_body(message.msg_id, message.body,
                     [message](VcoreRequest& answered) { return accept(answered, message.view()); });
}

}  // namespace

int DCTL_PassThru(uint32_t id, CommandLevel level, const GtlMsg& message, DctlRequest request, MutableBytes answer,
                  size_t* answer_length) {
    ApiCall call{"DCTL_PassThru", request};
    OwnMessage copy = padded_copy(message);
    const size_t size = message.fifo_size();
    call.require(size >= MspCmdHeader::kSize, DCTL_ERR_INVALID_PARAM,
                 "DCTL_PassThru: Warning fifo lenght out of range (%zu)\n", size);
    call.require(can_be_sent(copy.view()), DCTL_ERR_INVALID_PARAM, "DCTL_PassThru: Invalid pstMsg\n");
    if (call.ok() && size > kUsualMaxSize) {
        UT_ErrorLog(kApiLog, "DCTL_PassThru: Warning fifo lenght out of range (%zu)\n", size);
    }

    call.require(level <= CommandLevel::kConference, DCTL_ERR_INVALID_PARAM, "DCTL_PassThru: Invalid Cmd Level %u\n",
                 raw(level));
    if (level == CommandLevel::kConnection) call.find_connection(id, "Invalid Conn id %u\n");
    if (level == CommandLevel::kDevice) call.find_device(id, "Invalid device id %u\n");
    if (level == CommandLevel::kConference) address_conference(call, id, copy);
    call.require_up("DCTL_PassThru: Device is not up\n");

    const int status =
        call.run([own = std::move(copy)](VcoreRequest& running) mutable { return VCORE_PassThru(running, own); });
    if (status == 0 && answer_length != nullptr) {
        const Bytes response = call.request().response;
        *answer_length = response.size() <= answer.size() ? copy_bytes(answer, response) : 0;
    }
    return status;
}

}  // namespace gw::dspctl
