// The registers of the PEB 3086 transceiver, which both the driver and gwmain access.
#pragma once

#include <cstdint>

namespace gw::abi::peb {

// Where two names share an address, the first is read and the second written.
inline constexpr uint8_t RFIFOD = 0x00, XFIFOD = 0x00;
inline constexpr uint8_t ISTAD = 0x20, MASKD = 0x20;
inline constexpr uint8_t STARD = 0x21, CMDRD = 0x21;
inline constexpr uint8_t MODED = 0x22;
inline constexpr uint8_t EXMD1 = 0x23;
inline constexpr uint8_t RBCLD = 0x26;
inline constexpr uint8_t RBCHD = 0x27;
inline constexpr uint8_t RSTAD = 0x28;
inline constexpr uint8_t CIR0 = 0x2E, CIX0 = 0x2E;
inline constexpr uint8_t TR_CONF0 = 0x30;
inline constexpr uint8_t TR_CONF1 = 0x31;
inline constexpr uint8_t TR_CONF2 = 0x32;
inline constexpr uint8_t MASKTR = 0x39;
inline constexpr uint8_t TR_MODE = 0x3A;
inline constexpr uint8_t ACFG2 = 0x3D;
inline constexpr uint8_t AOE = 0x3E;
inline constexpr uint8_t BCH_TSDP_BC1 = 0x48;
inline constexpr uint8_t BCH_TSDP_BC2 = 0x49;
inline constexpr uint8_t TR_TSDP_BC1 = 0x4C;
inline constexpr uint8_t TR_TSDP_BC2 = 0x4D;
inline constexpr uint8_t TR_CR = 0x50;
inline constexpr uint8_t BCH_CR = 0x51;
inline constexpr uint8_t DCI_CR = 0x53;
inline constexpr uint8_t MON_CR = 0x54;
inline constexpr uint8_t SDS1_CR = 0x55;
inline constexpr uint8_t SDS2_CR = 0x56;
inline constexpr uint8_t IOM_CR = 0x57;
inline constexpr uint8_t SDS_CONF = 0x5A;
inline constexpr uint8_t ISTA = 0x60, MASK = 0x60;
inline constexpr uint8_t ISTAB = 0x70, MASKB = 0x70;
inline constexpr uint8_t STARB = 0x71, CMDRB = 0x71;
inline constexpr uint8_t MODEB = 0x72;
inline constexpr uint8_t EXMB = 0x73;
inline constexpr uint8_t RBCLB = 0x76;
inline constexpr uint8_t RBCHB = 0x77;
inline constexpr uint8_t RSTAB = 0x78;
inline constexpr uint8_t RFIFOB = 0x7A, XFIFOB = 0x7A;

// ISTA, and MASK where a set bit masks.
inline constexpr uint8_t kIstaBChannel = 0x80;
inline constexpr uint8_t kIstaCodeChange = 0x10;
inline constexpr uint8_t kIstaDChannel = 0x01;
inline constexpr uint8_t kMaskAll = 0xFF;
inline constexpr uint8_t kMaskSignalling = 0xEE;
inline constexpr uint8_t kMaskSignallingAndData = 0x6E;

// ISTAD and ISTAB.
inline constexpr uint8_t RME = 0x80;  // receive message end
inline constexpr uint8_t RPF = 0x40;  // receive pool full
inline constexpr uint8_t RFO = 0x20;  // receive frame overflow
inline constexpr uint8_t XPR = 0x10;  // transmit pool ready
inline constexpr uint8_t XDU = 0x04;  // transmit data underrun

// STARD and STARB.
inline constexpr uint8_t XDOV = 0x80;  // transmit FIFO overwritten
inline constexpr uint8_t XFW = 0x40;   // transmit FIFO writable
inline constexpr uint8_t XACI = 0x02;  // transmitter active

// RSTAD and RSTAB.
inline constexpr uint8_t kCrcCorrect = 0x20;

// CMDRD and CMDRB.
inline constexpr uint8_t RMC = 0x80;   // release the receive pool
inline constexpr uint8_t RRES = 0x40;  // reset the receiver
inline constexpr uint8_t XTF = 0x08;   // transmit the FIFO's contents
inline constexpr uint8_t XME = 0x02;   // ... as the end of the frame
inline constexpr uint8_t XRES = 0x01;  // reset the transmitter
inline constexpr uint8_t kResetController = RRES | XRES;

// CIR0.
inline constexpr uint8_t kCirCode = 0xF0;
inline constexpr uint8_t kCirChanged = 0x08;

// CIX0.
inline constexpr uint8_t kCixDeactivate = 0x0E;  // INFO 0
inline constexpr uint8_t kCixReset = 0x1E;
inline constexpr uint8_t kCixActivate = 0x8E;  // INFO 1 from the user side, INFO 2 from the network side
inline constexpr uint8_t kCixDeactivated = 0xFE;

}  // namespace gw::abi::peb
