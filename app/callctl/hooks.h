// What call control calls in the folders above it. All are called on the main thread unless noted.
#pragma once

#include <cstdint>

#include "app/callctl/gwlnk/ies.h"
#include "app/callctl/port.h"
#include "common/bytes.h"

namespace gw::callctl {

// Defined by ISDN layers 1 and 2.

[[nodiscard]] bool COM_IS_T_Interface(uint8_t line);  // any thread
void ISDB_LedControl(uint8_t pattern);
void L2_FixedTEIAssignment(uint8_t line);

// Masks the transceivers for a firmware download; the second undoes that when the download cannot start.
void L1_DisableAllISACInterrupts();
void L1_EnableAllISACInterrupts();

// HDLC data on a B channel. A frame comes whole, or as a first part that is kept until the rest is sent behind it.
void ppp_enable(Port circuit);
void ppp_disable(Port circuit);
void ppp_store_data_to_tmpbuf(Port circuit, Bytes first_part);
void ppp_xferdata(Port circuit, Bytes data);

// Defined by layer 3.

// Gets every command that is not call control's own, and ignores all but the GWS_Q931_* codes.
void ISDB_Q931CmdProcess(Port circuit, uint8_t code, Bytes body);
void ISDB_SetLineAttributes(Port circuit, IeList ies);
[[nodiscard]] bool ISDB_BchannelIsAvailable(Port circuit);
void ISDN_ForcedCallRelease(Port circuit);

// The circuit's Q.931 call state; 0 is idle. Any thread.
[[nodiscard]] uint8_t L3_GetState(Port circuit);
[[nodiscard]] bool CheckIdleStateToServiceFaxTone(Port circuit);

// Defined by the firmware upgrade. Both take their orders from the UPGR_* configuration keys.

// Starts the FTP client's thread; false when it could not.
[[nodiscard]] bool FTPClientStart();

// The body of the TFTP download's thread.
void _RomDownFromKorp();

// Defined by the maintenance console.

// Posts {on} or {on, 0, cabinet number (be16)} to the cabinet monitor without waiting.
void mnt_SendPsuCtrl(Bytes control);
void uart_NRDisplay();

}  // namespace gw::callctl
