// The lines that were typed before: the editor's history, and the ring of the IP dialog's answers.
#pragma once

#include <deque>
#include <optional>
#include <string>

namespace gw::maint {

class History {
public:
    void hist_init() { *this = {}; }
    void cread_add_to_hist(const std::string& line);

    // Walking. Behind the newest line comes an empty one; none means that the walk cannot go further.
    [[nodiscard]] std::optional<std::string> hist_prev();
    [[nodiscard]] std::optional<std::string> hist_next();
    void end_walk() { steps_back_ = 0; }

    void hist_print();

    // The line to which the last listing gave this number, while it is still kept.
    [[nodiscard]] std::optional<std::string> hist_get(size_t number) const;

private:
    static constexpr size_t kSlots = 30;
    static constexpr size_t kListedOnceFull = 10;

    [[nodiscard]] size_t lines_before_listing() const { return added_ <= kSlots ? 0 : added_ - kListedOnceFull; }

    std::deque<std::string> lines_;  // the oldest first
    size_t added_ = 0;
    size_t steps_back_ = 0;
    std::optional<size_t> listed_after_;
};

class AnswerRing {
public:
    // A line that equals the newest is not kept twice.
    void par_putkey(const std::string& line);

    // Age 0 is the newest, and must be below par_count().
    [[nodiscard]] const std::string& par_getkey(size_t age) const { return lines_[age]; }
    [[nodiscard]] size_t par_count() const { return lines_.size(); }

private:
    static constexpr size_t kSize = 10;

    std::deque<std::string> lines_;
};

}  // namespace gw::maint
