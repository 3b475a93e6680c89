#pragma once

#include <deque>
#include <list>
#include <vector>

#include "sim/host/board_link.h"
#include "sim/world/capture.h"
#include "sim/world/poller.h"

namespace gw::sim {

// The four S/T lines. What a far end sends goes to the board, and what the board sends goes to every far end. Far ends
// stay plugged in while the board restarts.
class LineBus {
public:
    explicit LineBus(const std::filesystem::path& state);

    // The board's end of a new link, for a board that is about to start.
    [[nodiscard]] Descriptor connect_board();

    [[nodiscard]] bool board_is_network(unsigned line) const { return lines_.at(line).board_is_network; }

    void watch(Poller& poller);

private:
    struct Line {
        uint8_t number;
        Descriptor listener;
        Capture capture;
        std::list<Descriptor> far_ends{};
        bool board_is_network = false;

        void capture_frame(Bytes frame, bool from_board);
    };

    void plug_in(Line& line);
    void report_plugs(const Line& line);
    void take_from_far_end(Line& line, int far_end);
    void take_from_board();
    void send_to_board(const Line& line, Bytes record);
    void flush_to_board();

    std::vector<Line> lines_;
    Descriptor board_;
    std::deque<std::vector<uint8_t>> backlog_;
};

}  // namespace gw::sim
