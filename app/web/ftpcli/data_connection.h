// The connection over which the image comes, and the file that takes it.
#pragma once

#include <optional>

#include "app/web/ftpcli/link.h"
#include "app/web/upgrade/download.h"

namespace gw::web {

struct FtpData {
    static constexpr uint16_t kActivePort = 6789;

    // Active mode: the listener takes a connection from this address only. Passive mode: where to connect.
    Endpoint server;
    Descriptor listener;

    Descriptor socket;
    std::optional<DownloadFile> file;  // from the moment of the connection
    size_t expected_size = 0;          // 0: the server gave none, and the stream's end is the file's
    ActivityTimer activity;

    [[nodiscard]] size_t received() const { return file ? file->written() + file->held() : 0; }
    [[nodiscard]] bool has_expected_size() const { return expected_size != 0 && received() == expected_size; }
};

[[nodiscard]] bool _MakeDataListenSocket(FtpData& data, uint32_t own_address);

// One step, of at most a second once the connection stands. False when the transfer has ended, well or not.
[[nodiscard]] bool _FTPCliDataSocketProcess(FtpData& data);

}  // namespace gw::web
