// The four transceivers on the simulated bus, wired to the GPIO block's inputs and reset pin and to the interrupt.
#pragma once

#include <array>
#include <atomic>
#include <deque>
#include <functional>
#include <vector>

#include "sim/control/control.h"
#include "sim/host/board_link.h"
#include "sim/models/chips/gpio_model.h"
#include "sim/models/chips/peb3086_model.h"

namespace gw::sim {

// Any thread may call, but only one ticks, and none from inside a register access.
class TransceiverBank {
public:
    // Gets the frames that the board sends, and LineRecord::kSide when a line's side changes.
    using LineSender = std::function<void(unsigned line, LineRecord kind, Bytes data)>;

    TransceiverBank(GpioModel& gpio, LineSender send);
    TransceiverBank(const TransceiverBank&) = delete;
    TransceiverBank& operator=(const TransceiverBank&) = delete;
    ~TransceiverBank();

    // Takes frames, which wait their turn on the line, and LineRecord::kPlugs.
    void receive(unsigned line, LineRecord kind, Bytes data);

    // A millisecond, and then the interrupt for as long as it is requested.
    void tick();

    // Whether a register has been written or a line has brought something since the last call.
    [[nodiscard]] bool take_activity() { return active_.exchange(false); }

    // For sim/control, behind the word "peb":
    //     LINE deactivate             the far end takes the line down
    //     LINE refuse 0|1             the far end gives no signal
    //     LINE delay MS               the time between two indications
    //     LINE silent 0|1             the chip requests no interrupt
    //     LINE indicate CODE          any indication
    //     LINE d|b bad-crc|overflow|repeat|underrun      befalls the controller's next frame
    //     LINE d|b stuck 0|1          its transmit FIFO is never free
    //     LINE active                 1 when the line is, else 0
    //     LINE register ADDRESS       what was last written there, in decimal
    [[nodiscard]] std::optional<std::string> control(control::Words words);

private:
    struct Record {
        unsigned line;
        LineRecord kind;
        std::vector<uint8_t> data;
    };

    struct Line {
        Peb3086Model chip;
        std::array<std::deque<std::vector<uint8_t>>, 3> waiting;  // by channel
        bool network_side = false;                                // as last told
    };

    void tick_line(unsigned number, std::vector<Record>& sent);
    void update_requests();

    GpioModel& gpio_;
    LineSender send_;
    std::array<Line, kLineCount> lines_;
    std::atomic<bool> active_{false};
};

}  // namespace gw::sim
