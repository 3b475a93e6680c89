// Images and voice prompts that come through the web server.
#pragma once

#include "app/web/http/callbacks.h"

namespace gw::web {

// Makes _UploadCallback the server's upload callback.
void _UpgradeInit();

// An installed image takes effect at the next restart.
[[nodiscard]] bool _UploadCallback(HttpUpload& upload, Bytes piece);

}  // namespace gw::web
