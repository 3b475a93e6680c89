#include "kmod/netfwd/relay/rtp/rfc2833.h"
#include "kmod/netfwd/relay/tables.h"

namespace gw::relay {
namespace {

enum Refusal : int {
    kSetNoHead = -220,
    kSetRefused = -221,
    kNothingPending = -230,
    kSendNoHead = -240,
    kSendSideOff = -241,
    kSendNoEntries = -242,
    kSendNoneAccepted = -244,
};

using SendRequest = abi::rfc2833_send_req<abi::kMostSignalsAtOnce>;
using Accepted = std::array<bool, abi::kMostSignalsAtOnce>;

constexpr size_t kSignalsOffset = offsetof(SendRequest, signals);

int queue_signals(SendRequest& request, Accepted& accepted) {
    const kernel::PacketLock lock;
    if_head* const head = if_head_fd(request.descriptor);
    if (head == nullptr) return kSendNoHead;
    if (!head->event_sender.on) return kSendSideOff;
    if (request.count == 0) return kSendNoEntries;

    for (size_t i = 0; i < request.count; ++i)
        accepted[i] = rfc2833_send_signal(head->event_sender, request.signals[i]);
    return 0;
}

}  // namespace

EventPayloadTypes EventPayloadTypes::of(const abi::rfc2833_set_req& request) {
    const auto type = [&request](uint32_t valid_flag, uint8_t value) -> std::optional<uint8_t> {
        if ((request.flags & valid_flag) == 0) return std::nullopt;
        return value & 0x7F;
    };
    return {type(abi::kEventsEventType, request.event_type), type(abi::kEventsToneType, request.tone_type),
            type(abi::kEventsRedundancyType, request.redundancy_type)};
}

void rfc2833_reset(if_head& head) {
    rfc2833_rcv_set(head, nullptr);
    rfc2833_send_set(head, nullptr);
}

int set_telephone_events(const abi::rfc2833_set_req& request) {
    if_head* const head = if_head_fd(request.descriptor);
    if (head == nullptr) return kSetNoHead;

    const auto* const setup = (request.flags & abi::kEventsOn) != 0 ? &request : nullptr;
    if ((request.flags & abi::kEventsSendSide) != 0) return rfc2833_send_set(*head, setup) ? 0 : kSetRefused;
    rfc2833_rcv_set(*head, setup);
    return 0;
}

int get_telephone_event(abi::rfc2833_signal& report) {
    const auto pending = rfc2833_rcv_signal();
    if (!pending) return kNothingPending;
    report = *pending;
    return 0;
}

int send_telephone_events(uintptr_t record) {
    SendRequest request;
    gwk_copy_from_user(&request, record, kSignalsOffset);
    request.count &= abi::kMostSignalsAtOnce;
    gwk_copy_from_user(request.signals.data(), record + kSignalsOffset, request.count * sizeof(abi::rfc2833_signal));

    Accepted accepted{};
    if (const int result = queue_signals(request, accepted); result != 0) return result;

    uint32_t count = 0;
    for (size_t i = 0; i < request.count; ++i) {
        if (!accepted[i]) continue;
        const uintptr_t entry = record + kSignalsOffset + i * sizeof(abi::rfc2833_signal);
        kernel::write_user(entry + offsetof(abi::rfc2833_signal, id), request.signals[i].id);
        ++count;
    }
    kernel::write_user(record + offsetof(SendRequest, count), count);
    return count == 0 ? kSendNoneAccepted : 0;
}

}  // namespace gw::relay
