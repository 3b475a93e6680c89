#include "app/dspctl/engine/indications.h"

#include "app/dspctl/log.h"
#include "app/dspctl/mspcmds/command.h"

namespace gw::dspctl {
namespace {

struct FaxTrigger {
    FaxSwitchReason mask_bit;
    uint16_t detected;
    FaxSwitchReason reason;
    const char* trace;
};

constexpr FaxTrigger kLocalTriggers[]{
    {eLOCAL_CNG, kToneCalling, eLOCAL_CNG, " VCORE_ProcessEvent: Got eLOCAL_CNG Flags event\n"},
    {eLOCAL_V21, kToneV21Flags, eLOCAL_V21, " VCORE_ProcessEvent: Got eLOCAL_V21 Flags event\n"},
    {eLOCAL_ANS, kToneAnswer, eLOCAL_ANS, " VCORE_ProcessEvent: Got eLOCAL_ANS EVENT\n"},
};

// Only the first of these that the mask allows is looked at, and UDPTL is reported as the answer tone.
constexpr FaxTrigger kRemoteTriggers[]{
    {eREM_CNG, 0x2403, eREM_CNG, " VCORE_ProcessEvent: GOT eREM_CNG event\n"},
    {eREM_ANS, 0x2003, eREM_ANS, " VCORE_ProcessEvent: GOT eREM_ANS event\n"},
    {eREM_UDPTL, 5, eREM_ANS, " VCORE_ProcessEvent:GOT eREM_UDPTL event\n"},
};

Event undefined_event(const GtlMsg& message, const MspCommandView& command, const EventSource& source) {
    UndefinedEvent event{source.supervisor, source.supervisor ? source.device : source.connection,
                         command.index,     command.cmdclass,
                         command.cmdtype,   command.function};
    ByteReader in{message.fifo};
    in.skip(MspCmdHeader::kFixedSize);
    while (in.remaining() >= 2 && event.words.size() < UndefinedEvent::kMaxWords) event.words.push_back(in.le16());
    return {DCTL_UNDEFINED_EVENT, std::move(event)};
}

}  // namespace

Event decode_indication(const GtlMsg& message, const MspCommandView& command, const EventSource& source) {
    const auto p = [&](size_t number) { return command.parameter(number).value_or(0); };
    const auto joined = [&](size_t low, size_t high) { return uint32_t{p(high)} << 16 | p(low); };
    const auto high_byte = [](uint16_t word) { return static_cast<uint8_t>(word >> 8); };
    const auto low_byte = [](uint16_t word) { return static_cast<uint8_t>(word); };
    const uint32_t connection = source.connection;

    switch (Function{command.function}) {
        case Function::kDeviceIndication: return {DCTL_DEVICE_IND_EVENT, DeviceEvent{source.device, joined(0, 1)}};
        case Function::kToneDetected:
            return {DCTL_TONE_DETECT_EVENT, ToneDetectEvent{connection, p(0), p(3), joined(1, 2)}};
        case Function::kToneComplete: return {DCTL_TONE_GEN_CMPLT_EVENT, ConnectionEvent{connection, p(0)}};
        case Function::kIndication800F: return {DCTL_IND_800F_EVENT, ConnectionEvent{connection, p(0)}};
        case Function::kIndication800E: return {DCTL_IND_800E_EVENT, ConnectionEvent{connection, joined(0, 1)}};
        case Function::kIndication8027: return {DCTL_IND_8027_EVENT, ConnectionEvent{connection, joined(0, 1)}};
        case Function::kIndication801F: return {DCTL_IND_801F_EVENT, ConnectionEvent{connection}};
        case Function::kIndication8020:
            return {DCTL_IND_8020_EVENT, Indication8020Event{connection, joined(1, 0), p(2), joined(5, 4), p(3)}};
        case Function::kCallerIdComplete: return {DCTL_CALLER_ID_CMPLT_EVENT, ConnectionEvent{connection, p(0)}};
        case Function::kIndication8017:
            if (p(0) == 0x40 || p(0) == 0x44 || p(0) == 0x45) {
                return {DCTL_IND_8017_A_EVENT, ConnectionEvent{connection, p(0)}};
            }
            if (p(0) >= 0x46 && p(0) <= 0x48) return {DCTL_IND_8017_B_EVENT, ConnectionEvent{connection, p(0)}};
            break;
        case Function::kCallerIdDetected: {
            UT_VxLog(kCoreLog, kTrace, "Caller Id Detection Event (CNDRXMSG)\n");
            ByteReader in{command.parameter_bytes()};
            return {DCTL_CALLER_ID_DETECT_EVENT, CallerIdEvent{connection, in.le16(), high_byte(p(1)), in.rest()}};
        }
        case Function::kRemoteDetected:
            UT_VxLog(kCoreLog, kTrace, "Remote Detection Event (REMDET)\n");
            return {DCTL_REMOTE_DETECT_EVENT, RemoteDetectEvent{connection, {high_byte(p(0)), low_byte(p(0))}, p(1)}};
        case Function::kIndication0000: {
            const bool of_device = p(2) == kWholeDevice;
            return {DCTL_IND_0000_EVENT, Indication0000Event{of_device, of_device ? source.device : p(2), p(0),
                                                             low_byte(p(1)), p(3), joined(8, 9)}};
        }
        default: break;
    }
    return undefined_event(message, command, source);
}

std::optional<FaxSwitchReason> fax_switch_reason(const MspCommandView& command, uint16_t allowed) {
    const bool remote = Function{command.function} == Function::kRemoteDetected;
    if (!remote && Function{command.function} != Function::kToneDetected) return std::nullopt;

    for (const FaxTrigger& trigger : remote ? kRemoteTriggers : kLocalTriggers) {
        if ((allowed & trigger.mask_bit) == 0) continue;
        if (command.parameter(0) == trigger.detected) {
            UT_VxLog(kCoreLog, kTrace, "%s", trigger.trace);
            return trigger.reason;
        }
        if (remote) break;
    }
    return std::nullopt;
}

}  // namespace gw::dspctl
