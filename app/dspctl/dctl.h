// The DSP control library's API. Any thread may call it.
//
// An operation that takes a DctlRequest is queued on the channel it addresses; a channel runs one request at a time.
// Without a callback the call waits, at most 30 s for each of the DSP's answers, and returns the result: 0, a DCTL_ERR
// code, or the negated status word of a refusal. With a callback it returns DCTL_ERR_REQUEST_PENDING and the callback
// follows exactly once, possibly before the call has returned; any other return value is final and no callback follows.
//
// IPv4 addresses and UDP ports are in network order. The operations that call control does not need are in boot.h,
// caller_id.h, conference.h and speech.h.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "app/dspctl/errors.h"
#include "app/dspctl/events.h"
#include "app/dspctl/message.h"
#include "common/packet_headers.h"

namespace gw::dspctl {

// What an id names.
enum class CommandLevel : uint8_t { kConnection = 0, kDevice = 1, kConference = 2 };
enum class EventLevel : uint8_t { kConnection = 0, kDevice = 1, kGlobal = 2 };

// Runs without any lock of the library, on the thread where its request ends. That is the DSP receive thread, or the
// timer thread after a time-out, except where an API call ends the request, or gives it its turn, and it ends without
// waiting for the DSP: then it is called back on the thread of that call, before the call returns. This happens
// - to every request of a device that DCTL_CloseDevice, DCTL_Close or DCTL_GetCoreDump closes, which ends with
//   DCTL_ERR_CONN_DESTROYING;
// - to a recording or playing that DCTL_StopRecording, DCTL_StopPlaying or DCTL_DestroyConnection stops, when its
//   connection can no longer take the command that ends it;
// - to a request whose turn in a queue comes during an API call, behind a request that the call has ended or on a
//   channel that the call's own request moves to at its launch (as a conference's destruction does), and that ends
//   before it has sent anything.
// It must not wait for the DSP. Only a pass-through has a response, which is valid during the call.
using DctlReqCompletionCallback = void (*)(uint32_t id, CommandLevel level, int status, Bytes response, uint32_t ReqId);

struct DctlRequest {
    uint32_t ReqId = 0;
    DctlReqCompletionCallback pfnReqCompletion = nullptr;
};

// ---- The library and its devices

// Starts the timer and receive threads.
[[nodiscard]] int DCTL_Init();
[[nodiscard]] int DCTL_Close();
[[nodiscard]] const char* DCTL_GetVersion();
[[nodiscard]] int DCTL_SetDebugLevel(uint8_t preset, uint8_t application_level);
void DCTL_InitStatisticsCounters();
void DCTL_PrintStatistics();

[[nodiscard]] int DCTL_OpenDevice(uint32_t device, DctlEventCallback callback = nullptr);

// 0 is the only mode.
[[nodiscard]] int DCTL_CloseDevice(uint32_t device, uint32_t mode = 0);

// An event goes to its connection's callback, else to its device's, else to the global one.
[[nodiscard]] int DCTL_RegisterEventCallback(uint32_t id, EventLevel level, DctlEventCallback callback);

// ---- Device settings

// The DSP's firmware defines the meaning of the flags k and the values h.
struct TdmBus {
    uint8_t bus_id = 0;
    std::array<uint8_t, 8> k1_to_k8{};
    uint16_t time_slots = 0;  // 3 to 1023
    uint8_t k12 = 0;
    uint8_t k13 = 0;
    uint16_t h14 = 0;  // at most 4095
    uint16_t h16 = 0;  // at most 4095
};

struct TdmParams {
    uint16_t mode = 1;      // 1, 2 or 4
    uint8_t bus_count = 1;  // the record describes one bus, so more are refused
    TdmBus bus;
};
[[nodiscard]] int DCTL_SetTDMParams(uint32_t device, const TdmParams& params, DctlRequest request = {});

// The Ethernet header of a device or a connection, tagged when the board has a VLAN.
[[nodiscard]] int DCTL_SetEthMac(uint32_t id, CommandLevel level, const MacAddress& source,
                                 const MacAddress& destination, DctlRequest request = {});

struct DeviceAddresses {
    uint8_t count = 0;
    bool several = false;  // false: the first address alone, whatever the count
    std::array<uint32_t, 10> addresses{};
    std::array<uint8_t, 2> ip_service{};
};
[[nodiscard]] int DCTL_SetDeviceIPAddr(uint32_t device, const DeviceAddresses& addresses, DctlRequest request = {});

// ---- Connections: a DSP channel on a TDM time slot, under an id that the caller chooses

enum class ConnectionType : uint16_t { kNone = 0, kVoip = 2, kFoip = 7 };

// `law` is 0 or 1. When the DSP created the channel but refused its set-up, the connection exists and has to be
// destroyed.
[[nodiscard]] int DCTL_CreateConnection(uint32_t device, uint32_t connection, ConnectionType type, uint16_t time_slot,
                                        uint8_t law, DctlRequest request = {}, DctlEventCallback callback = nullptr);
[[nodiscard]] int DCTL_DestroyConnection(uint32_t connection, DctlRequest request = {});
[[nodiscard]] int DCTL_EnableConnection(uint32_t connection, DctlRequest request = {});
[[nodiscard]] int DCTL_DisableConnection(uint32_t connection, DctlRequest request = {});

struct ConnIpParams {
    uint32_t destination_address = 0;
    uint16_t destination_port = 0;
    uint32_t source_address = 0;
    uint16_t source_port = 0;
};
[[nodiscard]] int DCTL_SetConnIpParams(uint32_t connection, const ConnIpParams& params, DctlRequest request = {});

// The same in two halves, from the device's address. The first half is kept, and reports the other as missing.
[[nodiscard]] int DCTL_SetConnDestIpUdp(uint32_t connection, uint32_t address, uint16_t port, DctlRequest request = {});
[[nodiscard]] int DCTL_SetConnSrcUdp(uint32_t connection, uint16_t port, DctlRequest request = {});

// Sends a copy of the caller's commands (host layout) on the channel that `id` names; the message's own channel field
// is not used. A synchronous success copies the DSP's answer, headers included, to `answer` and stores its length:
// 0 when it does not fit.
[[nodiscard]] int DCTL_PassThru(uint32_t id, CommandLevel level, const GtlMsg& message, DctlRequest request = {},
                                MutableBytes answer = {}, size_t* answer_length = nullptr);

// ---- Media

// `codec` is an index of the device's codec table, below 32.
[[nodiscard]] int DCTL_SetCodecType(uint32_t connection, uint32_t codec, DctlRequest request = {});
[[nodiscard]] int DCTL_SetPacketInterval(uint32_t connection, uint8_t milliseconds, DctlRequest request = {});

enum class PayloadDirection : uint8_t { kTransmit = 0, kReceive = 1, kBoth = 2 };
[[nodiscard]] int DCTL_SetPayloadType(uint32_t connection, uint32_t codec, uint8_t payload_type,
                                      PayloadDirection direction, DctlRequest request = {});

// The SSRC as a number: it goes out high byte first.
[[nodiscard]] int DCTL_SetRtpSsrcHeader(uint32_t connection, uint32_t ssrc, DctlRequest request = {});

// Plays an entry of tone_tables.h in direction 0 or 1.
[[nodiscard]] int DCTL_StartTone(uint32_t connection, uint8_t direction, uint32_t tone, uint32_t country,
                                 DctlRequest request = {});
[[nodiscard]] int DCTL_StopTone(uint32_t connection, uint16_t parameter, DctlRequest request = {});

[[nodiscard]] int DCTL_EchoCancellorReset(uint32_t connection, DctlRequest request = {});

// A named telephone event. The DSP's firmware defines the values; with a second of 0 only the first is sent.
struct NteEvent {
    uint32_t first = 0;
    uint32_t second = 0;
    uint32_t third = 0;
    uint32_t fourth = 0;
    uint16_t fifth = 0;
};
[[nodiscard]] int DCTL_SendNteEvent(uint32_t connection, const NteEvent& event, DctlRequest request = {});

// The joins and unjoins need a second connection on the same device. Any other number goes to the first alone.
enum class LoopbackType : uint16_t {
    kJoin = 5,  // joins the two channels' media
    kJoinAlternate = 6,
    kJoinG711 = 7,
    kOff = 8,
    kUnjoin = 9,
    kUnjoinAlternate = 10,
    kUnjoinG711 = 11,
};
[[nodiscard]] int DCTL_Loopback(uint32_t first, uint32_t second, LoopbackType type, DctlRequest request = {});

// ---- Fax

// The DSP's firmware defines the meaning of the fields.
struct FaxOptions {
    uint8_t x0 = 0;  // below 4
    uint8_t x1 = 0;  // below 2
    uint8_t x2 = 0;  // below 4
    uint8_t x3 = 0;  // below 8
    uint8_t x4 = 0;  // below 7
    uint8_t x5 = 0;  // below 2
    uint8_t x6 = 0;  // below 2
    uint8_t x7 = 0;
    uint8_t x8 = 0;

    bool operator==(const FaxOptions&) const = default;
};

struct T38Options {
    bool keep_existing = false;  // leave the connection's fax options and level as they are
    FaxOptions options;
    uint8_t level = 0;  // below 16
    bool automatic_switch = false;
    uint16_t switch_reasons = 0;  // FaxSwitchReason bits
};

// On a voice connection, stores what a later switch will use; on a fax connection, changes what is in use.
[[nodiscard]] int DCTL_ConfigureT38Options(uint32_t connection, const T38Options& options, DctlRequest request = {});

// Replaces the voice channel with a fax channel under the same id, which then needs its IP parameters and enabling.
[[nodiscard]] int DCTL_SwitchToT38(uint32_t connection, const std::optional<T38Options>& options,
                                   DctlRequest request = {});

}  // namespace gw::dspctl
