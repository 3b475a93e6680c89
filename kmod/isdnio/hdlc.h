// The two HDLC controllers of a transceiver: frames between their FIFOs and a ring for each direction.
//
// The interrupt assembles received frames from the FIFO's pools. A frame to send is started by its writer when the
// transmitter is idle; the rest of it, and the frames queued behind it, leave piece by piece on XPR interrupts.
// Every call needs the interrupt lock.
#pragma once

#include <cstdint>

#include "common/abi/transceiver.h"
#include "common/bytes.h"

namespace gw::isdnio {

enum class Channel : uint8_t { kD, kB };

constexpr size_t longest_frame(Channel channel) { return channel == Channel::kD ? abi::kMaxDFrame : abi::kMaxBFrame; }

// Empties the controller's two rings.
void reset_rings(uint8_t line, Channel channel);

// Each empties one ring. The frames that they held are lost; the controller is not told.
void DEV_InitPEBTxBuffer(uint8_t line);
void DEV_BCH_InitBCHTxBuffer(uint8_t line);
void DEV_BCH_InitBCHRxBuffer(uint8_t line);

// Writes CMDRD or CMDRB. A reset also forgets the driver's half of the frames that it cuts off.
void command_controller(uint8_t line, Channel channel, uint8_t command);

// The frame is dropped when the ring is full. It is at most longest_frame() bytes long.
void send_frame(uint8_t line, Channel channel, Bytes frame);

[[nodiscard]] bool frame_waiting(uint8_t line, Channel channel);

// Moves the oldest received frame into the record. False when there is none.
[[nodiscard]] bool take_frame(uint8_t line, Channel channel, abi::PEB_RX_FRAME_REC& record);

// These get the value of ISTAD and of ISTAB.
void DEV_L1_IntHdlcProcess(uint8_t line, uint8_t causes);
void DEV_BCH_IntBchHdlcProcess(uint8_t line, uint8_t causes);

}  // namespace gw::isdnio
