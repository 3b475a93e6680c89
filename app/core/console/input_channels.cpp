#include <algorithm>
#include <cerrno>

#include "app/core/console/channel.h"
#include "app/core/console/lines.h"

namespace gw::core {
namespace {

ChannelTable g_InpDrv;

// Under the lock: whether a channel other than `own` is on the line, and passes the test.
template <typename Test>
bool other_on_line(const Channel& own, int line, Test test) {
    return std::any_of(g_InpDrv.channels.begin(), g_InpDrv.channels.end(), [&](const Channel& other) {
        return &other != &own && other.queue.is_open() && other.line == line && test(other);
    });
}

bool line_is_read(const Channel& own, int line) {
    return other_on_line(own, line, [](const Channel& other) { return other.flags.accept; });
}

}  // namespace

void LI_InpInitialize() {
    g_InpDrv.for_each_open([](int, Channel& channel) { channel.close(); });
}

int LI_OpenInput(int channel, int line, size_t capacity, bool wait) {
    const std::lock_guard lock{g_InpDrv.mutex};
    Channel* record = g_InpDrv.at(channel);
    return record != nullptr && !line_is_read(*record, line) && record->open(line, capacity, wait) ? 0 : -1;
}

void LI_CloseInput(int channel) { g_InpDrv.close(channel); }

int LI_PutCharInput(int channel) {
    if (g_InpDrv.at(channel) == nullptr) return 0;
    return g_InpDrv.with_open(channel, -2, [](const Channel& record) {
        // Called on every pass of the line monitor, so an idle line costs one look. The caller also drains the print
        // channels, so it must not wait for the reader: a byte that finds no room stays on the line.
        if (COMM_Recv_Bytes(record.line) <= 0) return 0;
        if (record.flags.accept && record.flags.wait && record.queue.room() == 0) return 0;

        uint8_t byte = 0;
        return COMM_Get_Char(record.line, byte) == 1 && record.flags.accept && record.queue.send(bytes_of(byte)) ? 1
                                                                                                                 : 0;
    });
}

bool LI_PutCharAll() {
    bool queued = false;
    for (int channel = 0; channel < kChannelCount; ++channel) queued |= LI_PutCharInput(channel) == 1;
    return queued;
}

int LI_GetCharInput(int channel, uint8_t& byte) {
    if (g_InpDrv.at(channel) == nullptr) return -1;
    return g_InpDrv.with_open(channel, -ENOENT, [&](const Channel& record) {
        return record.flags.deliver && record.queue.receive(mutable_bytes_of(byte)) ? 0 : -1;
    });
}

void LI_ResetInput(int channel) {
    const std::lock_guard lock{g_InpDrv.mutex};
    if (const Channel* record = g_InpDrv.open_at(channel)) record->queue.discard_all();
}

int LI_ChangeIputLine(int channel, int line) {
    return g_InpDrv.with_open(
        channel, -ENOENT, [line](Channel& record) { return line_is_read(record, line) ? -1 : record.move_to(line); });
}

int LI_GetIputLine(int channel) {
    return g_InpDrv.with_open(channel, -ENOENT, [](const Channel& record) { return record.line; });
}

void LI_ChangeInputState(int channel, ChannelFlags flags, FlagChange change) {
    g_InpDrv.change(channel, flags, change);
}

int LI_LockInputLine(int channel) {
    return g_InpDrv.with_open(channel, -1, [](Channel& record) {
        if (other_on_line(record, record.line, [](const Channel& other) { return other.holds_line; })) return -1;
        record.holds_line = true;
        return 0;
    });
}

int LI_UnlockInputLine(int channel) {
    return g_InpDrv.with_open(channel, -1, [](Channel& record) {
        record.holds_line = false;
        return 0;
    });
}

int LI_GetInputMode(int channel) {
    return g_InpDrv.with_open(channel, -1, [](const Channel& record) { return record.holds_line ? 1 : 0; });
}

}  // namespace gw::core
