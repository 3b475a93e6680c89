// The status messages of a power-supply cabinet: LF LF text LF LF CAN. The cabinet sends CR, which the serial line
// turns into LF.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace gw::maint {

class StatusFrame {
public:
    enum class Outcome { kPending, kComplete, kBadEnd, kOverflow };

    [[nodiscard]] Outcome take(uint8_t byte);

    // After kComplete, until the next byte.
    [[nodiscard]] const std::string& text() const { return text_; }

private:
    enum class State { kIdle, kOneMark, kOpened, kText, kOneClosingMark, kClosed };

    void take_mark();
    Outcome take_character(char character);

    State state_ = State::kIdle;
    std::string text_;
};

// The cabinet number in a status text, 0 to 999. -1 a NUL in the text; -2 one blank alone; -3 more than 20 characters
// between the first two blanks; -4 no "MC"; -5 a number out of range.
[[nodiscard]] int mnt_CheckPsuMcNum(std::string_view text);

// The text's length when it is news, and is stored; 0 when it equals the stored one; -6 when it is too short; or one
// of the errors above.
[[nodiscard]] int mnt_UpdatePsuMonDb(std::string& store, std::string_view text);

}  // namespace gw::maint
