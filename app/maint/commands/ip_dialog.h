// The dialog of "nr set". While it runs, the line reader offers it each key and the shell each line.
// Maintenance thread only.
#pragma once

#include <cstdint>

#include "app/maint/input/arguments.h"

namespace gw::maint {

enum class DialogState : uint8_t {
    kNone,
    kMode,
    kDhcp,
    kAddress,
    kGateway,
    kNetmask,
    kKorbAddress,
    kVlanTag,
    kPriorityTag,
    kSaveOrIgnore,
};

[[nodiscard]] DialogState ipcfg_state();
[[nodiscard]] inline bool dialog_is_active() { return ipcfg_state() != DialogState::kNone; }

// Begins the dialog; the second ends it and drops the answers.
void uart_ConfigureSetting();
void uart_IPCFG_Initialize();

enum class KeyVerdict : uint8_t {
    kRefused,   // neither echoed nor kept
    kAccepted,  // part of the line
    kTaken,     // a whole answer, or Ctrl-C: the dialog has moved on, and the line begins anew
};

// "S" at the last question saves and does not return.
[[nodiscard]] KeyVerdict uart_IPCFG_Check(char key);

// An empty line keeps the stored value.
void uart_IPCFG_ProcessCharacters(const ParArgs& args);

}  // namespace gw::maint
