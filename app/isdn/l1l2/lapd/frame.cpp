#include "app/isdn/l1l2/lapd/frame.h"

namespace gw::isdn {
namespace {

enum class Length : uint8_t { kAny, kHeaderOnly };

struct FrameRule {
    FrameType type;
    L2_EVENT event;
    std::optional<Role> role;  // none: either
    Length length;
};

constexpr FrameRule kFrameRules[] = {
    {FrameType::RR, L2_EVENT::kRr, std::nullopt, Length::kHeaderOnly},
    {FrameType::RNR, L2_EVENT::kRnr, std::nullopt, Length::kHeaderOnly},
    {FrameType::REJ, L2_EVENT::kRej, std::nullopt, Length::kHeaderOnly},
    {FrameType::UI, L2_EVENT::kUi, Role::kCommand, Length::kAny},
    {FrameType::DM, L2_EVENT::kDm, Role::kResponse, Length::kHeaderOnly},
    {FrameType::DISC, L2_EVENT::kDisc, Role::kCommand, Length::kHeaderOnly},
    {FrameType::UA, L2_EVENT::kUa, Role::kResponse, Length::kHeaderOnly},
    {FrameType::SABME, L2_EVENT::kSabme, Role::kCommand, Length::kHeaderOnly},
    {FrameType::FRMR, L2_EVENT::kFrmr, Role::kResponse, Length::kAny},
    {FrameType::XID, L2_EVENT::kXid, std::nullopt, Length::kAny},
};

L2_EVENT event_of(uint8_t type, const L2_FRAME_INFO& frame) {
    for (const FrameRule& rule : kFrameRules) {
        if (raw(rule.type) != type) continue;
        if (rule.role && rule.role != frame.role) break;
        return rule.length == Length::kAny || frame.information.empty() ? rule.event : L2_EVENT::kWrongLength;
    }
    return L2_EVENT::kUndefinedControlField;
}

}  // namespace

std::optional<L2_FRAME_INFO> L2_GetFrameInformation(Bytes frame, bool from_user_side) {
    ByteReader reader{frame};
    const uint8_t address = reader.u8();
    L2_FRAME_INFO info;
    info.sapi = address >> 2;
    info.role = ((address & 2) != 0) == cr_bit(Role::kCommand, from_user_side) ? Role::kCommand : Role::kResponse;
    info.tei = reader.u8() >> 1;

    const uint8_t control = reader.u8();
    const bool unnumbered = (control & 3) == 3;
    const uint8_t acknowledgement = unnumbered ? 0 : reader.u8();
    if (!reader.ok()) return std::nullopt;
    info.information = reader.rest();

    if (unnumbered) {
        info.poll_final = (control & kUnnumberedPollFinal) != 0;
        info.event = event_of(control & ~kUnnumberedPollFinal, info);
        return info;
    }
    info.nr = acknowledgement >> 1;
    info.poll_final = (acknowledgement & 1) != 0;
    if ((control & 1) != 0) {
        info.event = info.information.empty() ? event_of(control, info) : L2_EVENT::kWrongLength;
    } else if (info.role == Role::kCommand) {
        info.ns = control >> 1;
        info.event = L2_EVENT::kI;
    }
    return info;
}

}  // namespace gw::isdn
