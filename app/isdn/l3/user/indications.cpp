// What the user side tells the KORB. A message goes with all its IEs unchanged; the walk only makes sure that it can be
// stepped through.
#include "app/isdn/l3/info_elements.h"
#include "app/isdn/l3/korb_events.h"
#include "app/isdn/l3/user/user_side.h"

namespace gw::isdn::l3 {
namespace {

using enum InfoElement;

// What the network may put in each message (Q.931 3.1).
constexpr InfoElement kSetupIes[] = {
    kBearerCapability,      kChannelIdentification,     kFacility,
    kProgressIndicator,     kNetworkSpecificFacilities, kDisplay,
    kKeypadFacility,        kCallingPartyNumber,        kCallingPartySubaddress,
    kCalledPartyNumber,     kCalledPartySubaddress,     kTransitNetworkSelection,
    kLowLayerCompatibility, kHighLayerCompatibility,    kUserUser,
};
constexpr InfoElement kConnectIes[] = {
    kBearerCapability,      kChannelIdentification,  kFacility, kProgressIndicator, kDisplay, kDateTime,
    kLowLayerCompatibility, kHighLayerCompatibility, kUserUser};
constexpr InfoElement kConnectAckIes[] = {kDisplay};
constexpr InfoElement kSetupAckIes[] = {kChannelIdentification, kFacility, kProgressIndicator, kDisplay};
constexpr InfoElement kProgressIes[] = {kBearerCapability,       kCause,   kFacility, kProgressIndicator, kDisplay,
                                        kHighLayerCompatibility, kUserUser};
constexpr InfoElement kInformationIes[] = {kDisplay, kKeypadFacility, kCalledPartyNumber, kCause};
constexpr InfoElement kUserInformationIes[] = {kMoreData, kUserUser};
constexpr InfoElement kClearingIes[] = {kCause, kFacility, kDisplay, kUserUser, kChannelIdentification};
constexpr InfoElement kNotifyIes[] = {kBearerCapability, kNotificationIndicator, kDisplay};

void walk_and_report(Call& call, const Message& m, std::span<const InfoElement> expected, const Transition& next) {
    walk_elements(m, expected);
    report(call, m, next);
}

}  // namespace

void L3_US_SetupInd(Call& call, const Message& m, const Transition& next) { walk_and_report(call, m, kSetupIes, next); }
void L3_US_AlertInd(Call& call, const Message& m, const Transition& next) { report(call, m, next); }
void L3_US_ProcInd(Call& call, const Message& m, const Transition& next) { report(call, m, next); }
void L3_US_DiscInd(Call& call, const Message& m, const Transition& next) { report(call, m, next); }

void L3_US_SetupConf(Call& call, const Message& m, const Transition& next) {
    walk_and_report(call, m, kConnectIes, next);
}

void L3_US_SetupCompInd(Call& call, const Message& m, const Transition& next) {
    walk_and_report(call, m, kConnectAckIes, next);
}

void L3_US_MoreInfoInd(Call& call, const Message& m, const Transition& next) {
    walk_and_report(call, m, kSetupAckIes, next);
}

void L3_US_ProgInd(Call& call, const Message& m, const Transition& next) {
    walk_and_report(call, m, kProgressIes, next);
}
void L3_US_InfoInd(Call& call, const Message& m, const Transition& next) {
    walk_and_report(call, m, kInformationIes, next);
}

void L3_US_UserInfoInd(Call& call, const Message& m, const Transition& next) {
    walk_and_report(call, m, kUserInformationIes, next);
}

void L3_US_RelInd(Call& call, const Message& m, const Transition& next) {
    walk_and_report(call, m, kClearingIes, next);
}

void L3_US_RejInd(Call& call, const Message& m) {
    walk_elements(m, kClearingIes);
    report_and_clear(call, m);
}

void L3_US_RelConf(Call& call, const Message& m) {
    walk_elements(m, kClearingIes);
    report_and_clear(call, m);
}

void L3_US_NotifyInd(const Message& m) { walk_elements(m, kNotifyIes); }

void L3_US_SetupConfErr(const Call& call) { L3_SendMsgToMP(call, Failure::kSetupFailed); }
void L3_US_RelIndErr(const Call& call) { L3_SendMsgToMP(call, Failure::kLinkReleased); }
void L3_US_DlEstErr(const Call& call) { L3_SendMsgToMP(call, Failure::kLinkReestablished); }
void L3_US_DlFailInd(const Call& call) { L3_SendMsgToMP(call, Failure::kLinkNotRestored); }
void L3_US_StatusIndErr(const Call& call) { L3_SendMsgToMP(call, Failure::kIncompatibleState); }

}  // namespace gw::isdn::l3
