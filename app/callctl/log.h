// Call control's lines in the log on standard output.
#pragma once

namespace gw::callctl {

// Only while the application's trace is on.
[[gnu::format(printf, 1, 2)]] void log_trace(const char* format, ...);

// Unless only the most urgent lines are wanted, as at start.
[[gnu::format(printf, 1, 2)]] void log_error(const char* format, ...);

[[gnu::format(printf, 1, 2)]] void log_always(const char* format, ...);

}  // namespace gw::callctl
