// Print and input channels: ten queues each way between the program's threads and the lines.
//
// Any thread puts texts; the line monitor alone drains the print channels and fills the input channels.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/bytes.h"

namespace gw::core {

inline constexpr int kChannelCount = 10;
inline constexpr int kConsoleChannel = 0;

struct ChannelFlags {
    bool deliver = false;  // what is queued may be taken out
    bool accept = false;   // more may be queued
    bool wait = false;     // a single character is never lost to a full queue
};

enum class FlagChange : uint8_t { kSet = 0, kKeepOnly = 1 };

// ---- Print channels. A bad or closed channel gives -1 unless said otherwise.

void LI_PrnInitialize();
int LI_OpenPrint(int channel, int line, size_t capacity, bool wait);
void LI_ClosePrint(int channel);

// Never waits. The bytes queued, 0 for a closed channel. A text that does not fit is cut and ends in "~\n\r".
int LI_PutStringPrn(int channel, std::string_view text);

// The bytes that would be queued whole.
[[nodiscard]] int LI_GetPrintRoom(int channel);

// 1 queued, 0 not.
int LI_PutCharPrn(int channel, uint8_t byte);

// The length of the next text, or 0.
[[nodiscard]] int LI_GetStringPrn(int channel, MutableBytes buffer);

// Writes up to seven texts of each channel to its line; true when there was any.
bool LI_PrintAll();

[[nodiscard]] int LI_GetPrintLine(int channel);

// The old line becomes the backup; the first also returns it.
int LI_ChangePrintLine(int channel, int line);
void LI_ChangeAllPrintLine(int line);
void LI_RecoverBackupPrintLine();

void LI_ChangePrintState(int channel, ChannelFlags flags, FlagChange change);

// Pause and resume the other channels of a line; their texts wait in their queues.
void LI_DisablePrintLine(int line, int except_channel);
void LI_EnablePrintLine(int line, int except_channel);

// ---- Input channels

void LI_InpInitialize();

// 0; -1 for a bad or open channel, or when another channel reads the line.
int LI_OpenInput(int channel, int line, size_t capacity, bool wait);
void LI_CloseInput(int channel);

// Moves one byte from the line to the channel: 1 queued, 0 none, -2 closed.
int LI_PutCharInput(int channel);

// The same for every open channel; true when any byte was queued.
bool LI_PutCharAll();

// Never waits: 0 with a byte; -1 none; -ENOENT closed.
[[nodiscard]] int LI_GetCharInput(int channel, uint8_t& byte);
void LI_ResetInput(int channel);

// The old line; -ENOENT for a bad or closed channel; -1 when another channel reads the new line.
int LI_ChangeIputLine(int channel, int line);
[[nodiscard]] int LI_GetIputLine(int channel);

void LI_ChangeInputState(int channel, ChannelFlags flags, FlagChange change);

// 0; -1 when closed, or when another channel holds the same line.
int LI_LockInputLine(int channel);
int LI_UnlockInputLine(int channel);

// 1 locked, 0 not, -1 closed.
[[nodiscard]] int LI_GetInputMode(int channel);

// Print channels 0 to 3 and input channel 0, all on the console line. The result of the last open.
int UL_OpenLineDefault();

}  // namespace gw::core
