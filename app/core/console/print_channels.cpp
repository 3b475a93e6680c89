#include <algorithm>
#include <cstdio>
#include <string>

#include "app/core/console/channel.h"
#include "app/core/console/lines.h"
#include "app/core/text.h"

namespace gw::core {
namespace {

constexpr std::string_view kCutMark = "~\n\r";
constexpr int kTextsPerPass = 7;

ChannelTable g_PrnDrv;

int queue_text(const Channel& channel, std::string_view text) {
    if (!channel.flags.accept) return 0;

    std::string cut;
    if (const size_t room = channel.queue.room(); room < text.size()) {
        if (room < kCutMark.size()) return 0;
        cut.append(text.substr(0, room - kCutMark.size())).append(kCutMark);
        text = cut;
    }

    size_t queued = 0;
    while (queued < text.size()) {
        const std::string_view piece = text.substr(queued, MessageQueue::kMaxMessage);
        if (!channel.queue.send(text_bytes(piece))) break;
        queued += piece.size();
    }
    return static_cast<int>(queued);
}

void set_delivery(int line, int except_channel, bool deliver) {
    g_PrnDrv.for_each_open([=](int number, Channel& channel) {
        if (number != except_channel && channel.line == line) channel.flags.deliver = deliver;
    });
}

}  // namespace

void LI_PrnInitialize() {
    g_PrnDrv.for_each_open([](int, Channel& channel) { channel.close(); });
}

int LI_OpenPrint(int channel, int line, size_t capacity, bool wait) {
    const std::lock_guard lock{g_PrnDrv.mutex};
    Channel* record = g_PrnDrv.at(channel);
    return record != nullptr && record->open(line, capacity, wait) ? 0 : -1;
}

void LI_ClosePrint(int channel) { g_PrnDrv.close(channel); }

int LI_PutStringPrn(int channel, std::string_view text) {
    return g_PrnDrv.with_open(channel, 0, [text](const Channel& record) { return queue_text(record, text); });
}

int LI_GetPrintRoom(int channel) {
    return g_PrnDrv.with_open(channel, -1, [](const Channel& record) { return static_cast<int>(record.queue.room()); });
}

int LI_PutCharPrn(int channel, uint8_t byte) {
    Channel copy;
    if (g_PrnDrv.with_open(channel, -1, [&](const Channel& record) { return copy = record, 0; }) != 0) return -1;
    if (!copy.flags.accept) return 0;
    if (copy.queue.send(bytes_of(byte), copy.flags.wait)) return 1;
    std::printf("------- error\n\r");
    return 0;
}

int LI_GetStringPrn(int channel, MutableBytes buffer) {
    return g_PrnDrv.with_open(channel, -1, [buffer](const Channel& record) {
        return record.flags.deliver ? static_cast<int>(record.queue.receive(buffer).value_or(0)) : 0;
    });
}

bool LI_PrintAll() {
    bool printed = false;
    std::array<uint8_t, MessageQueue::kMaxMessage> text;
    for (int channel = 0; channel < kChannelCount; ++channel) {
        for (int count = 0; count < kTextsPerPass; ++count) {
            const int length = LI_GetStringPrn(channel, text);
            if (length <= 0) break;
            COMM_Put_String(LI_GetPrintLine(channel), as_text(Bytes{text}.first(length)));
            printed = true;
        }
    }
    return printed;
}

int LI_GetPrintLine(int channel) {
    return g_PrnDrv.with_open(channel, -1, [](const Channel& record) { return record.line; });
}

int LI_ChangePrintLine(int channel, int line) {
    return g_PrnDrv.with_open(channel, -1, [line](Channel& record) { return record.move_to(line); });
}

void LI_ChangeAllPrintLine(int line) {
    if (line < 0 || line >= kChannelCount) return;
    g_PrnDrv.for_each_open([line](int, Channel& channel) { channel.move_to(line); });
}

void LI_RecoverBackupPrintLine() {
    g_PrnDrv.for_each_open([](int, Channel& channel) {
        if (channel.backup_line != Channel::kNoLine)
            channel.line = std::exchange(channel.backup_line, Channel::kNoLine);
    });
}

void LI_ChangePrintState(int channel, ChannelFlags flags, FlagChange change) {
    g_PrnDrv.change(channel, flags, change);
}

void LI_DisablePrintLine(int line, int except_channel) { set_delivery(line, except_channel, false); }

void LI_EnablePrintLine(int line, int except_channel) { set_delivery(line, except_channel, true); }

int UL_OpenLineDefault() {
    constexpr size_t kSmall = 16384;
    constexpr size_t kLarge = 32768;
    constexpr size_t kKeys = 1024;

    LI_OpenPrint(0, kConsoleLine, kSmall, true);
    LI_OpenInput(0, kConsoleLine, kKeys, true);
    LI_OpenPrint(1, kConsoleLine, kLarge, true);
    LI_OpenPrint(2, kConsoleLine, kSmall, true);
    return LI_OpenPrint(3, kConsoleLine, kLarge, true);
}

}  // namespace gw::core
