#include "app/maint/output.h"

#include "app/core/clock.h"
#include "app/core/console/channels.h"
#include "app/core/console/print.h"

namespace gw::maint {
namespace {

constexpr size_t kPieceSize = 160;
constexpr int kRoomNeeded = 2048;  // the rest is for the prompt and for other threads' lines
constexpr int kPatienceMs = 2000;

bool wait_for_room() {
    for (int waited = 0; waited < kPatienceMs; ++waited) {
        const int room = core::LI_GetPrintRoom(core::kConsoleChannel);
        if (room < 0) return false;
        if (room >= kRoomNeeded) return true;
        core::msleep(1);
    }
    return false;
}

}  // namespace

void mnt_DumpPrint(std::string_view text) {
    for (size_t at = 0; at < text.size() && wait_for_room(); at += kPieceSize) {
        core::mt_putstring(text.substr(at, kPieceSize));
    }
}

}  // namespace gw::maint
