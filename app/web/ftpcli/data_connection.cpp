#include "app/web/ftpcli/data_connection.h"

#include <cerrno>

#include "app/core/board.h"
#include "app/core/console/print.h"
#include "app/core/text.h"
#include "app/web/paths.h"
#include "app/web/upgrade/file_names.h"

namespace gw::web {
namespace {

using core::mt_printf;
using namespace std::chrono_literals;

constexpr int kReceiveBuffer = 16000;
constexpr int kConnectTries = 5;
constexpr size_t kReadSize = 1024;
constexpr auto kStep = 1s;
constexpr auto kBlockPause = 20ms;

// The server tells the boards' passive connections apart by the MAC.
bool connect_passive(FtpData& data) {
    for (int tries = 0; tries < kConnectTries; ++tries) {
        data.socket = tcp_socket();
        set_receive_buffer(data.socket, kReceiveBuffer);
        if (_FTPNonBlockConnect(data.socket, data.server)) return _SendData_NonBlock(data.socket, _FTPGetMACAddress());
    }
    return false;
}

bool _FTPCliDataSocketAccept(FtpData& data) {
    mt_printf("FTP Data Socket Selected \r\n");
    Connection connection = accept_connection(data.listener);
    if (!connection.socket || connection.peer != data.server.address) {
        mt_printf("FTP DataSock Accept Fail \r\n");
        return false;
    }
    data.socket = std::move(connection.socket);
    set_receive_buffer(data.socket, kReceiveBuffer);
    return true;
}

bool create_file(FtpData& data) {
    data.activity.refresh();
    _HttpMaskFileDelete(image_mask());
    return data.file.emplace(join_path(kHomeDirectory, core::format("QV%sdown.rom", core::FTP_ROM_FILENAME))).is_open();
}

bool await_connection(FtpData& data) {
    if (!data.listener) return connect_passive(data) && create_file(data);

    if (platform::wait_readable(data.listener.get(), kStep) && _FTPCliDataSocketAccept(data)) return create_file(data);
    if (!data.activity.expired()) return true;
    mt_printf("FTP Timeout [err = %d]\r\n", ETIMEDOUT);
    return false;
}

bool store(FtpData& data, Bytes piece) {
    DownloadFile& file = *data.file;
    file.hold(piece);
    if (data.expected_size != 0 && data.received() > data.expected_size) {
        mt_printf("FTP !!Failed - image too large\r\n");
        return false;
    }
    if (data.received() % DownloadFile::kBlockSize == 0) mt_printf("FTP Total Receive [%zu] \r\n", data.received());
    if (file.held() < DownloadFile::kBlockSize) return true;

    if (!file.write(DownloadFile::kBlockSize)) {
        mt_printf("FTP DataSocketProcess Err 1 \r\n");
        return false;
    }
    mt_printf("FTP Write 1 [%zu] Addr [0x%zX]\r\n", DownloadFile::kBlockSize, file.written());
    platform::sleep(kBlockPause);
    return true;
}

// Once the whole image is there, the rest of it goes to the file at the first quiet moment.
bool write_complete_image(FtpData& data) {
    DownloadFile& file = *data.file;
    const size_t count = file.held();
    if (!data.has_expected_size() || count == 0) return true;
    if (!file.write(count)) {
        mt_printf("FTP DataSocketProcess Err 4 \r\n");
        return false;
    }
    mt_printf("FTP Write 4 [%zu] Addr [0x%zX]\r\n", count, file.written());
    return true;
}

bool receive(FtpData& data) {
    const bool readable = platform::wait_readable(data.socket.get(), kStep);
    std::string piece;
    errno = 0;
    if (readable && !receive_into(data.socket, piece, kReadSize)) {
        mt_printf("FTP DataSocketProcess Err 2 [%d] \r\n", errno);
        return false;
    }
    if (!piece.empty()) {
        data.activity.refresh();
        return store(data, text_bytes(piece));
    }
    if (!readable && !write_complete_image(data)) return false;
    if (!data.activity.expired()) return true;
    mt_printf("FTP timeout %d [%zu]\r\n", readable ? 7 : 3, data.received());
    return false;
}

}  // namespace

bool _MakeDataListenSocket(FtpData& data, uint32_t own_address) {
    data.listener = listening_socket(own_address, FtpData::kActivePort, 1);
    mt_printf("Make Linsten Socket %s \r\n", data.listener ? "Complete!" : "Fail!");
    return static_cast<bool>(data.listener);
}

bool _FTPCliDataSocketProcess(FtpData& data) { return data.file ? receive(data) : await_connection(data); }

}  // namespace gw::web
