#include "app/maint/input/command_line.h"

#include "app/core/console/print.h"
#include "app/maint/input/keyboard.h"
#include "app/maint/output.h"

namespace gw::maint {
namespace {

std::string_view command_name(std::string_view word) { return word.substr(0, word.find('.')); }

// Takes the next piece off the line. A ";" cuts unless it is quoted, escaped or the piece's first character.
std::string_view take_piece(std::string_view& line) {
    bool quoted = false;
    size_t end = 0;
    for (; end < line.size(); ++end) {
        if (end != 0 && line[end - 1] == '\\') continue;
        if (line[end] == '\'') quoted = !quoted;
        if (line[end] == ';' && !quoted && end != 0) break;
    }
    const std::string_view piece = line.substr(0, end);
    line.remove_prefix(std::min(end + 1, line.size()));
    return piece;
}

// False when the line holds a piece of more than kMaxWords words. The pieces are parsed in turn in one place, since a
// line of semicolons has hundreds of them.
bool pieces_fit(std::string_view line) {
    ParArgs piece;
    while (!line.empty()) {
        piece.line = take_piece(line);
        if (!par_parse(piece)) {
            core::mt_printf("** Too many args (max. %zu) **\n\r", kMaxWords);
            return false;
        }
    }
    return true;
}

std::string usage_line(const T_MAINT_CMD& command) {
    constexpr size_t kUsageColumn = 12;
    std::string line{command.name};
    line.append(line.size() < kUsageColumn ? kUsageColumn - line.size() : 2, ' ');
    return line.append(command.usage);
}

}  // namespace

std::vector<const T_MAINT_CMD*> complete_cmdv(const CommandLine& context, std::string_view word) {
    std::vector<const T_MAINT_CMD*> candidates;
    for (const T_MAINT_CMD& command : context.table) {
        if (command.name.starts_with(command_name(word))) candidates.push_back(&command);
    }
    return candidates;
}

const T_MAINT_CMD* find_cmd(const CommandLine& context, std::string_view word) {
    const auto candidates = complete_cmdv(context, word);
    for (const T_MAINT_CMD* command : candidates) {
        if (command->name == command_name(word)) return command;
    }
    return candidates.size() == 1 ? candidates.front() : nullptr;
}

std::optional<ParArgs> run_command(const CommandLine& context, std::string_view line) {
    // A full line may have lost its end.
    if (line.size() >= kMaxLine) {
        core::mt_printf("## Command too long!\n\r");
        return std::nullopt;
    }

    // A cut command could do what nobody typed, and the line's later pieces may rest on it.
    if (!pieces_fit(line)) return std::nullopt;

    std::optional<ParArgs> unknown;
    while (!line.empty()) {
        ParArgs piece{take_piece(line)};
        if (piece.argc() == 0) continue;
        const T_MAINT_CMD* command = find_cmd(context, piece[0]);
        if (command == nullptr) {
            unknown = std::move(piece);
            continue;
        }
        unknown.reset();
        command->handler(piece);
        if (!line.empty() && had_ctrlc()) break;
    }
    return unknown;
}

void help_command(const CommandLine& context, std::string_view name) {
    std::string entries;
    for (const T_MAINT_CMD& command : context.table) {
        if (name.empty()) entries += usage_line(command);
        if (name == command.name) entries += usage_line(command).append(command.help);
    }
    if (entries.empty()) return;

    const std::string rule = std::string(68, '=') + "\r\n";
    mnt_DumpPrint(rule + "Command     Arguments                Description\r\n" + rule + entries);
}

}  // namespace gw::maint
