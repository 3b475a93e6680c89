// Whatever the DSP sends, and whenever, each request ends exactly once. The input is a script of requests, of received
// records and of time-outs. This file is the CSME socket, so the records reach the stack as they are.
#include <fuzzer/FuzzedDataProvider.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/core/ut/timers.h"
#include "app/dspctl/caller_id.h"
#include "app/dspctl/conference.h"
#include "app/dspctl/speech.h"
#include "app/dspctl/transport/teth.h"
#include "sim/clock/clock.h"
#include "sim/host/process.h"

namespace {

using namespace gw;
using namespace gw::dspctl;

// One CSME message with its address, used for what the stack sent as well as for what it is about
// to receive.
struct Message {
    platform::SockaddrCsme name;
    std::vector<platform::CsmeCmdRecord> records;
};

// Filled by csme_send and emptied by answer(), which may pick any entry, so answers can come out
// of order or not at all.
std::vector<Message> unanswered;
// receive() builds the message here, and csme_receive hands it over when the stack's handler asks
// for it.
Message incoming;
// An entry is 1 while its request still owes a report and 0 afterwards; a second report would take
// it below 0 and abort.
std::vector<int> reports_due;  // by request id

void check(bool condition) {
    if (!condition) std::abort();
}

void on_completion(uint32_t, CommandLevel, int, Bytes, uint32_t request) { check(--reports_due[request] >= 0); }

void on_event(DctlEventCode, const DctlEventData& data) {
    if (const auto* caller = std::get_if<CallerIdEvent>(&data)) {
        // The copy touches each byte of the message, so a view that points outside its memory
        // shows up here.
        const std::vector<uint8_t> read(caller->message.begin(), caller->message.end());
        check(read.size() < 256);
    }
}

int start(FuzzedDataProvider& input, DctlRequest request) {
    // Static because a recording or playback can still be pending when this function returns.
    static std::array<uint8_t, 500> speech;
    // Three ids are few enough for requests to meet on the same connection or conference.
    const auto id = input.ConsumeIntegralInRange<uint32_t>(0, 2);
    const auto value = input.ConsumeIntegral<uint8_t>();
    switch (input.ConsumeIntegralInRange(0, 18)) {
        case 0: return DCTL_CreateConnection(0, id, ConnectionType::kVoip, value, 1, request, on_event);
        case 1: return DCTL_CreateConnection(0, id, ConnectionType{value}, 0, 0, request, on_event);
        case 2: return DCTL_DestroyConnection(id, request);
        case 3: return DCTL_DisableConnection(id, request);
        case 4: return DCTL_SwitchToT38(id, std::nullopt, request);
        case 5:
            return DCTL_ConfigureT38Options(id, {.level = value, .automatic_switch = true, .switch_reasons = value},
                                            request);
        // One byte gives both arguments: 100 becomes id 100 % 3 = 1 and type 33 % 12 = 9.
        case 6: return DCTL_Loopback(id, value % 3, LoopbackType(value / 3 % 12), request);
        case 7: return DCTL_SetCodecType(id, value, request);
        case 8: return DCTL_SetPacketInterval(id, value, request);
        case 9: return DCTL_CreateConference(0, id, {}, stConfParams_g, request);
        case 10: return DCTL_CreateTdmSideParticipant(value % 3, id, 0, 0, request);
        case 11: return DCTL_DestroyConference(id, request);
        case 12: return DCTL_PutParticipantOnHold(id, HoldState::kHearsSource, value % 3, request);
        case 13: return DCTL_StartCallerId(id, "1", CallerIdMode::kOnHook, 0, request);
        case 14: return DCTL_StartRecording(id, {}, {.buffer = speech}, request);
        case 15: return DCTL_StartPlaying(id, {}, {}, speech, request);
        case 16:
            return DCTL_ConvertHostSpeechData(
                id, speech, 0, 8, [](Bytes) {}, true, request);
        // These take no request, so no completion can name this id and the return value has to
        // settle it.
        case 17: return value % 2 == 0 ? DCTL_StopRecording(id) : DCTL_StopPlaying(id);
        default: {
            const auto level = CommandLevel{input.ConsumeIntegralInRange<uint8_t>(0, 2)};
            const auto body = input.ConsumeBytes<uint8_t>(value);
            return DCTL_PassThru(id, level, make_message(kApplicationMessage, 0, body), request);
        }
    }
}

void make_request(FuzzedDataProvider& input) {
    // The id is the index of the entry added next. The entry must be there before start() runs,
    // because a completion may arrive during that call.
    const auto request = static_cast<uint32_t>(reports_due.size());
    reports_due.push_back(1);
    // A result other than pending counts as the request's one report. If the callback had reported
    // as well, the count would be -1 here and the check would fail.
    if (start(input, {request, on_completion}) != DCTL_ERR_REQUEST_PENDING) check(--reports_due[request] == 0);
}

// A good answer to one of the messages that were sent, with a channel id of the input's choice.
Message answer(FuzzedDataProvider& input) {
    // Needs at least one unanswered message, which receive() makes sure of.
    const auto asked =
        unanswered.begin() + input.ConsumeIntegralInRange<int>(0, static_cast<int>(unanswered.size()) - 1);
    // Copied first, since erasing the entry ends the life of what the iterator points to.
    Message message = *asked;
    unanswered.erase(asked);
    for (auto& record : message.records) {
        record[1] = 12;
        record[3] = MSP_TYPE_CONFIG_RESP;
        // Bytes 4 and 5, the function code, stay as they were sent, so the answer still fits its
        // request. The last value written is the channel id, 0 to 3.
        ByteWriter{MutableBytes{record}.subspan(6)}.le16(3).le16(0).le16(0).le16(input.ConsumeIntegralInRange(0, 3));
    }
    return message;
}

Message indication(FuzzedDataProvider& input) {
    // The inner braces are a count and a value: one zeroed record, not two.
    Message message{{.channel = input.PickValueInArray<uint16_t>({0, 1, 2, 3, 0xFFFF})},
                    {1, platform::CsmeCmdRecord{}}};
    const auto function =
        input.PickValueInArray<uint16_t>({0, 0x800D, 0x805C, 0x8017, 0x803D, 0x80AD, 0x9402, 0x9403, 0x9404, 0x0025});
    ByteWriter{message.records[0]}.u8(0).u8(16).u8(MSP_CLASS_VOIP).u8(MSP_TYPE_IND).le16(function).le16(100);
    return message;
}

void receive(FuzzedDataProvider& input) {
    // With nothing unanswered the choice is not read from the input, and an indication is the only
    // possibility.
    incoming = !unanswered.empty() && input.ConsumeBool() ? answer(input) : indication(input);
    incoming.name.source = {0x00, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E};
    // Ends at the latest with the input, because ConsumeBool gives false once no bytes are left.
    while (input.ConsumeBool()) {
        const auto number = input.ConsumeIntegralInRange<size_t>(0, 12);
        // The gap is filled with copies of the first record: number 4 on a single record makes
        // five, all alike until a byte is changed.
        if (number >= incoming.records.size()) incoming.records.resize(number + 1, incoming.records[0]);
        incoming.records[number][input.ConsumeIntegralInRange(0, 40)] = input.ConsumeIntegral<uint8_t>();
    }
    // The socket number does not matter, as csme_receive below ignores it.
    TETH_RcvHandler(-1);
}

void time_out() {
    // The clock is frozen, so it has to be moved before any timer can be due.
    sim::clock::advance(std::chrono::seconds{31});
    core::run_due_timers();
}

bool set_up() {
    sim::must_run("ip link add eth1 type veth peer name eth0");
    // Silences what the stack prints; libFuzzer reports on stderr and is still seen.
    check(std::freopen("/dev/null", "w", stdout) != nullptr);
    sim::clock::freeze();
    check(DCTL_Init() == 0);
    core::UT_Close();  // the script fires the timers itself
    return true;
}

}  // namespace

int platform::csme_open() { return ::eventfd(0, EFD_CLOEXEC); }  // never readable: the receive thread stays idle
bool platform::csme_close(int socket) { return ::close(socket) == 0; }
bool platform::csme_add_target(int, const CSME_ADD_TARGET&) { return true; }

bool platform::csme_send(int, const SockaddrCsme& to, std::span<const CsmeCmdRecord> records) {
    // The records are copied because the span belongs to the caller.
    unanswered.push_back({to, {records.begin(), records.end()}});
    return true;
}

size_t platform::csme_receive(int, SockaddrCsme& from, std::span<CsmeCmdRecord, kCsmeMaxRecords> records) {
    from = incoming.name;
    // An indication can grow to 13 records, so the copy is held to the room the caller gives.
    std::copy_n(incoming.records.begin(), std::min(incoming.records.size(), records.size()), records.begin());
    return incoming.records.size();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = set_up();
    check(ready && DCTL_OpenDevice(0, on_event) == 0);

    FuzzedDataProvider input{data, size};
    while (input.remaining_bytes() != 0) {
        // Of the 16 values, 0 to 9 receive a message, 10 to 14 make a request and 15 lets time
        // pass.
        const int step = input.ConsumeIntegralInRange(0, 15);
        if (step == 15) time_out();
        if (step < 15) step < 10 ? receive(input) : make_request(input);
    }

    // Mostly the DSP just falls silent; no request has more than a few steps that go on after a time-out.
    const auto all_reported = [] { return std::count(reports_due.begin(), reports_due.end(), 1) == 0; };
    // For a size of 10, up to 40 time-outs may pass before all requests must have reported. Sizes
    // divisible by 4 skip this, so that closing the device has to report whatever is still
    // pending.
    if (size % 4 != 0) {
        for (size_t left = 4 * size; left > 0 && !all_reported(); --left) time_out();
        check(all_reported());
    }
    check(DCTL_CloseDevice(0) == 0 && all_reported());
    // Cleared only after the close, whose completions still index this list. The next input then
    // counts its ids from 0 again.
    reports_due.clear();
    unanswered.clear();
    return 0;
}
