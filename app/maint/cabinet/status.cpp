#include "app/maint/cabinet/status.h"

#include <utility>

#include "app/maint/input/arguments.h"

namespace gw::maint {
namespace {

constexpr uint8_t kMark = 0x0A;
constexpr uint8_t kEnd = 0x18;
constexpr size_t kLongestText = 100;
constexpr size_t kShortestText = 8;
constexpr size_t kLongestName = 20;
constexpr uint32_t kHighestNumber = 999;

enum TextError { kHasNul = -1, kOneBlank = -2, kLongName = -3, kNoNumber = -4, kBadNumber = -5, kTooShort = -6 };

}  // namespace

StatusFrame::Outcome StatusFrame::take(uint8_t byte) {
    if (byte == kEnd)
        return std::exchange(state_, State::kIdle) == State::kClosed ? Outcome::kComplete : Outcome::kBadEnd;
    if (byte != kMark) return take_character(static_cast<char>(byte));
    take_mark();
    return Outcome::kPending;
}

void StatusFrame::take_mark() {
    switch (state_) {
        case State::kIdle: state_ = State::kOneMark; break;
        case State::kOneMark:
        case State::kOpened: state_ = State::kOpened; break;
        case State::kText: state_ = State::kOneClosingMark; break;
        case State::kOneClosingMark: state_ = State::kClosed; break;
        case State::kClosed: state_ = State::kIdle; break;
    }
}

StatusFrame::Outcome StatusFrame::take_character(char character) {
    if (state_ == State::kOpened) {
        text_.clear();
        state_ = State::kText;
    }
    if (state_ != State::kText) {
        state_ = State::kIdle;
    } else if (text_.size() == kLongestText) {
        return Outcome::kOverflow;
    } else {
        text_ += character;
    }
    return Outcome::kPending;
}

int mnt_CheckPsuMcNum(std::string_view text) {
    constexpr size_t kNone = std::string_view::npos;
    constexpr std::string_view kLabel = "MC";
    if (text.find('\0') != kNone) return kHasNul;

    size_t label = text.find(kLabel);
    if (const size_t first_blank = text.find(' '); first_blank != kNone) {
        // Between the first two blanks stands a name, which may itself hold the label.
        const size_t second_blank = text.find(' ', first_blank + 1);
        if (second_blank == kNone) return kOneBlank;
        if (second_blank - first_blank - 1 > kLongestName) return kLongName;
        if (label > first_blank && label < second_blank) label = text.find(kLabel, label + kLabel.size());
    }
    if (label == kNone) return kNoNumber;

    std::string_view digits = text.substr(label + kLabel.size());
    while (digits.starts_with(' ')) digits.remove_prefix(1);
    const uint32_t number = leading_number(digits);
    return digits.starts_with('-') || number > kHighestNumber ? kBadNumber : static_cast<int>(number);
}

int mnt_UpdatePsuMonDb(std::string& store, std::string_view text) {
    if (const int number = mnt_CheckPsuMcNum(text); number < 0) return number;
    if (text.size() < kShortestText) return kTooShort;
    if (text == store) return 0;
    store = text;
    return static_cast<int>(text.size());
}

}  // namespace gw::maint
