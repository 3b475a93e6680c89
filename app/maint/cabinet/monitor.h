// The power-supply cabinet monitor. While it runs it has the console's UART, and the serial console is deaf and mute.
// It gives the cabinet its number, then passes each changed status text to the KORB.
#pragma once

#include "app/maint/cabinet/status.h"
#include "common/bytes.h"

namespace gw::maint {

void open_cabinet_control();

// Posts {on} or {on, 0, cabinet number (be16)}. Any thread; never waits, so a full queue loses the message.
void mnt_SendPsuCtrl(Bytes control);

class CabinetMonitor {
public:
    // Takes at most one control message and one byte from the cabinet.
    void pass();
    [[nodiscard]] bool idle() const { return command_ == Command::kStop; }

private:
    enum class Command { kStop, kSetNumber, kAwaitNumber, kMonitor };

    void take_control();
    void set_monitoring(bool on);
    void send_number();
    void await_number();
    void monitor();
    std::optional<std::string> mnt_RecvPsuMonMessage();
    void mnt_ResetPsuMonMessage();
    void mnt_ResetPsuMonDb();

    Command command_ = Command::kStop;
    bool monitoring_ = false;
    int number_ = 0;
    std::string txPsuCommand;  // "setcn NNN" with the cabinet number
    unsigned passes_waited_ = 0;
    StatusFrame rxPsuMon;
    std::string dbPsuMon;  // the last text that was passed on
};

[[noreturn]] void PsuMon_Task();

}  // namespace gw::maint
