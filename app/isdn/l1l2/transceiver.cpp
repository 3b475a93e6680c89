#include "app/isdn/l1l2/transceiver.h"

#include "app/core/board.h"
#include "app/core/console/print.h"
#include "app/isdn/l1l2/lines.h"
#include "common/abi/gpio.h"
#include "common/abi/peb3086.h"
#include "platform/devices.h"

namespace gw::isdn {
namespace {

namespace peb = abi::peb;

void write_record(uint8_t line, unsigned selector, Bytes record) {
    if (const int device = core::transceiver_device(line); device >= 0) {
        platform::write_device(device, selector, record);
    }
}

void L1_InitPEB3086(uint8_t line) {
    const bool user_side = COM_IS_T_Interface(line);
    const int slot = 4 * line;  // the line's first time slot on the PCM highway
    const auto set = [line](uint8_t address, int value) { PEB_task_write(line, address, static_cast<uint8_t>(value)); };

    set(peb::MASK, peb::kMaskAll);
    set(peb::TR_MODE, user_side ? 0x01 : 0x03);
    set(peb::MODED, user_side ? 0xCB : 0xCA);
    uint8_t read_back = 0;
    PEB_task_read(line, peb::MODED, mutable_bytes_of(read_back));
    set(peb::EXMD1, 0x10);

    set(peb::TR_CONF0, 0x01);
    set(peb::TR_CONF1, 0x07);
    set(peb::TR_CONF2, 0x00);
    set(peb::MASKTR, 0xF3);
    set(peb::AOE, 0xFF);
    set(peb::ACFG2, 0x00);

    set(peb::BCH_TSDP_BC1, 0x80 + slot);
    set(peb::BCH_TSDP_BC2, 0x81 + slot);
    set(peb::TR_TSDP_BC1, slot);
    set(peb::TR_TSDP_BC2, slot + 1);
    set(peb::TR_CR, 0xF8);
    set(peb::BCH_CR, 0x00);
    set(peb::DCI_CR, 0xA0);
    set(peb::MON_CR, 0x00);
    set(peb::SDS1_CR, 0xC0 + slot);
    set(peb::SDS2_CR, 0xC0 + slot);
    set(peb::SDS_CONF, 0x04);
    set(peb::MODEB, 0xC8);
    set(peb::EXMB, 0xD1);
    set(peb::IOM_CR, 0x18);
    set(peb::MASKD, 0x03);

    if (user_side) {
        set(peb::CIX0, peb::kCixReset);
        set(peb::CIX0, peb::kCixDeactivate);
    }
}

void mask_all_lines(uint8_t mask) {
    for (uint8_t line = 0; line < core::MAX_PORT_NUM; ++line) PEB_task_write(line, peb::MASK, mask);
}

}  // namespace

void PEB_task_write(uint8_t line, unsigned selector, uint8_t value) { write_record(line, selector, bytes_of(value)); }

void PEB_task_read(uint8_t line, unsigned selector, MutableBytes buffer) {
    if (const int device = core::transceiver_device(line); device >= 0) platform::read_device(device, selector, buffer);
}

void PEB_task_tx_data_write(uint8_t line, unsigned selector, Bytes frame) {
    abi::PEB_TX_FRAME_REC record;
    ByteWriter writer{mutable_bytes_of(record)};
    writer.be16(static_cast<uint16_t>(frame.size())).bytes(frame);
    if (writer.ok()) write_record(line, selector, writer.written());
}

std::optional<uint8_t> read_report(uint8_t line, unsigned selector) {
    abi::LineReport report{abi::kNothing, abi::kNothing, 0};
    PEB_task_read(line, selector, mutable_bytes_of(report));
    if (report.line == abi::kNothing || report.value == abi::kNothing) return std::nullopt;
    return report.value;
}

std::optional<ReceivedFrame> read_frame(uint8_t line, unsigned selector, abi::PEB_RX_FRAME_REC& record) {
    store_be16(record.length, 0);
    PEB_task_read(line, selector, mutable_bytes_of(record));
    const size_t length = load_be16(record.length);
    if (record.length[0] == abi::kNothing || length == 0 || length > sizeof record.frame) return std::nullopt;
    return ReceivedFrame{{record.frame, length}, record.status != abi::FrameStatus::kGood};
}

void L1_DriverStart() {
    for (uint8_t line = 0; line < core::MAX_PORT_NUM; ++line) L1_InitPEB3086(line);
}

void L1_EnableAllISACInterrupts() {
    mask_all_lines(peb::kMaskSignalling);
    platform::command_device(core::devgpio, abi::GPIO_PEB_IRQ_ENABLE);
    core::mt_printf("L1_EnableAllISACInterrupts \r\n");
}

void L1_DisableAllISACInterrupts() { mask_all_lines(peb::kMaskAll); }

}  // namespace gw::isdn
