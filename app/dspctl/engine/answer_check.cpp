#include "app/dspctl/engine/answer_check.h"

#include "app/dspctl/errors.h"
#include "app/dspctl/log.h"

namespace gw::dspctl {
namespace {

int check_pair(const GtlMsg& sent, const GtlMsg& answer) {
    const auto command = first_command(sent);
    if (!command) return DCTL_ERR_UNEXPECTED_RESPONSE;

    switch (command->cmdclass) {
        case MSP_CLASS_VOIP:
        case MSP_CLASS_SUPVSR: {
            const uint8_t type = command->cmdtype == MSP_TYPE_CONFIG_REQ ? MSP_TYPE_CONFIG_RESP : MSP_TYPE_QUERY_RESP;
            return VCORE_CheckStatus(answer, sent.param2, command->cmdclass, type, command->function);
        }
        case MSP_CLASS_STATISTICS:
        case MSP_CLASS_DEVICE_STATISTICS:
            return VCORE_CheckStatus(answer, sent.param2, command->cmdclass, command->cmdtype, command->function);
        case MSP_CLASS_BOOT:
            return sent.host_layout() ? 0 : VCORE_CheckStatus(answer, kBootChannel, MSP_CLASS_BOOT, kBootAnswer, 0);
        default: return 0;
    }
}

}  // namespace

int VCORE_CheckStatus(const GtlMsg& answer, uint16_t channel, uint8_t cmdclass, uint8_t cmdtype, uint16_t function) {
    const auto got = first_command(answer);
    if (!got || answer.param2 != channel || got->cmdclass != cmdclass || got->cmdtype != cmdtype ||
        got->function != function) {
        UT_ErrorLog(kCoreLog, "Unexpected MSP Resposne ExpCh:%u ActCh %u Msg %p Fifo = %p\n", channel, answer.param2,
                    static_cast<const void*>(&answer), static_cast<const void*>(answer.fifo.data()));
        if (got) {
            UT_ErrorLog(kCoreLog, " Got Class : %x Type : %x, FCode %x\t Expected Class : %x Type : %x, FCode %x\n",
                        got->cmdclass, got->cmdtype, got->function, cmdclass, cmdtype, function);
        }
        return DCTL_ERR_UNEXPECTED_RESPONSE;
    }
    if ((cmdclass != MSP_CLASS_VOIP && cmdclass != MSP_CLASS_SUPVSR) || cmdtype != MSP_TYPE_CONFIG_RESP) return 0;

    const auto status = got->parameter(0);
    if (!status) return DCTL_ERR_UNEXPECTED_RESPONSE;
    if (*status != 0) UT_ErrorLog(kCoreLog, "FAILURE Returned by MSP -> 0x%X\n", *status);
    return -int{*status};
}

int VCORE_CheckStatusMulti(const GtlMsg& sent, const GtlMsg& answer) {
    std::optional<GtlMsg> asked = sent;
    std::optional<GtlMsg> answered = answer;
    for (; asked && answered; asked = VCORE_GetNextMsg(*asked), answered = VCORE_GetNextMsg(*answered)) {
        const int status = check_pair(*asked, *answered);
        if (status != 0 || sent.param2 == kSupervisorChannel) return status;
    }
    return 0;
}

}  // namespace gw::dspctl
