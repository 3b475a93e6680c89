// The DSP counts per connection and starts from zero with each. A request therefore sums differences, so that its
// reports cover calls that begin and end between them. The requests are under lock_calls(), as the tear-down is.
#include "app/callctl/nms/statistics.h"

#include <algorithm>

#include "app/callctl/gwlnk/sender.h"
#include "app/callctl/log.h"
#include "app/callctl/nms/counters.h"
#include "app/callctl/nms/line_control.h"
#include "app/callctl/voice/channel.h"

namespace gw::callctl {
namespace {

enum class Kind : uint8_t { kPacket = 1, kVoice = 2, kFax = 3 };

constexpr uint8_t kStartIndication = 1;
constexpr uint8_t kTargetAllPorts = 1;
// Targets 0 and 2 both mean the ports listed in the message; only kTargetAllPorts ignores the
// list.
constexpr uint8_t kLastTarget = 2;
constexpr uint32_t kAllPorts = 0xFFFFFFFF;
// A period unit is 10 s, so step_statistics() has to run once a second for the timing to be right.
constexpr uint16_t kStepsPerPeriod = 10;

// Port 0 is the top bit and port 3 is 0x10000000. The port must be below 32, as a longer shift is
// undefined.
constexpr uint32_t ChannelMask(Port port) { return 0x80000000 >> port; }

template <typename Counters>
struct Tally {
    // Everything counted for the request so far, over all its ports and calls; reports carry this
    // running sum, not the change since the last report.
    Counters sum{};
    // Zero in a new request, so its first report includes what the calls in progress have counted
    // already.
    PerPort<Counters> previous{};

    void add(Port port, const std::optional<Counters>& current) {
        // A failed reading leaves both sum and previous alone, so the next good one makes up for
        // it.
        if (!current) return;
        // With 100 before and 130 now, 30 is added. Unsigned arithmetic keeps this right when a
        // counter wraps: from 0xFFFFFFF0 to 0x10 adds 0x20.
        for (size_t i = 0; i < sum.size(); ++i) sum[i] += (*current)[i] - previous[port][i];
        previous[port] = *current;
    }
};

struct Request {
    uint32_t ulMsid = 0;
    Kind ucKind = Kind::kPacket;
    uint8_t ucTarget = kTargetAllPorts;
    uint8_t ucPeriod = 0;   // in 10 s
    uint16_t usCount = 0;   // reports asked for
    uint16_t usReport = 0;  // reports sent
    uint16_t usTimer = 0;   // steps to the next
    uint32_t ulChannel = kAllPorts;

    PacketCounters NmsPacketData;
    Tally<VoiceCounters> NmsVoiceData;
    Tally<FaxCounters> NmsFaxData;

    [[nodiscard]] bool covers(Port port) const { return (ulChannel & ChannelMask(port)) != 0; }
    // Period 0 is treated as 1, which gives 10 steps. The longest, 255, gives 2550 and fits the
    // timer.
    void restart_timer() { usTimer = std::max<uint8_t>(ucPeriod, 1) * kStepsPerPeriod; }
};

using StatData = std::array<uint8_t, UINT8_MAX>;

using Slot = std::optional<Request>;
// Used only under lock_calls(), because the tear-down may reach it from another thread.
std::array<Slot, 5> NmsStatData;

// Works from the address, so it needs the slot in the array itself and not a copy.
int number_of(const Slot& slot) { return static_cast<int>(&slot - NmsStatData.data()); }

// The interface's own totals replace the old ones; no differences are taken here. If they cannot
// be read, the report repeats the last ones.
void accmulatePacketStat(Request& request) { request.NmsPacketData = getPacketStat().value_or(request.NmsPacketData); }
void accmulateVoiceStat(Port port, Request& request) { request.NmsVoiceData.add(port, read_voice_counters(port)); }
void accmulateFaxStat(Port port, Request& request) { request.NmsFaxData.add(port, read_fax_counters(port)); }

void write_counters(ByteWriter& data, std::span<const uint32_t> counters) {
    for (const uint32_t counter : counters) data.be32(counter);
}

void write_traffic(ByteWriter& data, const TrafficCounters& traffic) {
    // Packets go before bytes, each as two 32-bit halves with the high one first: 0x100000002 is
    // sent as 1 and then 2.
    for (const uint64_t total : {traffic.packets, traffic.bytes}) {
        data.be32(static_cast<uint32_t>(total >> 32)).be32(static_cast<uint32_t>(total));
    }
    write_counters(data, traffic.faults);
}

void send_report(Request& request, Bytes data) {
    IeWriter ies;
    ies.be32(NMS_IE_MSID, request.ulMsid)
        .u8(NMS_IE_STAT_ITEM, raw(request.ucKind))
        .u8(NMS_IE_STAT_PERIOD, request.ucPeriod)
        .be16(NMS_IE_STAT_TIME, request.usReport++)
        .bytes(NMS_IE_STAT_DATA, data);
    send_event(0, NMS_EVT_STAT_REPORT, ies.body());
}

void send_counters(Request& request, std::span<const uint32_t> counters) {
    StatData buffer;
    ByteWriter data{buffer};
    write_counters(data, counters);
    send_report(request, data.written());
}

void Send_Packet_Stat(Request& request) {
    accmulatePacketStat(request);
    StatData buffer;
    ByteWriter data{buffer};
    write_traffic(data, request.NmsPacketData.received);
    write_traffic(data, request.NmsPacketData.transmitted);
    send_report(request, data.written());
}

void Send_Voice_Stat(Request& request, int slot_number) {
    for (Port port = 0; port < core::MAX_DEV_NO; ++port) {
        // The connection test here only spares the log line, as reading a port without a
        // connection gives nothing anyway. Calls that have ended are in the sum already, through
        // collect_final_statistics().
        if (!request.covers(port) || !has_connection(port)) continue;
        log_always("accmulateVoicestat(port(%d) index(%d))\r\n", port, slot_number);
        accmulateVoiceStat(port, request);
    }
    send_counters(request, request.NmsVoiceData.sum);
}

void Send_Fax_Stat(Request& request) {
    for (Port port = 0; port < core::MAX_DEV_NO; ++port) {
        if (request.covers(port)) accmulateFaxStat(port, request);
    }
    send_counters(request, request.NmsFaxData.sum);
}

// With the counters as they are now.
void report(Slot& slot) {
    // Needs no default, because Cmd_Stat_Req() lets only these three kinds through.
    switch (slot->ucKind) {
        case Kind::kPacket: Send_Packet_Stat(*slot); break;
        case Kind::kVoice: Send_Voice_Stat(*slot, number_of(slot)); break;
        case Kind::kFax: Send_Fax_Stat(*slot); break;
    }
    // Arms the timer after the first report and again after each later one. step_statistics() has
    // counted it down to 0 by then, and another decrement would wrap it to 65535.
    slot->restart_timer();
}

// Without a target, all ports are meant.
bool parse_ports(IeList ies, Request& request) {
    request.ucTarget = ies.u8(NMS_IE_STAT_TARGET).value_or(kTargetAllPorts);
    if (request.ucTarget > kLastTarget) {
        log_trace("NMS_IE_STAT_TARGET(%x) is invalid\r\n", request.ucTarget);
        return false;
    }
    log_trace("NMS_IE_STAT_TARGET is %d\r\n", request.ucTarget);
    if (request.ucTarget == kTargetAllPorts) return true;

    // The default covers all ports, so it has to be cleared before the listed ones are added. An
    // empty or missing list leaves a request that covers no port.
    request.ulChannel = 0;
    for (const Port port : listed_ports(ies, NMS_IE_STAT_PORT)) {
        request.ulChannel |= ChannelMask(port);
        if (request.ucKind == Kind::kVoice) {
            log_always("selectport(%d)  NmsStatData[index].Channel =%x\r\n", port, request.ulChannel);
        }
    }
    return true;
}

std::optional<Request> checkStatData(Kind kind, IeList ies) {
    const auto id = ies.be32(NMS_IE_MSID);
    const auto period = ies.u8(NMS_IE_STAT_PERIOD);
    const auto count = ies.be16(NMS_IE_STAT_TIME);
    if (!id) {
        log_trace("NMS_IE_MSID is missing\r\n");
        return std::nullopt;
    }
    if (!period) {
        log_trace("NMS_IE_STAT_PERIOD is missing\r\n");
        return std::nullopt;
    }
    if (!count) {
        log_trace("NMS_IE_STAT_TIME is missing\r\n");
        return std::nullopt;
    }

    Request request;
    request.ulMsid = *id;
    request.ucKind = kind;
    request.ucPeriod = *period;
    request.usCount = *count;
    // Packet requests skip the target, since they count the whole interface and not single ports.
    if (kind != Kind::kPacket && !parse_ports(ies, request)) return std::nullopt;
    return request;
}

// The slot that a new request may take, or none when all five are busy.
Slot* findStatBuffer() {
    const auto free_slot = std::find(NmsStatData.begin(), NmsStatData.end(), std::nullopt);
    return free_slot == NmsStatData.end() ? nullptr : &*free_slot;
}

// With its counters, of whatever kind: the tear-down adds voice and fax counters to every slot that covers the port.
void clearStatBuffer(Slot& slot) { slot.reset(); }

// The message is checked before a slot is looked for, so a bad one changes nothing. The first
// report goes out at once, not after the first period. A repeated id is not looked for, so it
// takes a slot of its own.
void start_gathering(Kind kind, IeList ies) {
    const auto request = checkStatData(kind, ies);
    if (!request) return;

    Slot* slot = findStatBuffer();
    if (slot == nullptr) {
        log_trace("MAXIMUM NMS Stats over\r\n");
        return;
    }
    *slot = request;
    report(*slot);
}

void startPacketStatGathering(IeList ies) {
    log_trace("start startPacketStatGathering!!!\n");
    start_gathering(Kind::kPacket, ies);
}

void startVoiceStatGathering(IeList ies) {
    log_trace("start startVoiceStatGathering!!!\n");
    start_gathering(Kind::kVoice, ies);
}

void startFaxStatGathering(IeList ies) {
    log_trace("start startFaxStatGathering!!!\n");
    start_gathering(Kind::kFax, ies);
}

// Sends a last report with the counters up to now and then frees the slot. An unknown id is
// ignored without a trace. If several requests share the id, the first slot that has it is the one
// that ends.
void stopStatGathering(IeList ies) {
    const auto id = ies.be32(NMS_IE_MSID);
    if (!id) {
        log_trace("NMS_IE_MSID is missing\r\n");
        return;
    }
    const auto found = std::find_if(NmsStatData.begin(), NmsStatData.end(),
                                    [&id](const Slot& slot) { return slot && slot->ulMsid == *id; });
    if (found == NmsStatData.end()) return;
    report(*found);
    clearStatBuffer(*found);
}

void log_request(int number, const Request& request) {
    log_always("NmsStatData[%02d].MSID   = %x\r\n", number, request.ulMsid);
    log_always("NmsStatData[%02d].Target = %d\r\n", number, request.ucTarget);
    log_always("NmsStatData[%02d].Period = %d\r\n", number, request.ucPeriod);
    log_always("NmsStatData[%02d].Count  = %d\r\n", number, request.usCount);
    log_always("NmsStatData[%02d].Report = %d\r\n", number, request.usReport);
    log_always("NmsStatData[%02d].Timer  = %d\r\n", number, request.usTimer);
    log_always("NmsStatData[%02d].Channel= %x\r\n", number, request.ulChannel);
    log_always("NmsStatData[%02d].Type   = %d\r\n", number, raw(request.ucKind));

    const auto log_packets = [number](uint64_t sent, uint64_t received) {
        // The casts fit %llu on platforms where uint64_t is unsigned long.
        log_always("NmsStatData[%02d].Packets= tx %llu, rx %llu\r\n", number, static_cast<unsigned long long>(sent),
                   static_cast<unsigned long long>(received));
    };
    // The positions follow read_voice_counters() and kReportedFaxFields. For fax, received packets
    // are element 2, because the transmit duration lies between.
    switch (request.ucKind) {
        case Kind::kPacket:
            log_packets(request.NmsPacketData.transmitted.packets, request.NmsPacketData.received.packets);
            break;
        case Kind::kVoice: log_packets(request.NmsVoiceData.sum[0], request.NmsVoiceData.sum[1]); break;
        case Kind::kFax: log_packets(request.NmsFaxData.sum[0], request.NmsFaxData.sum[2]); break;
    }
}

}  // namespace

// Any indication other than the start value stops a request. A start without an item is dropped
// without a trace.
void Cmd_Stat_Req(IeList ies) {
    const auto lock = lock_calls();
    const auto indication = ies.u8(NMS_IE_STAT_IND);
    const auto item = ies.u8(NMS_IE_STAT_ITEM);
    if (!indication) {
        log_trace("NMS_IE_STAT_IND is missing\r\n");
    } else if (*indication != kStartIndication) {
        stopStatGathering(ies);
    } else if (item) {
        switch (Kind{*item}) {
            case Kind::kPacket: startPacketStatGathering(ies); break;
            case Kind::kVoice: startVoiceStatGathering(ies); break;
            case Kind::kFax: startFaxStatGathering(ies); break;
            default: log_trace("STAT_ITEM(%d) is invalid\r\n", *item); break;
        }
    }
}

void step_statistics() {
    const auto lock = lock_calls();
    for (Slot& slot : NmsStatData) {
        // Free slots are passed over before their timer is touched. With period 1 the timer starts
        // at 10, so the tenth step sends the report.
        if (!slot || --slot->usTimer != 0) continue;
        report(slot);
        // The report sent at the start counts too: when 3 are asked for, the timer sends two more
        // and the slot is then freed.
        if (slot->usReport >= slot->usCount) clearStatBuffer(slot);
    }
}

void collect_final_statistics(Port port) {
    const auto lock = lock_calls();
    for (Slot& slot : NmsStatData) {
        if (!slot || !slot->covers(port)) continue;
        log_always("gw_dctl] ChannelMask[%d] = %x, NmsVoiceData.Channel =%x\r\n", port, ChannelMask(port),
                   slot->ulChannel);
        // The request's kind is not tested, so both tallies are filled, though a report sends only
        // the one of its kind.
        accmulateVoiceStat(port, *slot);
        accmulateFaxStat(port, *slot);
        // Must follow the last reading. If 100 stayed here and the next call had counted 5, the
        // difference would wrap to 4294967201.
        slot->NmsVoiceData.previous[port] = {};
        slot->NmsFaxData.previous[port] = {};
    }
}

void dispNmsStatBuffer() {
    const auto lock = lock_calls();
    for (const Slot& slot : NmsStatData) {
        if (slot) log_request(number_of(slot), *slot);
    }
    for (Port port = 0; port < core::MAX_DEV_NO; ++port) {
        log_trace("g_oBlkChannel[%d] = %d\r\n", port, raw(g_oBlkChannel[port].load()));
    }
}

}  // namespace gw::callctl
