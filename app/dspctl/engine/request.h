// A request, and the steps in which its handler is written.
//
// A handler never blocks and never ends a request by itself. It returns what is to happen next: finish, or send a
// command and name the handler that takes the answer, or go on in another channel's queue. So every road through a
// handler ends the request exactly once. Handlers run under the engine's lock.
#pragma once

#include <functional>
#include <future>
#include <variant>
#include <vector>

#include "app/dspctl/devices/records.h"
#include "app/dspctl/mspcmds/command.h"

namespace gw::dspctl {

namespace step {
struct Finish;
struct Send;
struct Listen;
struct Visit;
struct Leave;
}  // namespace step

using Step = std::variant<step::Finish, step::Send, step::Listen, step::Visit, step::Leave>;
using Handler = std::function<Step(VcoreRequest&)>;

// What a listening request finds as its status when it is woken by VCORE_RecPlayTerminator.
inline constexpr int DCTL_IND_STOP_REC_PLAY = 0xEEEE;

namespace step {

struct Finish {
    int status;
};

struct Send {
    uint16_t msg_id;
    std::vector<uint8_t> body;  // empty when a builder refused its values
    Handler then;
    Handler otherwise;
};

struct Listen {
    std::vector<Function> indications;
    uint32_t seconds;
    Handler then;
};

struct Visit {
    VcoreChannel* channel;
    bool for_good;
    Handler then;
};

struct Leave {
    Handler then;
};

}  // namespace step

struct VcoreRequest {
    uint32_t id = 0;
    CommandLevel level = CommandLevel::kConnection;
    DctlRequest caller;
    Handler pfnReqHdlr;
    bool destroys = false;  // the one kind of request that a connection still takes while it is being destroyed

    // Runs however the request ends, after it has left its queues and before anyone is told.
    std::function<void(int status)> on_end;

    // For the running handler: the result of the last step, and the message that came, if one did.
    int status = 0;
    GtlMsg answer;
    std::vector<uint8_t> response;

    // The request keeps its place at the front of `home` while it visits another channel.
    VcoreChannel* home = nullptr;
    VcoreChannel* visited = nullptr;

    // The engine's own.
    std::variant<std::monostate, step::Send, step::Listen> awaited;
    bool launched = false;   // on the channel where it now is
    bool submitted = false;  // the call that made it has been told that it is pending
    bool ended = false;
    std::promise<void> CompSem;  // wakes a synchronous caller

    // Names the semaphore in the traces of a synchronous call.
    [[nodiscard]] uintptr_t semaphore_trace() const { return reinterpret_cast<uintptr_t>(&CompSem); }

    [[nodiscard]] VcoreChannel& channel() const { return visited != nullptr ? *visited : *home; }
    [[nodiscard]] SDevice& device() const { return *home->device; }

    // P1 of the answer, which names what the DSP has just created.
    [[nodiscard]] std::optional<uint16_t> created_id() const {
        const auto command = first_command(answer);
        return command ? command->parameter(1) : std::nullopt;
    }
};

inline Step finish(int status = 0) { return step::Finish{status}; }

// Sends one message on the request's channel. A good answer goes to `then`; a refusal (the DSP's or a builder's), a
// wrong answer or a time-out goes to `otherwise`. Where the handler is missing the request ends with that status.
[[nodiscard]] Step send(const BuiltCommand& command, Handler then = {}, Handler otherwise = {});
[[nodiscard]] Step send_together(std::initializer_list<BuiltCommand> commands, Handler then = {});
[[nodiscard]] Step send_body(uint16_t msg_id, std::vector<uint8_t> body, Handler then = {}, Handler otherwise = {});

// Waits for one of the indications, or for the time to run out (DCTL_ERR_TIMEOUT).
inline Step listen(std::vector<Function> indications, uint32_t seconds, Handler then) {
    return step::Listen{std::move(indications), seconds, std::move(then)};
}

// Takes a turn in another channel's queue, until `leave` or the end. One visit at a time.
inline Step visit_channel(VcoreChannel& channel, Handler then) { return step::Visit{&channel, false, std::move(then)}; }
inline Step leave(Handler then) { return step::Leave{std::move(then)}; }

// Gives up the request's place and queues it on another channel.
inline Step move_to(VcoreChannel& channel, Handler then) { return step::Visit{&channel, true, std::move(then)}; }

}  // namespace gw::dspctl
