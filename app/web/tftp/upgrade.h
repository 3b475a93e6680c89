// The upgrade over TFTP. Its thread, _RomDownFromKorp, is declared in app/callctl/hooks.h.
#pragma once

#include <cstdint>
#include <string>

#include "app/web/image/installer.h"

namespace gw::web {

// One attempt to fetch and install the file `code`, whose name must begin with the board's image code. The server's
// address is in host order. The first speaks the KORB's variant and reports success to it; the second is plain TFTP.
[[nodiscard]] InstallResult _DownloadImageToFlashWithCRC(uint32_t server, const std::string& code);
[[nodiscard]] InstallResult _TftpDownloadImageToFlash(uint32_t server, const std::string& code);

}  // namespace gw::web
