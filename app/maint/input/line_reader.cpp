#include "app/maint/input/line_reader.h"

#include <utility>

#include "app/maint/commands/ip_dialog.h"
#include "app/maint/input/editor.h"
#include "app/maint/output.h"

namespace gw::maint {
namespace {

// Takes the last character off the line and returns what takes it off the screen.
std::string_view par_deletechar(std::string& line) {
    if (line.empty()) return {};
    line.pop_back();
    return "\b \b";
}

// The plain reader of the IP dialog: backspace, and the arrow keys for earlier answers.
class AnswerReader {
public:
    AnswerReader(CommandLine& context, std::string& line) : context_(context), line_(line) {}

    ReadResult read(Ticks timeout) {
        while (line_.size() < kMaxLine) {
            const Key key = wait_for_key(timeout);
            if (key.result != ReadResult::kDone) return key.result;
            if (key.character == '\t' || follow_sequence(key.character)) continue;

            shown_age_.reset();
            if (key.character == '\b') {
                mnt_DumpPrint(par_deletechar(line_));
            } else if (!is_enter(key.character)) {
                offer(key.character);
            } else if (ipcfg_state() != DialogState::kSaveOrIgnore) {
                if (!dialog_is_active()) mnt_DumpPrint("\n\r");
                break;
            }
        }
        return ReadResult::kDone;
    }

private:
    // True when the character belongs to a cursor key.
    bool follow_sequence(char character) {
        if (character == kEscape) return escape_ = true;
        if (character == '[') return bracket_ = true;

        const bool escape = std::exchange(escape_, false);
        const bool bracket = std::exchange(bracket_, false);
        if (escape && bracket && (character == 'A' || character == 'B')) {
            walk_ring(character == 'A');
            return true;
        }
        return (escape || bracket) && (character == 'C' || character == 'D');
    }

    // A walk begins at the newest answer. Past the oldest it empties the line and begins anew.
    void walk_ring(bool older) {
        const size_t count = context_.ring.par_count();
        if (count == 0) return;
        if (!shown_age_) {
            shown_age_ = 0;
        } else if (!older) {
            shown_age_ = (*shown_age_ + count - 1) % count;
        } else if (++*shown_age_ == count) {
            shown_age_.reset();
        }
        par_updatecmdline(shown_age_ ? context_.ring.par_getkey(*shown_age_) : "");
    }

    void par_updatecmdline(const std::string& line) {
        constexpr size_t kScreenWidth = 80;
        if (line_.size() + context_.prompt.size() >= kScreenWidth) {
            // A backspace does not go up a row.
            mnt_DumpPrint(std::string{"\n\r"}.append(context_.prompt) + line);
        } else {
            const size_t stale = line_.size() > line.size() ? line_.size() - line.size() : 0;
            mnt_DumpPrint(std::string(line_.size(), '\b') + line + std::string(stale, ' ') + std::string(stale, '\b'));
        }
        line_ = line;
    }

    void offer(char character) {
        switch (uart_IPCFG_Check(character)) {
            case KeyVerdict::kRefused: break;
            case KeyVerdict::kAccepted:
                line_ += character;
                mnt_DumpPrint({&character, 1});
                break;
            case KeyVerdict::kTaken: line_.clear(); break;
        }
    }

    CommandLine& context_;
    std::string& line_;
    bool escape_ = false;
    bool bracket_ = false;
    std::optional<size_t> shown_age_;
};

}  // namespace

ReadResult PAR_GetArguments(CommandLine& context, Ticks timeout, ParArgs& args) {
    args.wipe();
    const bool answering = dialog_is_active();
    const ReadResult result =
        answering ? AnswerReader{context, args.line}.read(timeout) : readline(context, timeout, args.line);
    if (result != ReadResult::kDone) return result;

    par_parse(args);
    if (answering && args.argc() != 0) context.ring.par_putkey(args.line);
    return result;
}

std::string_view type_password_key(std::string& password, char key) {
    if (key == '\b') return par_deletechar(password);
    password += bt_tolower(key);
    return key == ' ' ? " " : "*";
}

ReadResult read_password(Ticks timeout, ParArgs& args) {
    args.wipe();
    while (args.line.size() < kMaxLine) {
        const Key key = wait_for_key(timeout);
        if (key.result != ReadResult::kDone) {
            args.wipe();
            return key.result;
        }
        if (is_enter(key.character)) {
            mnt_DumpPrint("\n\r");
            break;
        }
        if (key.character != '\t') mnt_DumpPrint(type_password_key(args.line, key.character));
    }
    par_parse(args);
    return ReadResult::kDone;
}

}  // namespace gw::maint
