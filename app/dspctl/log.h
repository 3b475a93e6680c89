// The stack's share of the log.
#pragma once

#include "app/core/ut/log.h"

namespace gw::dspctl {

using core::UT_ErrorLog;
using core::UT_VxLog;

inline constexpr auto kApiLog = core::LogModule::kDspApi;
inline constexpr auto kCoreLog = core::LogModule::kDspCore;
inline constexpr auto kTransportLog = core::LogModule::kDspTransport;

inline constexpr auto kTrace = core::LogLevel::kTrace;
inline constexpr auto kDebug = core::LogLevel::kDebug;
inline constexpr auto kInfo = core::LogLevel::kInfo;
inline constexpr auto kWarning = core::LogLevel::kWarning;

// Traces the entry to and the exit from an operation of the transport.
class TransportTrace {
public:
    explicit TransportTrace(const char* operation) : operation_(operation) {
        UT_VxLog(kTransportLog, kTrace, "%s: ENTRY\n", operation_);
    }
    ~TransportTrace() { UT_VxLog(kTransportLog, kTrace, "%s: EXIT\n", operation_); }

    TransportTrace(const TransportTrace&) = delete;
    TransportTrace& operator=(const TransportTrace&) = delete;

private:
    const char* operation_;
};

}  // namespace gw::dspctl
