// The keys of whoever sits at input channel 0.
//
// The line monitor moves that channel between the serial line and a TCP client. A login belongs to the party that
// began it: after a move it gets no more keys, every wait in it ends, and what was typed ahead is gone.
// All but note_input_moved() is for the maintenance thread.
#pragma once

#include <cstdint>
#include <optional>

namespace gw::maint {

enum class ReadResult : int8_t { kDone = 0, kCancelled = -1, kClosed = -4, kTimeout = -5 };

// Time-outs count 10 ms ticks since the last key.
using Ticks = uint32_t;
inline constexpr Ticks kIdleTimeout = 6000;
inline constexpr Ticks kNever = UINT32_MAX;

[[nodiscard]] Ticks lm_gettimeby10ms();
[[nodiscard]] bool par_checktimeout(Ticks start, Ticks timeout);

constexpr char ctrl(char letter) { return static_cast<char>(letter - 'A' + 1); }
inline constexpr char kEscape = '\x1B';
constexpr bool is_enter(char key) { return key == '\r' || key == '\n'; }

// The line monitor calls this at each move, before it queues a key from the new line.
void note_input_moved();

// Gives the keyboard to the party that has the channel now.
void take_keyboard();
[[nodiscard]] bool keyboard_lost();

struct Key {
    ReadResult result;
    char character = 0;
};
[[nodiscard]] Key wait_for_key(Ticks timeout);

// True when Ctrl-C has been typed ahead, which is taken with all before it, or when the keyboard is lost. Either way
// a running command should stop.
[[nodiscard]] bool had_ctrlc();

void discard_typed_ahead();

// Waits for one key, however long, and echoes it with `line_end`. True for "y" and "Y".
[[nodiscard]] bool confirmed(const char* line_end);

}  // namespace gw::maint
