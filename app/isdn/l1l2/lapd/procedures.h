// The procedures that the handlers of the LAPD state table share (Q.921 annex B, figure B.9).
#pragma once

#include "app/isdn/l1l2/lapd/data_link.h"

namespace gw::isdn {

void report_error(const DataLink& link, MdlError error);

void L2_ClearExceptionConditions(DataLink& link);

// Send SABME and enter Ae: the first for layer 3, the others to recover from an error, which they report.
void establish_for_layer3(DataLink& link);
void reestablish(DataLink& link, MdlError error);
void L2_NRErrorRecovery(DataLink& link);

// Sets the sequence variables to 0 and enters Mfe.
void enter_multiple_frame_operation(DataLink& link);

// Forgets the queued frames and the one that may be unacknowledged.
void discard_i_frames(DataLink& link);

// A supervisory response, which acknowledges all that has been received.
void acknowledge(DataLink& link, FrameType type, bool final);

void L2_EnquiryResponse(DataLink& link);
void L2_TransmitEnquiry(DataLink& link);
void L2_InvokeRetransmission(DataLink& link, uint8_t nr);

// Answers a supervisory poll, and reports a final bit that nobody asked for.
void L2_RrRnrRejCommon1(DataLink& link, const L2_FRAME_INFO& frame);

// Takes an I frame's message, or asks for the frame that is missing (Q.921 5.6.2, 5.8.1).
void receive_i_frame(DataLink& link, const L2_FRAME_INFO& frame);

// first <= value <= last, counting modulo 128 from `first`.
constexpr bool L2_Between(uint8_t first, uint8_t value, uint8_t last) {
    return (value + kSequenceModulus - first) % kSequenceModulus <=
           (last + kSequenceModulus - first) % kSequenceModulus;
}

// Whether N(R) acknowledges nothing but what has been sent. If not, error recovery has been started.
[[nodiscard]] bool accept_nr(DataLink& link, uint8_t nr);

}  // namespace gw::isdn
