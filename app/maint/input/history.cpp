#include "app/maint/input/history.h"

#include <algorithm>

#include "app/core/text.h"
#include "app/maint/output.h"

namespace gw::maint {

void History::cread_add_to_hist(const std::string& line) {
    if (lines_.size() == kSlots) lines_.pop_front();
    lines_.push_back(line);
    ++added_;
}

// The slot that the next line will take cannot be walked to.
std::optional<std::string> History::hist_prev() {
    if (steps_back_ == std::min(lines_.size(), kSlots - 1)) return std::nullopt;
    return lines_[lines_.size() - ++steps_back_];
}

std::optional<std::string> History::hist_next() {
    if (steps_back_ == 0) return std::nullopt;
    return --steps_back_ == 0 ? "" : lines_[lines_.size() - steps_back_];
}

void History::hist_print() {
    mnt_DumpPrint(core::format("hist_printf!! hist_num(%zu)\n", added_));
    if (added_ == 0) mnt_DumpPrint(" no history!\n\r");
    listed_after_ = lines_before_listing();
    for (size_t number = 1; const auto line = hist_get(number); ++number) {
        mnt_DumpPrint(core::format("%-2zu: %s\n\r", number, line->c_str()));
    }
}

std::optional<std::string> History::hist_get(size_t number) const {
    if (number < 1 || number > kSlots) return std::nullopt;
    const size_t wanted = listed_after_.value_or(lines_before_listing()) + number - 1;
    const size_t oldest = added_ - lines_.size();
    if (wanted < oldest || wanted >= added_) return std::nullopt;
    return lines_[wanted - oldest];
}

void AnswerRing::par_putkey(const std::string& line) {
    if (!lines_.empty() && lines_.front() == line) return;
    if (lines_.size() == kSize) lines_.pop_back();
    lines_.push_front(line);
}

}  // namespace gw::maint
