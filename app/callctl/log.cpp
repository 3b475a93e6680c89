#include "app/callctl/log.h"

#include "app/core/text.h"
#include "app/core/ut/log.h"

namespace gw::callctl {
namespace {

[[gnu::format(printf, 2, 0)]] void log_at(core::LogLevel level, const char* format, va_list arguments) {
    if (!core::log_enabled(core::LogModule::kApp, level)) return;
    core::UT_VxLog(core::LogModule::kApp, level, "%s", core::vformat(format, arguments).c_str());
}

}  // namespace

void log_trace(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    log_at(core::LogLevel::kTrace, format, arguments);
    va_end(arguments);
}

void log_error(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    log_at(core::LogLevel::kError, format, arguments);
    va_end(arguments);
}

void log_always(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    log_at(core::LogLevel::kAlways, format, arguments);
    va_end(arguments);
}

}  // namespace gw::callctl
