#include "app/isdn/l1l2/lines.h"

#include "app/core/config_store.h"
#include "app/core/console/print.h"

namespace gw::isdn {
namespace {

const char* reload_line_mode() {
    G_LineIntMode = core::ISDN_ModeDetectFromConfigData();
    return G_LineIntMode == 0xFF ? "T-interface" : "S-interface";
}

}  // namespace

std::atomic<uint8_t> G_LineIntMode;
std::atomic<uint16_t> G_led_status;

uint8_t COM_IS_T_Interface(unsigned line) { return line < 8 ? G_LineIntMode & (1U << line) : 0; }

void display_current_line_mode() { core::mt_printf(" Current ISDM Line Interface mode : %s \r\n", reload_line_mode()); }

void display_changed_line_mode() {
    core::mt_printf(" ISDM Line Interface mode changed to %s \r\n", reload_line_mode());
}

void COM_TurnOnLineLED(uint8_t line, uint8_t bits) { G_led_status &= static_cast<uint16_t>(~(bits << line)); }

void COM_TurnOffLineLED(uint8_t line, uint8_t bits) { G_led_status |= static_cast<uint16_t>(bits << line); }

void COM_TurnOffAllLED() { G_led_status = 0xFF; }

}  // namespace gw::isdn
