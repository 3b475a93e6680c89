// The call control blocks, one for each B channel, and their timers.
//
// A B-channel id is 2 x line + 0 or 1, and is also call control's circuit number. Everything in namespace l3 runs under
// the layer-3 lock (layer3.cpp); only a block's state may be read without it.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <span>

#include "app/isdn/l1l2/timers.h"
#include "app/isdn/l3/message.h"

namespace gw::isdn::l3 {

// Who allocated the call reference: the peer, or the board.
enum class Flow : uint8_t { kIdle, kIncoming, kOutgoing };

struct Call {
    uint8_t bch = 0;
    std::atomic<CallState> state = CallState::kNull;
    Flow flow = Flow::kIdle;
    uint8_t call_reference = 0;
    uint8_t tei = kNoTei;  // the terminal's; on the user side our own. Outlives the call.

    // Network side. The per-terminal processes go on using this call reference after the call has been cleared.
    uint8_t broadcast_call_reference = 0;
    bool setup_was_broadcast = false;  // until a terminal has been chosen
    bool RelCompRcvd = false;          // a terminal has refused the broadcast SETUP

    // User side: the answer that the KORB owes.
    std::optional<MessageType> next_korb_message{};

    [[nodiscard]] uint8_t line() const { return bch / 2; }
    [[nodiscard]] Channel channel() const { return bch % 2 == 0 ? Channel::kB1 : Channel::kB2; }
    [[nodiscard]] bool idle() const { return state == CallState::kNull; }
};

void init_calls();

[[nodiscard]] Call& L3_GetControlBoxWithId(uint8_t bch);
[[nodiscard]] std::span<Call, 2> calls_of_line(uint8_t line);
[[nodiscard]] uint8_t L3_GetMyGlobalChannelId(uint8_t line);
[[nodiscard]] uint8_t L3_GetIDFromBchAndLineNum(uint8_t line, Channel channel);  // B1 or B2
[[nodiscard]] bool L3_CheckLineInUse(uint8_t line);
[[nodiscard]] Channel L3_FindAvailableChannel(uint8_t line);

// A block for answering a message that belongs to no call.
[[nodiscard]] Call L3_GetTmpControlBox(const Received& message);

// Makes the call an outgoing one, with the B channel's own call reference.
void L3_GetCrValue(Call& call);

// Takes an idle call to its first state.
void begin_call(Call& call, CallState state);

// Ends the call with its timers, releases the terminals that it is still offered to, and has its voice channel torn
// down.
void L3_ClearStateNCr(Call& call);

// Makes the block idle and no more: the voice channel stays up.
void forget_call(Call& call);

// Timers are the call's own, or with a TEI those of a terminal's process. A start replaces a running timer.
enum class Run : uint8_t { kFirst, kSecond };
void start_timer(const Call& call, TimerId id, Run run = Run::kFirst, uint8_t tei = kNoTei);
void stop_timer(const Call& call, TimerId id, uint8_t tei = kNoTei);
void stop_all_timers(const Call& call, uint8_t tei = kNoTei);
[[nodiscard]] bool timer_is_running(const Call& call, TimerId id);

// What most cells of the state tables do besides passing a message on.
struct Transition {
    std::optional<TimerId> stop{};
    std::optional<TimerId> start{};
    std::optional<CallState> next{};
};
void apply(Call& call, const Transition& transition);

}  // namespace gw::isdn::l3
