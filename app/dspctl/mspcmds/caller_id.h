// Caller-id commands of a connection.
#pragma once

#include "app/dspctl/caller_id.h"
#include "app/dspctl/mspcmds/command.h"
#include "app/dspctl/tone_tables.h"

namespace gw::dspctl {

inline constexpr size_t kMaxCallerIdText = MspCommand::kMaxLength - MspCmdHeader::kSize - sizeof(uint16_t);

// Off hook, the burst is announced by the alerting tone, whose first segment then goes along.
[[nodiscard]] MspCommand VCORE_CNDSetp(const CallerIdParams& params, const ToneGenParams& alert, CallerIdMode mode);
[[nodiscard]] BuiltCommand VCORE_CNDOnOffGen(CallerIdMode mode, Bytes text);
[[nodiscard]] MspCommand VCORE_CNDStop();

[[nodiscard]] MspCommand VCORE_CIDDetectionSetp(const CallerIdParams& params);
[[nodiscard]] MspCommand VCORE_CNDDETCtrlSend(bool enable);

}  // namespace gw::dspctl
