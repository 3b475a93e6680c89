#include "app/maint/input/keyboard.h"

#include <sodium.h>

#include <atomic>
#include <cerrno>
#include <string>

#include "app/core/clock.h"
#include "app/core/console/channels.h"
#include "app/core/console/print.h"
#include "app/core/password.h"
#include "app/maint/input/arguments.h"

namespace gw::maint {
namespace {

std::atomic<uint32_t> moves{0};
uint32_t moves_at_login = 0;

// Taken from the channel while looking for Ctrl-C, and not yet read. Keys may belong to a password, so its room never
// grows, which would free a copy, and what leaves it is zeroed.
std::string held = [] {
    std::string keys;
    keys.reserve(kMaxLine);
    return keys;
}();

void drop_held(size_t count) {
    const size_t before = held.size();
    held.erase(0, count);
    sodium_memzero(held.data() + held.size(), before - held.size());
}

// Moves one key from the channel to `held`. A NUL, which some clients send behind each CR, is no key.
int fetch_key() {
    if (keyboard_lost()) return -ENOENT;
    uint8_t byte = 0;
    const int result = core::LI_GetCharInput(core::kConsoleChannel, byte);
    if (result == 0 && byte != 0) held.push_back(static_cast<char>(byte));
    return result;
}

}  // namespace

Ticks lm_gettimeby10ms() { return static_cast<Ticks>(platform::monotonic() / std::chrono::milliseconds{10}); }

bool par_checktimeout(Ticks start, Ticks timeout) { return lm_gettimeby10ms() - start > timeout; }

void note_input_moved() {
    ++moves;
    core::mt_flush();
}

void take_keyboard() {
    moves_at_login = moves;
    core::wipe(held);
}

bool keyboard_lost() { return moves != moves_at_login; }

Key wait_for_key(Ticks timeout) {
    for (const Ticks start = lm_gettimeby10ms(); held.empty();) {
        const int result = fetch_key();
        if (result == -ENOENT) return {ReadResult::kClosed};
        if (result == 0) continue;
        if (par_checktimeout(start, timeout)) return {ReadResult::kTimeout};
        core::msleep(1);
    }
    if (keyboard_lost()) return {ReadResult::kClosed};

    const char character = held.front();
    drop_held(1);
    return {ReadResult::kDone, character};
}

bool had_ctrlc() {
    while (held.size() < kMaxLine && fetch_key() == 0) {
    }
    const size_t at = held.find(ctrl('C'));
    if (at == std::string::npos) return keyboard_lost();
    drop_held(at + 1);
    return true;
}

void discard_typed_ahead() {
    core::wipe(held);
    if (!keyboard_lost()) core::mt_flush();  // else the keys are the next party's
}

bool confirmed(const char* line_end) {
    const Key key = wait_for_key(kNever);
    if (key.result != ReadResult::kDone) return false;
    core::mt_printf("%c%s", key.character, line_end);
    return bt_tolower(key.character) == 'y';
}

}  // namespace gw::maint
