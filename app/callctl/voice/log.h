// The voice calls write to the application's log.
#pragma once

#include "app/core/ut/log.h"

namespace gw::callctl {

inline constexpr core::LogModule kApp = core::LogModule::kApp;
inline constexpr core::LogLevel kTrace = core::LogLevel::kTrace;
inline constexpr core::LogLevel kError = core::LogLevel::kError;
inline constexpr core::LogLevel kAlways = core::LogLevel::kAlways;

using core::UT_VxLog;

}  // namespace gw::callctl
