#include "app/dspctl/mspcmds/caller_id.h"

namespace gw::dspctl {
namespace {

// A group begins with a word of its size in bytes and its number. Words that are not given are zero.
void append_group(MspCommand& command, uint16_t marker, std::initializer_list<uint16_t> words) {
    command.word(marker).words(words);
    for (size_t size = words.size() * 2; size < marker >> 8U; size += 2) command.word(0);
}

}  // namespace

MspCommand VCORE_CNDSetp(const CallerIdParams& params, const ToneGenParams& alert, CallerIdMode mode) {
    const ToneSegment& tone = alert.segments[0];
    MspCommand command = channel_command(Function::kCallerIdSetup);
    append_group(command, 0x0801, {params.mark_hz, params.space_hz, params.baud, params.level});
    append_group(command, 0x0602, {params.seizure_bits, params.mark_bits});
    append_group(command, 0x0A03, {params.delay_ms});
    append_group(command, 0x0A04, {raw(mode)});
    if (mode == CallerIdMode::kOffHook) {
        append_group(command, 0x2205,
                     {tone.frequency1, tone.level1, tone.frequency2, tone.level2, tone.on_ms, tone.off_ms});
    }
    return command;
}

BuiltCommand VCORE_CNDOnOffGen(CallerIdMode mode, Bytes text) {
    if (text.size() > kMaxCallerIdText) return std::nullopt;
    const Function function = mode == CallerIdMode::kOffHook ? Function::kCallerIdOffHook : Function::kCallerIdOnHook;
    return channel_command(function, {static_cast<uint16_t>(text.size())}).octets(text);
}

MspCommand VCORE_CNDStop() { return channel_command(Function::kCallerIdStop); }

MspCommand VCORE_CIDDetectionSetp(const CallerIdParams& params) {
    MspCommand command = channel_command(Function::kCallerIdDetectionSetup, {0, 0});
    append_group(command, 0x0602, {params.mark_hz, params.space_hz, params.baud});
    append_group(command, 0x0403, {params.seizure_bits, params.mark_bits});
    append_group(command, 0x0204, {params.level});
    append_group(command, 0x0605, {params.delay_ms});
    append_group(command, 0x0206, {});
    return command;
}

MspCommand VCORE_CNDDETCtrlSend(bool enable) {
    return channel_command(Function::kCallerIdDetectionControl, {low_word(enable ? 3 : 1)});
}

}  // namespace gw::dspctl
