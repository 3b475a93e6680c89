// The fault log as a page. Its head is the template log.htm, with a %d for the number of records and a %s for each of
// the three check boxes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/web/http/callbacks.h"

namespace gw::web {

inline constexpr std::string_view kLogPage = "log.htm";

struct LogOptions {
    bool stack_dumps = false;
    bool newest_only = false;
    bool raw_file = false;
};

// The page as an open file; with options it holds the listing too. None without the template.
[[nodiscard]] platform::Descriptor make_log_page(const std::optional<LogOptions>& listing);

// Answers the log page's form.
[[nodiscard]] PostResult LogView(HttpPostVars& form);

// Writes the listing, as lines of HTML. False when it could not be written.
[[nodiscard]] bool Http_Reset_Log(const LogOptions& options, int fd);

}  // namespace gw::web
