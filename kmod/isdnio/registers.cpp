#include "kmod/isdnio/registers.h"

#include "common/bytes.h"

namespace gw::isdnio {
namespace {

bool exists(uint8_t line, size_t address) {
    return line < kMaxLines && peb_io_base[line] != nullptr && address < kWindowSize;
}

}  // namespace

uint8_t MAX_LINE_NUM = kMaxLines;
std::array<gwk_window*, kMaxLines> peb_io_base;
gwk_window* gpio_io_base;
gwk_window* emac_io_base;

uint8_t PEB_read(uint8_t line, size_t address) {
    return exists(line, address) ? gwk_read8(peb_io_base[line], static_cast<uint32_t>(address)) : 0;
}

void PEB_write(uint8_t line, size_t address, uint8_t value) {
    if (exists(line, address)) gwk_write8(peb_io_base[line], static_cast<uint32_t>(address), value);
}

uint32_t read_gpio(GpioRegister which) { return gwk_read32(gpio_io_base, raw(which)); }

void change_gpio(GpioRegister which, uint32_t clear, uint32_t set) {
    gwk_write32(gpio_io_base, raw(which), (read_gpio(which) & ~clear) | set);
}

uint8_t read_board_id() { return read_gpio(GpioRegister::kIdentification) >> 8 & 0xF; }

}  // namespace gw::isdnio
