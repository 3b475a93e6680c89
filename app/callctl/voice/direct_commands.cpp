#include "app/callctl/voice/direct_commands.h"

#include <string_view>

#include "app/callctl/log.h"
#include "app/callctl/nms/dsp_alarms.h"
#include "app/callctl/voice/channel.h"
#include "app/callctl/voice/packet_routing.h"
#include "app/core/console/print.h"
#include "app/core/guarded.h"
#include "app/core/text.h"
#include "app/core/ut/log.h"
#include "app/core/ut/threads.h"
#include "app/dspctl/hooks.h"
#include "app/dspctl/transport/gtl.h"

namespace gw::callctl {
namespace {

using dspctl::MspCommandView;

constexpr core::LogModule kLogModule = core::LogModule::kApp;
constexpr uint16_t kCodeVersionsFunction = 0x0025;

struct Waiter {
    core::UT_Semaphore answered;
    std::optional<DspAnswer> answer;
};

// A command that was sent. It is remembered after its caller has gone, so that a late or repeated answer is still
// kept from the library, which would take it for the answer to a request of its own.
struct SentCommand {
    uint8_t command_class = 0;
    uint16_t function = 0;
    Waiter* waiter = nullptr;  // on the caller's stack, and touched only under the table's lock
};

// By the commands' index.
core::Guarded<std::array<std::optional<SentCommand>, 256>> g_valWaitGtlResp;
std::atomic<uint8_t> g_msgIndex;

enum class Match : uint8_t { kNotOurs, kWrongClass, kOurs };

bool is_answer(const MspCommandView& command) {
    const uint8_t type = command.cmdtype;
    if (type == dspctl::MSP_TYPE_IND || type == dspctl::MSP_TYPE_ALERT) return false;
    return type == dspctl::MSP_TYPE_CONFIG_RESP || type == dspctl::MSP_TYPE_QUERY_RESP ||
           type == dspctl::MSP_TYPE_UD_RESP || command.cmdclass == dspctl::MSP_CLASS_STATISTICS ||
           command.cmdclass == dspctl::MSP_CLASS_DEVICE_STATISTICS;
}

Match match_of(const MspCommandView& command) {
    const auto sent = g_valWaitGtlResp.update([&](const auto& commands) { return commands[command.index]; });
    if (!sent || sent->function != command.function) return Match::kNotOurs;
    if (sent->command_class == command.cmdclass && is_answer(command)) return Match::kOurs;
    return sent->waiter != nullptr ? Match::kWrongClass : Match::kNotOurs;
}

void deliver(const MspCommandView& command) {
    g_valWaitGtlResp.update([&](auto& commands) {
        const SentCommand& sent = *commands[command.index];
        if (sent.function != command.function || sent.waiter == nullptr || sent.waiter->answer) return;
        sent.waiter->answer.emplace(command.bytes.begin(), command.bytes.end());
        core::UT_SemPost(sent.waiter->answered);
    });
}

void log_stray(const MspCommandView& command) {
    if (command.cmdtype == dspctl::MSP_TYPE_QUERY_RESP || command.cmdtype == dspctl::MSP_TYPE_UD_RESP) {
        core::UT_ErrorLog(kLogModule, "GTL_CB : response about unknown or async %s(%04x)\n", "query", command.function);
    } else if (command.cmdtype == dspctl::MSP_TYPE_CONFIG_RESP) {
        core::UT_ErrorLog(kLogModule, "GTL_CB : response about unknown or async %s(%04x)\n", "config request",
                          command.function);
    } else if (is_answer(command)) {
        core::UT_ErrorLog(kLogModule, "GTL_CB : statistics about unknown or async (type=%04x)\n\r", command.cmdtype);
    } else {
        core::UT_ErrorLog(kLogModule, "GTL_CB : unknown msg\n");
    }
}

// True when the command answers one that was sent from here.
bool take_answer(const MspCommandView& command, uint16_t channel) {
    if (command.cmdtype == dspctl::MSP_TYPE_IND || command.cmdtype == dspctl::MSP_TYPE_ALERT) return false;

    const Match match = match_of(command);
    if (match == Match::kNotOurs) return false;

    const uint16_t status = command.cmdtype == dspctl::MSP_TYPE_CONFIG_RESP ? command.parameter(0).value_or(0) : 0;
    if (status != 0) saveDspAlarm(AlarmKind::kErrorStatus, channel & 0xFF, status);
    match == Match::kOurs ? deliver(command) : log_stray(command);
    return match == Match::kOurs;
}

// Each of the three texts follows a carriage return.
void store_code_versions(Bytes parameters) {
    std::string_view rest = core::as_text(parameters);
    const std::span<char> versions[]{core::g_ascMSPCode, core::g_ascSPUCode, core::g_ascT38Code};
    for (const std::span<char> version : versions) {
        const size_t start = rest.find('\r');
        if (start == std::string_view::npos) return;
        rest.remove_prefix(start + 1);
        core::copy_text(version, rest.substr(0, rest.find('\r')));
    }
}

}  // namespace

std::optional<DspAnswer> dctl_sendPassThruData(uint32_t device, uint16_t channel, const DspCommand& command,
                                               uint32_t wait_ms) {
    wait_ms = std::min(wait_ms, kAnswerTimeMs);
    const uint8_t index = g_msgIndex++;
    dspctl::MspCommand encoded = command.encode();
    encoded.index(index);

    Waiter waiter;
    g_valWaitGtlResp.update([&](auto& sent) {
        sent[index] = SentCommand{command.kind.command_class, command.function, &waiter};
    });

    if (dspctl::GTL_Write(device, dspctl::make_message(dspctl::kApplicationMessage, channel, encoded.bytes())) == 0 &&
        !core::UT_SemWait(waiter.answered, wait_ms)) {
        core::mt_printf("\n\r#### WARNING : DSP does not respond to command(0x%04x, idx=%02x) for %d ms !!! ####\n\r",
                        command.function, index, static_cast<int>(wait_ms));
    }

    g_valWaitGtlResp.update([&](auto& sent) {
        if (sent[index]->waiter == &waiter) sent[index]->waiter = nullptr;
    });
    return std::move(waiter.answer);
}

std::optional<uint16_t> dctl_getRespondedPara(Bytes answer, size_t parameter) {
    ByteReader in{answer};
    in.skip(dspctl::MspCmdHeader::kSize + 2 * parameter);
    const uint16_t value = in.le16();
    if (!in.ok()) return std::nullopt;
    return value;
}

std::optional<EthernetCounters> dctl_statNIF(uint32_t interface) {
    const auto lock = lock_calls();  // nobody may select another interface in between
    if (!dctl_selectNIF(interface)) return std::nullopt;
    const auto answer =
        dctl_sendPassThruData(g_uiDevID, dspctl::kSupervisorChannel, template_command(Template::kEthernetCounters));
    if (!answer) return std::nullopt;

    ByteReader in{*answer};
    in.skip(dspctl::MspCmdHeader::kSize);
    EthernetCounters counters{};
    for (uint32_t& counter : counters) counter = in.le32();
    return counters;
}

void va_StatisticsNIF(uint32_t interface) {
    static constexpr std::array kNames{
        "Emitted Frames",    "Received Frames",     "Unknown Packet Type",  "Received Broadcast Packets",
        "Unknown Broadcast", "Emitted VLAN frames", "Received VLAN frames", "Received VLAN frames with E-RIF",
    };
    const auto counters = dctl_statNIF(interface);
    if (!counters) {
        core::mt_printf("invalid statistics!\n\r");
        return;
    }
    core::mt_printf("--- ethernet statistics ---\n\r");
    for (size_t row = 0; row < kNames.size(); ++row)
        core::mt_printf("%10u : %s\n\r", (*counters)[row + 1], kNames[row]);
}

}  // namespace gw::callctl

namespace gw::dspctl {

bool vp_gtlReadCB(uint32_t /*device*/, const GtlMsg& message) {
    using namespace callctl;

    const auto first = first_command(message);
    if (!first) return false;

    if (first->function == kCodeVersionsFunction) store_code_versions(first->parameter_bytes());
    if (first->cmdtype == MSP_TYPE_ALERT) {
        const uint16_t alert = first->parameter(0).value_or(0);
        log_trace("*** GTL_CB : ALERT Indication(type=0x%04x)\r\n", alert);
        saveDspAlarm(AlarmKind::kAlert, kNoAlarmChannel, alert);
    }

    bool taken = false;
    for_each_command(message, [&](const MspCommandView& command) { taken |= take_answer(command, message.param2); });
    return taken;
}

}  // namespace gw::dspctl
