/*
 * Fetches a connection's voice or T.38 counters from the DSP, for the statistics as arrays and for
 * the log as numbered lines. Tables of fields say where each counter lies in the raw answer, and
 * query() gets that answer under the call lock. The two read functions pick the counters that
 * reports carry, in an order on which their users rely by position. The two display functions go
 * through watch(), which can repeat the query about once a second until no answer comes, and then
 * list the last one.
 */
#include <numeric>

#include "app/callctl/log.h"
#include "app/callctl/nms/counters.h"
#include "app/callctl/voice/channel.h"
#include "app/callctl/voice/templates.h"
#include "app/core/clock.h"
#include "app/dspctl/dctl.h"

namespace gw::callctl {
namespace {

constexpr CommandKind kVoiceQuery{0x01, 14};
constexpr CommandKind kT38Query{0x01, 15};
constexpr size_t kVoiceAnswerSize = 200;
// The last fax field starts at byte 90 and is 2 bytes long, so it ends exactly here.
constexpr size_t kT38AnswerSize = 92;
constexpr size_t kShortestAnswer = 5;

// A little-endian counter, by its offset from the first byte of the answer's header.
struct Field {
    // Must stay within kVoiceAnswerSize, because Answer hands it to subspan(), which does not
    // check it.
    uint8_t offset;
    uint8_t size;
    const char* name;
};

// The index counts 4-byte words from the start of the header: word 10 starts at byte 40. The
// highest index in use, 44, ends at byte 180, inside the answer. From index 64 on, the offset
// would no longer fit its uint8_t.
constexpr Field word(uint8_t index, const char* name) { return {static_cast<uint8_t>(4 * index), 4, name}; }

constexpr Field kConcealed = word(10, "Interpolative concealment");
constexpr Field kOverflowDiscards = word(12, "Jitter buffer overflow discards");
constexpr Field kVoiceSent = word(14, "Transmitted voice packets");
constexpr Field kSignallingSent = word(15, "Transmitted signalling packets");
constexpr Field kNoiseSent = word(16, "Transmitted comfort noise packets");
constexpr Field kVoiceReceived = word(19, "Received voice packets");
constexpr Field kSignallingReceived = word(20, "Received signalling packets");
constexpr Field kNoiseReceived = word(21, "Received comfort noise packets");
constexpr Field kVoiceOutOfSequence = word(24, "Packets out of sequence");
constexpr Field kVoiceBadHeaders = word(25, "Bad protocol headers");
constexpr Field kLate = word(26, "Late packets");
constexpr Field kLost = word(29, "Lost packets");
constexpr std::array kVoiceFields{
    kConcealed,          kOverflowDiscards, kVoiceSent,          kSignallingSent,  kNoiseSent, kVoiceReceived,
    kSignallingReceived, kNoiseReceived,    kVoiceOutOfSequence, kVoiceBadHeaders, kLate,      kLost};
constexpr std::array kDiscards{
    word(39, "Discarded: unexpected packets"), word(40, "Discarded: receive disabled"),
    word(41, "Discarded: duplicates"),         word(42, "Discarded: wrong payload length of redundant packets"),
    word(43, "Discarded: channel inactive"),   word(44, "Discarded: insufficient memory"),
};

// In the order of FaxCounters.
constexpr std::array<Field, std::tuple_size_v<FaxCounters>> kReportedFaxFields{{
    {36, 4, "Packets transmitted"},
    {40, 4, "Transmit duration"},
    {44, 4, "Packets received"},
    {48, 4, "Receive duration"},
    {52, 4, "Pages transmitted"},
    {56, 4, "Pages received"},
    {60, 4, "Packets out of sequence"},
    {64, 4, "Bad protocol headers"},
    {22, 2, "Maximum playout delay"},
    {24, 4, "Buffer overflows from IP"},
    {28, 4, "Buffer overflows to PCM"},
    {78, 4, "Packet loss concealment"},
}};
// Logged by dispT38Stat() but left out of read_fax_counters(), so a change here does not alter the
// reports.
constexpr std::array<Field, 11> kOtherFaxFields{{
    {14, 4, "Call timer (s)"},
    {18, 2, "Current playout delay"},
    {20, 2, "Minimum playout delay"},
    {68, 2, "Data pump mode"},
    {70, 2, "Receive level"},
    {72, 2, "Phase jitter"},
    {74, 2, "Frequency offset"},
    {76, 2, "Eye quality"},
    {82, 4, "Transmitted bytes"},
    {86, 4, "Received bytes"},
    {90, 2, "High-speed modulation"},
}};

// What a short answer lacks reads as 0.
struct Answer {
    std::array<uint8_t, kVoiceAnswerSize> bytes{};

    // Widens a 2-byte field to 32 bits, so that callers treat both sizes alike. Any size other
    // than 2 is read as 4 bytes.
    uint32_t operator[](const Field& field) const {
        ByteReader reader{Bytes{bytes}.subspan(field.offset)};
        return field.size == 2 ? reader.le16() : reader.le32();
    }
};

// Gives nothing when the port has no connection, the DSP call fails or the answer is too short.
// The lock keeps the connection in place between the test and the call. The statistics come here
// with the same lock already held, so it has to admit its own thread twice.
std::optional<Answer> query(Port port, CommandKind kind, size_t answer_size) {
    const auto lock = lock_calls();
    if (!has_connection(port)) return std::nullopt;

    const dspctl::MspCommand command = DspCommand{kind, 0}.encode();

    Answer answer;
    size_t length = 0;
    // Only the first answer_size bytes are offered for the answer. For T.38 the rest of the
    // 200-byte array stays zero.
    const int status = dspctl::DCTL_PassThru(port, dspctl::CommandLevel::kConnection,
                                             dspctl::make_message(dspctl::kApplicationMessage, 0, command.bytes()), {},
                                             MutableBytes{answer.bytes}.first(answer_size), &length);
    if (status != 0 || length < kShortestAnswer) return std::nullopt;
    return answer;
}

std::optional<Answer> getVoiceStat(Port port) { return query(port, kVoiceQuery, kVoiceAnswerSize); }
std::optional<Answer> getT38Stat(Port port) { return query(port, kT38Query, kT38AnswerSize); }

// The sum wraps at 32 bits like the counters themselves, which the unsigned differences taken by
// the statistics allow for.
uint32_t total_discards(const Answer& answer) {
    return std::accumulate(kDiscards.begin(), kDiscards.end(), uint32_t{0},
                           [&answer](uint32_t sum, const Field& field) { return sum + answer[field]; });
}

// The last answer; with `follow`, the last one before the DSP stopped answering.
std::optional<Answer> watch(Port port, std::optional<Answer> (*ask)(Port), const std::array<Field, 5>& columns,
                            bool follow) {
    // Without `follow` this one answer is returned and no row is logged. If it is missing, the
    // callers log nothing at all.
    std::optional<Answer> last = ask(port);
    for (auto now = last; follow && now; now = ask(port)) {
        last = now;
        const Answer& row = *now;
        // The row ends in a bare carriage return, so on a terminal each row overwrites the one
        // before.
        log_always("| %08u | %08u | %08u | %08u | %08u |\r", row[columns[0]], row[columns[1]], row[columns[2]],
                   row[columns[3]], row[columns[4]]);
        // query() has released the call lock by now, so calls go on during the wait. A tear-down
        // in that time makes the next query fail, which ends the loop.
        core::msleep(1000);
    }
    return last;
}

// The caller keeps `line`, so numbering runs on from one table to the next: the voice fields take
// 1 to 12, the discards 13 to 18 and the total 19.
void log_fields(const Answer& answer, std::span<const Field> fields, int& line) {
    for (const Field& field : fields) log_always("%02d. %-82s : %u\r\n", ++line, field.name, answer[field]);
}

}  // namespace

std::optional<VoiceCounters> read_voice_counters(Port port) {
    const auto found = getVoiceStat(port);
    if (!found) return std::nullopt;
    const Answer& answer = *found;
    // The order matters: the log of the statistics takes elements 0 and 1 as packets sent and
    // received. Comfort noise is one figure for both directions.
    return VoiceCounters{answer[kVoiceSent],
                         answer[kVoiceReceived],
                         answer[kNoiseSent] + answer[kNoiseReceived],
                         answer[kVoiceOutOfSequence],
                         answer[kVoiceBadHeaders],
                         answer[kLate],
                         answer[kLost],
                         total_discards(answer)};
}

std::optional<FaxCounters> read_fax_counters(Port port) {
    const auto answer = getT38Stat(port);
    if (!answer) return std::nullopt;
    FaxCounters counters;
    // The table has exactly as many entries as FaxCounters, so no element is left unset.
    for (size_t i = 0; i < counters.size(); ++i) counters[i] = (*answer)[kReportedFaxFields[i]];
    return counters;
}

void dispStat(Port port, bool follow) {
    const auto answer =
        watch(port, getVoiceStat, {kVoiceSent, kVoiceReceived, kVoiceOutOfSequence, kLate, kLost}, follow);
    if (!answer) return;

    int line = 0;
    log_fields(*answer, kVoiceFields, line);
    log_fields(*answer, kDiscards, line);
    log_always("%02d. %-82s : %u\r\n", ++line, "Total drop count", total_discards(*answer));
}

void dispT38Stat(Port port, bool follow) {
    const auto& fields = kReportedFaxFields;
    // The columns are packets sent and received, pages sent and received, and packets out of
    // sequence.
    const auto answer = watch(port, getT38Stat, {fields[0], fields[2], fields[4], fields[5], fields[6]}, follow);
    if (!answer) return;

    log_always("\r\n[STAT] T38 Packet Statistics for Channel %d\r\n", port);
    int line = 0;
    log_fields(*answer, kReportedFaxFields, line);
    log_fields(*answer, kOtherFaxFields, line);
}

}  // namespace gw::callctl
