/*
 * Steps through the information elements of a message without interpreting their contents. The
 * walk looks up a size function for each id, lets it measure the element at the front of the
 * remaining bytes, and cuts off that many. Elements that are unexpected or have no size function
 * are traced and measured by their id octet alone, so they do not stop the walk. A size of 0 does
 * stop it and is the one sign of failure.
 */
#include "app/isdn/l3/info_elements.h"

#include <algorithm>
#include <utility>

#include "app/isdn/l3/trace.h"

namespace gw::isdn::l3 {
namespace {

constexpr uint8_t kSingleOctetIe = 0x80;

// The reader is checked once, after all three steps, so a missing length octet and contents that
// are too short both give 0. For 08 02 80 90 the length octet is 2 and the result 4. An element
// with length 0 is valid and gives 2, which keeps it apart from a failure.
size_t variable_size(Bytes ie) {
    ByteReader reader{ie};
    reader.skip(1);
    const size_t length = reader.u8();
    reader.skip(length);
    return reader.ok() ? length + 2 : 0;
}

size_t single_octet_size(Bytes ie) { return ie.empty() ? 0 : 1; }

using enum InfoElement;

// An id without a row here is handled as unused even if the caller lists it as expected, so a new
// expected element needs a row as well.
constexpr std::pair<InfoElement, IeSize*> kMembers[] = {
    {kBearerCapability, L3_BearerCapability},
    {kChannelIdentification, L3_ChennelIdentifier},
    {kFacility, L3_Facility},
    {kProgressIndicator, L3_ProgressIndicator},
    {kNetworkSpecificFacilities, L3_NetworkSpecificFacility},
    {kDisplay, L3_Display},
    {kKeypadFacility, L3_KeypadFacility},
    {kCallingPartyNumber, L3_CallingPartyNumber},
    {kCallingPartySubaddress, L3_CallingPartySubaddress},
    {kCalledPartyNumber, L3_CalledPartyNumber},
    {kCalledPartySubaddress, L3_CalledPartySubaddress},
    {kTransitNetworkSelection, L3_TransitNetworkSelection},
    {kLowLayerCompatibility, L3_LowLayerCompatibility},
    {kHighLayerCompatibility, L3_HighLayerCompatibility},
    {kUserUser, L3_UserUser},
    {kDateTime, L3_DateTime},
    {kMoreData, L3_MoreData},
    {kCause, L3_Cause},
    {kNotificationIndicator, L3_NotificationIndicator},
};

// Null is not an error: it covers both an id that is not expected and one without a row, and
// walk_elements then falls back to L3_UnusedInThisMessage.
IeSize* member_for(InfoElement id, std::span<const InfoElement> expected) {
    if (std::find(expected.begin(), expected.end(), id) == expected.end()) return nullptr;
    const auto* const member =
        std::find_if(std::begin(kMembers), std::end(kMembers), [id](const auto& entry) { return entry.first == id; });
    return member == std::end(kMembers) ? nullptr : member->second;
}

}  // namespace

size_t L3_BearerCapability(Bytes ie) { return variable_size(ie); }
size_t L3_ChennelIdentifier(Bytes ie) { return variable_size(ie); }
size_t L3_Facility(Bytes ie) { return variable_size(ie); }
size_t L3_ProgressIndicator(Bytes ie) { return variable_size(ie); }
size_t L3_NetworkSpecificFacility(Bytes ie) { return variable_size(ie); }
size_t L3_Display(Bytes ie) { return variable_size(ie); }
size_t L3_KeypadFacility(Bytes ie) { return variable_size(ie); }
size_t L3_CallingPartyNumber(Bytes ie) { return variable_size(ie); }
size_t L3_CallingPartySubaddress(Bytes ie) { return variable_size(ie); }
size_t L3_CalledPartyNumber(Bytes ie) { return variable_size(ie); }
size_t L3_CalledPartySubaddress(Bytes ie) { return variable_size(ie); }
size_t L3_TransitNetworkSelection(Bytes ie) { return variable_size(ie); }
size_t L3_LowLayerCompatibility(Bytes ie) { return variable_size(ie); }
size_t L3_HighLayerCompatibility(Bytes ie) { return variable_size(ie); }
size_t L3_UserUser(Bytes ie) { return variable_size(ie); }
size_t L3_DateTime(Bytes ie) { return variable_size(ie); }
size_t L3_MoreData(Bytes ie) { return single_octet_size(ie); }
size_t L3_Cause(Bytes ie) { return variable_size(ie); }
size_t L3_NotificationIndicator(Bytes ie) { return variable_size(ie); }

size_t L3_UnusedInThisMessage(Bytes ie) {
    // Bit 8 of the id marks an element without a length octet: A0 gives 1, while 1C 03 and three
    // more octets give 5. Empty input goes to variable_size, which gives 0.
    return !ie.empty() && (ie.front() & kSingleOctetIe) != 0 ? 1 : variable_size(ie);
}

bool walk_elements(const Message& message, std::span<const InfoElement> expected) {
    for (Bytes rest = message.ies; !rest.empty();) {
        IeSize* size = member_for(static_cast<InfoElement>(rest.front()), expected);
        if (size == nullptr) {
            L3_Printf("IE %02X unused in message %02X\r\n", rest.front(), raw(message.type));
            size = L3_UnusedInThisMessage;
        }
        // `rest` is not empty here, so each size function sees at least the id octet.
        const size_t taken = size(rest);
        // This also guarantees that the loop ends, because a size of 0 would leave `rest` as it
        // is.
        if (taken == 0) return false;
        rest = rest.subspan(taken);
    }
    return true;
}

}  // namespace gw::isdn::l3
