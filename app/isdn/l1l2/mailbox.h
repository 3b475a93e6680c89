// The record that travels between layers 2 and 3, and the queues that carry it.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "app/core/board.h"
#include "common/bytes.h"

namespace gw::isdn {

inline constexpr uint8_t kBroadcastTei = 127;
inline constexpr uint8_t kNoTei = 255;

// Layer 3 adds values of its own for the mailboxes that stay inside it.
enum class MailboxId : uint8_t {
    // Layer 2 to layer 3.
    DL_UNIT_DATA_INDICATION = 0,
    DL_DATA_INDICATION = 1,
    DL_ESTABLISH_INDICATION = 2,
    DL_ESTABLISH_CONFIRM = 3,
    DL_RELEASE_INDICATION = 4,
    DL_RELEASE_CONFIRM = 5,
    TEI_REMOVAL_INDICATION = 6,
    // Layer 3 to layer 2. The first four are also the numbers of their events in the LAPD state table.
    DL_ESTABLISH_REQUEST = 12,
    DL_RELEASE_REQUEST = 13,
    DL_UNIT_DATA_REQUEST = 14,
    DL_DATA_REQUEST = 15,
    L3_EXTENDED_PRIMITIVE = 16,
};

// N201 of Q.921 5.9.3. A longer message does not survive a queue.
inline constexpr size_t kMaxMessageLength = 260;

struct ISDN_MAILBOX {
    MailboxId id{};
    uint8_t line = 0;  // inside layer 3: the B-channel id
    std::array<uint8_t, 2> spare{};
    uint16_t length = 0;  // of the message
    uint8_t sapi = 0;     // to layer 3 this is the CES
    uint8_t tei = kNoTei;
    std::array<uint8_t, 268> message{};  // a LAPD frame or a Q.931 message

    [[nodiscard]] Bytes bytes() const { return Bytes{message}.first(std::min<size_t>(length, message.size())); }

    // Stores as much as fits.
    void assign(Bytes data) { length = static_cast<uint16_t>(copy_bytes(message, data)); }
};
static_assert(sizeof(ISDN_MAILBOX) == 276);

// Any thread may call the operations below; each holds the queue's lock, which is a leaf.
struct COM_QUEUE {
    struct Node {
        MailboxId id;
        uint8_t line;
        uint8_t sapi;
        uint8_t tei;
        std::vector<uint8_t> payload;
    };

    std::mutex mutex;
    std::deque<Node> nodes;
};

// A queue whose reader has fallen this far behind takes no more, so that a peer cannot use up the board's memory.
inline constexpr size_t kMaxQueuedMessages = 4096;

void COM_InitQ(COM_QUEUE& queue);
void COM_DiscardQ(COM_QUEUE& queue);
[[nodiscard]] bool COM_CheckQ(COM_QUEUE& queue);

// These queue a copy. False: there is no room, or the range is not inside the mailbox.
[[nodiscard]] bool COM_AddQ(COM_QUEUE& queue, const ISDN_MAILBOX& mailbox, size_t length);
[[nodiscard]] bool COM_AddQWithStartPos(COM_QUEUE& queue, const ISDN_MAILBOX& mailbox, size_t length, size_t start);
[[nodiscard]] bool COM_AddQToFront(COM_QUEUE& queue, const ISDN_MAILBOX& mailbox);

// Takes the first message. False when there is none, and when it is longer than kMaxMessageLength and so is lost.
[[nodiscard]] bool COM_DeleteQ(COM_QUEUE& queue, ISDN_MAILBOX& mailbox);

[[nodiscard]] inline uint16_t COM_GetMsgLength(const ISDN_MAILBOX& mailbox) { return mailbox.length; }

extern std::array<COM_QUEUE, core::kMaxLines> L3TOL2Q;
extern COM_QUEUE L2TOL3Q;

}  // namespace gw::isdn
