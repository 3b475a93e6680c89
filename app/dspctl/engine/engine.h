// The request engine: a queue of requests for each DSP channel, of which only the front one runs.
//
// Requests come from any thread, answers from the DSP receive thread and time-outs from the timer thread. One lock
// covers the queues, the records and every run of a handler, so an answer cannot overtake the launch that asked for it
// and no record goes away under a handler. Nothing blocks under that lock, and nothing of the application runs under
// it: callers are woken and called back after it has been released.
#pragma once

#include <memory>

#include "app/dspctl/engine/request.h"

namespace gw::dspctl {

// Held for every use of the records and of the calls that name it below. Not recursive.
class EngineLock {
public:
    EngineLock();

    // Launches the requests whose turn has come, unlocks, then makes the calls that were put off.
    ~EngineLock();

    EngineLock(const EngineLock&) = delete;
    EngineLock& operator=(const EngineLock&) = delete;
};

// Under the lock. For writes and for calls into the application: they are made in order once the lock is released.
void after_unlock(std::function<void()> call);

// Under the lock. Queues the request and launches it if the channel is idle. DCTL_ERR_REQUEST_PENDING: its end will be
// reported by its callback or, without one, by its semaphore. Anything else is its final status, and no report follows.
[[nodiscard]] int VCORE_ProcessRequest(VcoreChannel& channel, const std::shared_ptr<VcoreRequest>& request);

// Under the lock. A message that has no answer; the result of the write.
[[nodiscard]] int VCORE_SendIndToMsp(VcoreChannel& channel, uint16_t msg_id, Bytes body);

// Under the lock. Whether the channel's running request waits for this indication.
[[nodiscard]] bool listens_for(VcoreChannel& channel, Function indication);

// Under the lock. Wakes the request that records or plays on the channel, if there is one.
void VCORE_RecPlayTerminator(VcoreChannel& channel);

// Under the lock. Ends the channel's requests with DCTL_ERR_CONN_DESTROYING, and removes it unless it is a supervisor.
void VCORE_CloseChnl(VcoreChannel& channel);
void close_channels(SDevice& device);

// Without the lock. Offers an answer, or an indication that is listened for, to the hook and then to its request.
void VCORE_ProcessResponse(uint32_t device, const GtlMsg& message);

}  // namespace gw::dspctl
