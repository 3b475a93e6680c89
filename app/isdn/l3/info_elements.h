// The sizes of information elements (Q.931 4.5), by which an indication steps through a message before the KORB gets
// it. Each member takes the IE from its id octet on and gives its whole size, id and length octet included; 0 when the
// IE runs past the message. Their contents are left to the KORB.
#pragma once

#include <span>

#include "app/isdn/l3/message.h"

namespace gw::isdn::l3 {

using IeSize = size_t(Bytes ie);

size_t L3_BearerCapability(Bytes ie);
size_t L3_ChennelIdentifier(Bytes ie);
size_t L3_Facility(Bytes ie);
size_t L3_ProgressIndicator(Bytes ie);
size_t L3_NetworkSpecificFacility(Bytes ie);
size_t L3_Display(Bytes ie);
size_t L3_KeypadFacility(Bytes ie);
size_t L3_CallingPartyNumber(Bytes ie);
size_t L3_CallingPartySubaddress(Bytes ie);
size_t L3_CalledPartyNumber(Bytes ie);
size_t L3_CalledPartySubaddress(Bytes ie);
size_t L3_TransitNetworkSelection(Bytes ie);
size_t L3_LowLayerCompatibility(Bytes ie);
size_t L3_HighLayerCompatibility(Bytes ie);
size_t L3_UserUser(Bytes ie);
size_t L3_DateTime(Bytes ie);
size_t L3_MoreData(Bytes ie);
size_t L3_Cause(Bytes ie);
size_t L3_NotificationIndicator(Bytes ie);

// For an IE that the message is not expected to carry: 1 for a single-octet IE, else its length + 2.
size_t L3_UnusedInThisMessage(Bytes ie);

// Steps through the message's IEs by their members, noting those that are not among `expected`. It ends at the end of
// the message or at an IE that runs past it. False in the second case.
bool walk_elements(const Message& message, std::span<const InfoElement> expected);

}  // namespace gw::isdn::l3
