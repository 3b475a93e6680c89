// gwmain's access to the transceivers, through the driver. Any thread may call; a line that the board lacks reads as
// empty and takes no write.
#pragma once

#include <cstdint>
#include <optional>

#include "common/abi/transceiver.h"
#include "common/bytes.h"

namespace gw::isdn {

// The selector is one of common/abi/transceiver.h, or a register's address.
void PEB_task_write(uint8_t line, unsigned selector, uint8_t value);
void PEB_task_read(uint8_t line, unsigned selector, MutableBytes buffer);

// For PEB_WR_D_FRAME and PEB_WR_B_FRAME.
void PEB_task_tx_data_write(uint8_t line, unsigned selector, Bytes frame);

// For the selectors that give a LineReport: its value, or none when the driver has nothing to tell.
[[nodiscard]] std::optional<uint8_t> read_report(uint8_t line, unsigned selector);

struct ReceivedFrame {
    Bytes bytes;    // never empty; lies in the caller's record
    bool too_long;  // the bytes are only its start
};

// For PEB_RD_D_FRAME and PEB_RD_B_FRAME.
[[nodiscard]] std::optional<ReceivedFrame> read_frame(uint8_t line, unsigned selector, abi::PEB_RX_FRAME_REC& record);

// Configures every transceiver for its line's side, with all interrupts masked.
void L1_DriverStart();

void L1_EnableAllISACInterrupts();
void L1_DisableAllISACInterrupts();

}  // namespace gw::isdn
