// The commands for the board as a whole: versions, traces, logs, restarts and processes.
#pragma once

#include "app/maint/input/arguments.h"

namespace gw::maint {

void uart_Print_Version(const ParArgs& args);
void uart_Print_BDIssue(const ParArgs& args);
void uart_TraceSetting(const ParArgs& args);

// The fault log.
void mnt_ResetSystem(const ParArgs& args);

// The restart, and its log.
void mnt_ResetFunc(const ParArgs& args);

void mnt_ProcessPriority(const ParArgs& args);
void mnt_ProcTrace(const ParArgs& args);

// The output of the Linux command goes to standard output, not to the console's line.
void mnt_ShellProc(const ParArgs& args);

}  // namespace gw::maint
