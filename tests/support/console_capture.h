#pragma once

#include <string>

#include "app/core/console/channels.h"
#include "app/core/console/lines.h"

namespace gw::test {

// Opens print channel 0 and keeps what the firmware prints there, for a unit test to read.
class ConsoleCapture {
public:
    ConsoleCapture() {
        core::LI_PrnInitialize();
        core::LI_OpenPrint(core::kConsoleChannel, core::kConsoleLine, 1 << 18, false);
    }
    ~ConsoleCapture() { core::LI_ClosePrint(core::kConsoleChannel); }

    // What was printed since the last call.
    std::string take() {
        std::string text;
        std::array<uint8_t, 2048> piece;
        while (const int length = core::LI_GetStringPrn(core::kConsoleChannel, piece)) {
            if (length < 0) break;
            text.append(piece.begin(), piece.begin() + length);
        }
        return text;
    }
};

}  // namespace gw::test
