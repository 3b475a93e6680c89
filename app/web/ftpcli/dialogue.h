// The FTP client (RFC 959) as the KORB's upgrade server expects it: docs/firmware-upgrade.md lists the departures.
#pragma once

#include <cstdint>

#include "app/web/image/installer.h"

namespace gw::web {

// One attempt, from the connection to QUIT, which tells the server the result. The caller holds the DownloadClaim.
[[nodiscard]] InstallResult upgrade_from_ftp_server(uint32_t server, bool passive);

}  // namespace gw::web
