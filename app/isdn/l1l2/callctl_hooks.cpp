// What call control calls in layers 1 and 2.
#include "app/callctl/hooks.h"
#include "app/isdn/l1l2/b_channel.h"
#include "app/isdn/l1l2/lapd/tei_management.h"
#include "app/isdn/l1l2/lines.h"
#include "app/isdn/l1l2/timer_thread.h"
#include "app/isdn/l1l2/transceiver.h"

namespace gw::callctl {

bool COM_IS_T_Interface(uint8_t line) { return isdn::COM_IS_T_Interface(line); }

void ISDB_LedControl(uint8_t pattern) { isdn::ISDB_LedControl(pattern); }

void L2_FixedTEIAssignment(uint8_t line) { isdn::request_fixed_tei(line); }

void L1_DisableAllISACInterrupts() { isdn::L1_DisableAllISACInterrupts(); }

void L1_EnableAllISACInterrupts() { isdn::L1_EnableAllISACInterrupts(); }

void ppp_enable(Port circuit) { isdn::ppp_enable(circuit); }

void ppp_disable(Port circuit) { isdn::ppp_disable(circuit); }

void ppp_store_data_to_tmpbuf(Port circuit, Bytes first_part) { isdn::ppp_store_data_to_tmpbuf(circuit, first_part); }

void ppp_xferdata(Port circuit, Bytes data) { isdn::ppp_xferdata(circuit, data); }

}  // namespace gw::callctl
