// A prompt with its commands and its memory.
#pragma once

#include <span>
#include <string_view>

#include "app/maint/input/arguments.h"
#include "app/maint/input/history.h"

namespace gw::maint {

struct T_MAINT_CMD {
    std::string_view name;
    void (*handler)(const ParArgs& args);
    std::string_view usage;
    std::string_view help = {};
};

struct CommandLine {
    std::string_view prompt;
    std::span<const T_MAINT_CMD> table;
    History history = {};
    AnswerRing ring = {};
};

// The entries whose names begin with the word, of which only the part before a "." counts.
[[nodiscard]] std::vector<const T_MAINT_CMD*> complete_cmdv(const CommandLine& context, std::string_view word);

// The entry of that name, or the only one that begins so; else null.
[[nodiscard]] const T_MAINT_CMD* find_cmd(const CommandLine& context, std::string_view word);

// Runs the pieces of the line, which ";" separates, until Ctrl-C is typed ahead. When no entry takes the last piece,
// that piece is returned. A line that is too long, or has a piece of more than kMaxWords words, runs nothing.
[[nodiscard]] std::optional<ParArgs> run_command(const CommandLine& context, std::string_view line);

// Every entry's usage, or with a name that entry's usage and help.
void help_command(const CommandLine& context, std::string_view name);

}  // namespace gw::maint
