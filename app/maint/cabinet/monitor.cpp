#include "app/maint/cabinet/monitor.h"

#include <cstdio>

#include "app/callctl/board/cabinet.h"
#include "app/core/clock.h"
#include "app/core/console/lines.h"
#include "app/core/console/print.h"
#include "app/core/ethernet_driver.h"
#include "app/core/message_queue.h"
#include "app/core/text.h"

namespace gw::maint {
namespace {

using core::COMM_Put_PsuChar;
using core::mt_printf;

constexpr uint8_t kAcknowledge = 0x06;
constexpr uint8_t kStatusRequest = 0x15;
constexpr uint8_t kCommandStart = 0x1A;
constexpr uint8_t kCommandEnd = 0x0D;

constexpr size_t kControlQueueBytes = 256;
constexpr size_t kLongestControl = 24;
constexpr unsigned kPassesToWait = 1000;

core::Guarded<core::MessageQueue> msgIdPsuCtrl;

void mnt_ControlUart(bool for_console) { core::COMM_Uart_OnOff(core::kConsoleLine, for_console); }

void mnt_SendPsuMonACK() { COMM_Put_PsuChar(kAcknowledge); }
void mnt_SendPsuMonSTATUS() { COMM_Put_PsuChar(kStatusRequest); }

bool mnt_RecvPsuChar(uint8_t& byte) { return core::COMM_Get_PsuChar(byte) == 1; }

// The length of the control message taken, 0 when none waits.
size_t mnt_RecvPsuCtrl(MutableBytes buffer) { return msgIdPsuCtrl.load().receive(buffer).value_or(0); }

void mnt_SendPsuMonCOMMAND(std::string_view text) {
    COMM_Put_PsuChar(kCommandStart);
    for (const uint8_t byte : text_bytes(text)) {
        COMM_Put_PsuChar(byte);
        platform::sleep(std::chrono::microseconds{1});
    }
    COMM_Put_PsuChar(kCommandEnd);
}

}  // namespace

void open_cabinet_control() {
    core::MessageQueue queue;
    if (!queue.open(kControlQueueBytes)) std::perror("msgIdPsuCtrl");
    msgIdPsuCtrl.store(queue);
}

void mnt_SendPsuCtrl(Bytes control) {
    if (control.empty() || control.size() > kLongestControl) return;
    if (!msgIdPsuCtrl.load().send(control)) std::perror("mnt_SendPsuCtrl");
}

void CabinetMonitor::pass() {
    take_control();
    if (command_ == Command::kStop) {
        if (monitoring_) set_monitoring(false);
        return;
    }

    // A new number that comes while it monitors is not sent.
    if (!monitoring_ && command_ == Command::kMonitor) set_monitoring(true);
    if (monitoring_) return monitor();
    if (command_ == Command::kSetNumber) send_number();
    await_number();
}

void CabinetMonitor::take_control() {
    std::array<uint8_t, kLongestControl> buffer;
    const size_t size = mnt_RecvPsuCtrl(buffer);
    if (size == 0) return;

    ByteReader reader{Bytes{buffer}.first(size)};
    const uint8_t on = reader.u8();
    const uint8_t form = reader.u8();
    const uint16_t number = reader.be16();
    mt_printf(" psu_mon> ctrl-message: %02x\n\r", on);
    if (on > 1) return;

    mnt_ControlUart(on == 0);
    if (on == 0) {
        command_ = Command::kStop;
    } else if (size == 1) {
        command_ = Command::kMonitor;
    } else if (reader.ok() && form == 0) {
        txPsuCommand = core::format("setcn %03d", number);
        number_ = number;
        command_ = Command::kSetNumber;
    }
}

void CabinetMonitor::set_monitoring(bool on) {
    monitoring_ = on;
    mnt_ResetPsuMonMessage();
    mnt_ResetPsuMonDb();
    if (on) mnt_SendPsuMonSTATUS();
    mt_printf(on ? " psu_mon> start monitoring...\n\r" : " psu_mon> stop monitoring...\n\r");
}

void CabinetMonitor::send_number() {
    mt_printf(" psu_mon> command: %s\n\r", txPsuCommand.c_str());
    mnt_SendPsuMonCOMMAND(txPsuCommand);
    mnt_SendPsuMonSTATUS();
    command_ = Command::kAwaitNumber;
    passes_waited_ = 0;
}

void CabinetMonitor::await_number() {
    if (const auto text = mnt_RecvPsuMonMessage()) {
        mnt_SendPsuMonACK();
        const bool confirmed = mnt_CheckPsuMcNum(*text) == number_;
        mt_printf(confirmed ? " psu_mon> set of mc(%d) is ok!, start monitoring...\n\r"
                            : " psu_mon> set of mc(%d) is fail!, set again...\n\r",
                  number_);
        command_ = confirmed ? Command::kMonitor : Command::kSetNumber;
    } else if (++passes_waited_ == kPassesToWait) {
        mt_printf(" psu_mon> set of mc(%d), no response!, set again...\n\r", number_);
        command_ = Command::kSetNumber;
    }
}

// An unchanged text is not even acknowledged.
void CabinetMonitor::monitor() {
    const auto text = mnt_RecvPsuMonMessage();
    if (!text) return;
    const int result = mnt_UpdatePsuMonDb(dbPsuMon, *text);
    if (result < 0) mt_printf(" psu_mon> decoding-error:%d\n\r", result);
    if (result <= 0) return;

    mt_printf(" psu_mon> rcv_msg:%s[eol]\n\r", text->c_str());
    mnt_SendPsuMonACK();
    callctl::Send_CabinetCheck_Msg(*text);
}

std::optional<std::string> CabinetMonitor::mnt_RecvPsuMonMessage() {
    uint8_t byte = 0;
    if (!mnt_RecvPsuChar(byte)) return std::nullopt;
    switch (rxPsuMon.take(byte)) {
        case StatusFrame::Outcome::kPending: break;
        case StatusFrame::Outcome::kComplete: return rxPsuMon.text();
        case StatusFrame::Outcome::kBadEnd: mnt_SendPsuMonACK(); break;
        case StatusFrame::Outcome::kOverflow: mt_printf(" psu_mon> msg overflow!\n\r"); break;
    }
    return std::nullopt;
}

void CabinetMonitor::mnt_ResetPsuMonMessage() { rxPsuMon = {}; }
void CabinetMonitor::mnt_ResetPsuMonDb() { dbPsuMon.clear(); }

void PsuMon_Task() {
    core::setthreadname("PsuMon_Task");
    for (CabinetMonitor monitor;; core::msleep(monitor.idle() ? 5 : 1)) monitor.pass();
}

}  // namespace gw::maint
