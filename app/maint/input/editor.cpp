#include "app/maint/input/editor.h"

#include <algorithm>
#include <utility>

#include "app/maint/output.h"

namespace gw::maint {
namespace {

using Candidates = std::vector<const T_MAINT_CMD*>;

constexpr char kDelete = '\x7F';
constexpr char kAllOnes = '\xFF';
constexpr size_t kLongestSequence = 8;
constexpr size_t kCompletionLimit = kMaxLine - 3;

void bell() { mnt_DumpPrint("\a"); }
std::string backspaces(size_t count) { return std::string(count, '\b'); }

std::string_view find_common_prefix(const Candidates& candidates) {
    std::string_view prefix = candidates.front()->name;
    for (const T_MAINT_CMD* command : candidates) {
        while (!command->name.starts_with(prefix)) prefix.remove_suffix(1);
    }
    return prefix;
}

std::string list_of(const Candidates& candidates) {
    constexpr size_t kWidth = 78;
    std::string text;
    size_t column = 0;
    for (const T_MAINT_CMD* command : candidates) {
        if (column + 1 + command->name.size() >= kWidth) {
            text += "\n\r  ";
            column = 2;
        } else if (column != 0) {
            text += ' ';
            ++column;
        }
        text += command->name;
        column += command->name.size();
    }
    return text;
}

// The control key that the last character of an escape sequence stands for.
std::optional<char> key_of_sequence(char last) {
    switch (last) {
        case 'A': return ctrl('P');
        case 'B': return ctrl('N');
        case 'C': return ctrl('F');
        case 'D': return ctrl('B');
        case 'F': return ctrl('E');
        case 'H': return ctrl('A');
        default: return std::nullopt;
    }
}

// The line behind the prompt. After each key, the screen shows `line_` with its cursor at `cursor_`.
class Editor {
public:
    explicit Editor(CommandLine& context) : context_(context) {}

    ReadResult cread_line(Ticks timeout) {
        for (;;) {
            const Key key = wait_for_key(timeout);
            if (key.result != ReadResult::kDone) return key.result;
            if (is_enter(key.character)) return ReadResult::kDone;
            if (key.character == ctrl('C')) return ReadResult::kCancelled;
            if (const auto plain = decode(key.character)) edit(*plain);
        }
    }

    [[nodiscard]] const std::string& line() const { return line_; }

private:
    // None while the character belongs to an escape sequence.
    std::optional<char> decode(char character) {
        if (sequence_.empty() && character != kEscape) return character;
        const std::string before = std::exchange(sequence_, {});

        if (character == kEscape && !before.empty()) {
            mnt_DumpPrint("impossible condition #876\n");
            return std::nullopt;
        }
        if (before.size() == 1 && character != '[' && character != 'O') return kEscape;
        if (before.size() > 1) {
            if (const auto key = key_of_sequence(character)) return key;
            if (character == '~') return before == "\x1B[3" ? std::optional{ctrl('D')} : std::nullopt;
        }
        if (before.size() < kLongestSequence) sequence_ = before + character;
        return std::nullopt;
    }

    void edit(char key) {
        switch (key) {
            case ctrl('A'): return move_to(0);
            case ctrl('E'): return move_to(line_.size());
            case ctrl('B'): return move_to(cursor_ == 0 ? 0 : cursor_ - 1);
            case ctrl('F'): return move_to(std::min(cursor_ + 1, line_.size()));
            case ctrl('D'): return erase(1);
            case '\b':
            case kDelete:
            case kAllOnes: return erase_before();
            case ctrl('K'): return erase(line_.size());
            case ctrl('U'):
            case ctrl('X'): return replace_line("");
            case ctrl('O'): inserting_ = !inserting_; return;
            case ctrl('P'): return recall(context_.history.hist_prev());
            case ctrl('N'): return recall(context_.history.hist_next());
            case '\t': return cursor_ == line_.size() ? cmd_auto_complete() : bell();
            default: return cread_add_char(key);
        }
    }

    void move_to(size_t position) {
        mnt_DumpPrint(position < cursor_ ? backspaces(cursor_ - position) : line_.substr(cursor_, position - cursor_));
        cursor_ = position;
    }

    // Prints the line from the cursor on, blanks `stale` places behind it and comes back.
    void redraw_tail(size_t stale) const {
        const std::string tail = line_.substr(cursor_).append(stale, ' ');
        mnt_DumpPrint(tail + backspaces(tail.size()));
    }

    void erase(size_t count) {
        count = std::min(count, line_.size() - cursor_);
        line_.erase(cursor_, count);
        redraw_tail(count);
    }

    void erase_before() {
        if (cursor_ == 0) return;
        move_to(cursor_ - 1);
        erase(1);
    }

    void cread_add_char(char character) {
        const bool grows = inserting_ || cursor_ == line_.size();
        if (grows && line_.size() == kMaxLine) return bell();
        line_.replace(cursor_, grows ? 0 : 1, 1, character);
        move_to(cursor_ + 1);
        if (grows) redraw_tail(0);
    }

    // With the cursor at the end.
    void cread_add_str(std::string_view text) {
        line_ += text;
        move_to(line_.size());
    }

    void replace_line(std::string_view text) {
        move_to(0);
        erase(line_.size());
        cread_add_str(text);
    }

    void recall(const std::optional<std::string>& line) { return line ? replace_line(*line) : bell(); }

    // Only the command's name is completed, never an argument.
    void cmd_auto_complete() {
        const ParArgs typed{line_};
        if (typed.argc() > 1) return;
        const bool word_is_open = typed.argc() == 0 || line_.back() != ' ';
        const Candidates candidates = word_is_open ? complete_cmdv(context_, typed[0]) : Candidates{};
        if (candidates.empty()) return bell();

        const std::string_view common = find_common_prefix(candidates);
        std::string missing{common.starts_with(typed[0]) ? common.substr(typed[0].size()) : ""};
        if (candidates.size() == 1) missing += ' ';

        if (missing.empty()) {
            mnt_DumpPrint("\n\r" + list_of(candidates).append("\n\r").append(context_.prompt) + line_);
        } else if (cursor_ + missing.size() > kCompletionLimit) {
            bell();
        } else {
            cread_add_str(missing);
            if (candidates.size() > 1) bell();
        }
    }

    CommandLine& context_;
    std::string line_;
    size_t cursor_ = 0;
    bool inserting_ = true;
    std::string sequence_;  // from its escape on; empty outside one
};

}  // namespace

ReadResult readline(CommandLine& context, Ticks timeout, std::string& line) {
    Editor editor{context};
    const ReadResult result = editor.cread_line(timeout);
    context.history.end_walk();
    line.clear();
    if (result != ReadResult::kDone) return result;

    mnt_DumpPrint("\n\r");
    line = editor.line();
    if (!line.empty() && line.front() != '!' && line.size() < kMaxLine) context.history.cread_add_to_hist(line);
    return result;
}

}  // namespace gw::maint
