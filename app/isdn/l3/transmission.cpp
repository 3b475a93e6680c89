#include "app/isdn/l3/transmission.h"

#include "app/isdn/l1l2/lines.h"
#include "app/isdn/l3/trace.h"

namespace gw::isdn::l3 {
namespace {

enum class Traced : bool { kNo, kYes };

struct SavedMailboxes {
    std::array<ISDN_MAILBOX, 2> oldest_first;
    size_t count = 0;

    void drop_oldest() {
        oldest_first[0] = oldest_first[1];
        --count;
    }
};

std::array<bool, core::kMaxLines> EST_STATE;
std::array<SavedMailboxes, core::kMaxChannels> L3_TEMP_MB;
std::array<ISDN_MAILBOX, core::kMaxChannels> kept_setups;

uint8_t call_reference_octet(const Call& call) {
    return call.call_reference | (call.flow == Flow::kIncoming ? kCallReferenceFlag : 0);
}

ISDN_MAILBOX data_request(uint8_t line, uint8_t tei, uint8_t call_reference, MessageType type, Bytes ies) {
    ISDN_MAILBOX mailbox{.id = MailboxId::DL_DATA_REQUEST, .line = line, .tei = tei};
    ByteWriter writer{mailbox.message};
    writer.u8(kProtocolDiscriminator).u8(sizeof call_reference).u8(call_reference).u8(raw(type)).bytes(ies);
    mailbox.length = static_cast<uint16_t>(writer.size());
    return mailbox;
}

bool queue_to_layer2(uint8_t bch, const ISDN_MAILBOX& mailbox, Traced traced) {
    if (!COM_AddQ(L3TOL2Q[mailbox.line], mailbox, mailbox.length)) {
        ++l2queueingerrcnt[mailbox.line];
        return false;
    }
    if (traced == Traced::kYes) L3_ConsoleOutOutputMessage(bch, mailbox.bytes());
    return true;
}

// The place for one more message of the B channel; when both are taken, the oldest makes room.
ISDN_MAILBOX& L3_GetMySaveMailBox(uint8_t bch) {
    SavedMailboxes& saved = L3_TEMP_MB[bch];
    if (saved.count == saved.oldest_first.size()) saved.drop_oldest();
    return saved.oldest_first[saved.count++];
}

void L3_SaveMbAndEstablishReq(uint8_t bch, const ISDN_MAILBOX& mailbox) {
    L3_GetMySaveMailBox(bch) = mailbox;
    L3_SendL2Primitive(bch, kNoTei, MailboxId::DL_ESTABLISH_REQUEST);
    L3_Printf("%d:SAVE_MB & ESTABLISH_REQ\r\n", bch);
}

void send_on_link(uint8_t bch, ISDN_MAILBOX mailbox, Traced traced) {
    if (COM_IS_T_Interface(mailbox.line)) {
        if (!L3_IsLineEstablished(mailbox.line)) return L3_SaveMbAndEstablishReq(bch, mailbox);

        // A user answers a broadcast on its own data link.
        if (mailbox.tei == kBroadcastTei) mailbox.tei = L3_GetControlBoxWithId(bch).tei;
    }
    queue_to_layer2(bch, mailbox, traced);
}

}  // namespace

std::array<uint16_t, core::kMaxLines> l2queueingerrcnt;

void init_transmission() {
    EST_STATE = {};
    L3_TEMP_MB = {};
    for (COM_QUEUE& queue : L3TOL2Q) COM_InitQ(queue);
}

void L3_SetLineEstablish(uint8_t line) { EST_STATE[line] = true; }

void L3_SetLineRelease(uint8_t line) { EST_STATE[line] = false; }

bool L3_IsLineEstablished(uint8_t line) { return EST_STATE[line]; }

void L3_SendL2Primitive(uint8_t bch, uint8_t tei, MailboxId primitive) {
    queue_to_layer2(bch, {.id = primitive, .line = L3_GetControlBoxWithId(bch).line(), .tei = tei}, Traced::kNo);
}

void L3_SendL2Message(const Call& call, MessageType type, Bytes ies) { L3_SendL2Message(call, type, ies, call.tei); }

void L3_SendL2Message(const Call& call, MessageType type, Bytes ies, uint8_t tei) {
    send_on_link(call.bch, data_request(call.line(), tei, call_reference_octet(call), type, ies), Traced::kYes);
}

void L3_SendGlobalL2Message(const Received& request, MessageType type, Bytes ies) {
    send_on_link(L3_GetMyGlobalChannelId(request.line),
                 data_request(request.line, request.tei, kGlobalCallReference | kCallReferenceFlag, type, ies),
                 Traced::kNo);
}

void L3_SendL2MsgUdata(const Call& call, MessageType type, Bytes ies) {
    ISDN_MAILBOX mailbox = data_request(call.line(), kBroadcastTei, call_reference_octet(call), type, ies);
    mailbox.id = MailboxId::DL_UNIT_DATA_REQUEST;
    queue_to_layer2(call.bch, mailbox, Traced::kYes);
}

void L3_SendL2MsgFromInd(const Call& call, MessageType type, Bytes ies, uint8_t tei) {
    queue_to_layer2(call.bch, data_request(call.line(), tei, call.broadcast_call_reference, type, ies), Traced::kNo);
}

void L3_ProcessSavedMb(uint8_t bch, uint8_t tei) {
    for (SavedMailboxes& saved = L3_TEMP_MB[bch]; saved.count != 0; saved.drop_oldest()) {
        saved.oldest_first[0].tei = tei;
        if (!queue_to_layer2(bch, saved.oldest_first[0], Traced::kYes)) return;
    }
}

void L3_ClearSaveMailBoxInThisLine(uint8_t line) {
    for (const Call& call : calls_of_line(line)) L3_TEMP_MB[call.bch].count = 0;
}

void keep_setup(const Call& call, Bytes ies) { kept_setups[call.bch].assign(ies); }

Bytes kept_setup(const Call& call) { return kept_setups[call.bch].bytes(); }

void pass_on(Call& call, const Message& message, const Transition& transition) {
    L3_SendL2Message(call, message.type, message.ies);
    apply(call, transition);
}

void pass_only(Call& call, const Message& message) { pass_on(call, message, {}); }

void pass_on_and_clear(Call& call, const Message& message) {
    pass_only(call, message);
    L3_ClearStateNCr(call);
}

void send_with_cause(Call& call, MessageType type, Cause cause, const Transition& transition) {
    pass_on(call, {type, L3_MakeInfoCause(cause)}, transition);
}

}  // namespace gw::isdn::l3
