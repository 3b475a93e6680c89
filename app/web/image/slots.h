// The two places of the application image. /etc/autoload names the one that the board starts.
#pragma once

#include "app/web/image/files.h"

namespace gw::web {

enum class RomSlot : uint8_t { kFirst = 1, kSecond = 2 };

// What /etc/autoload says now; the second slot unless it names exactly the first.
[[nodiscard]] RomSlot GetWorkingRomDir();

// The slot that this program was started from.
[[nodiscard]] RomSlot GetActiveWorkingRomDir();

// Writes the other slot and has the board start from it. At every step /etc/autoload names a complete image.
[[nodiscard]] bool install_application(const Descriptor& image, const EntryHeader& entry);

}  // namespace gw::web
