#include "app/web/upgrade/upload.h"

#include <cstdio>

#include "app/core/console/print.h"
#include "app/web/upgrade/file_names.h"

namespace gw::web {
namespace {

using core::mt_printf;

std::unique_ptr<Download> open_download(const HttpUpload& upload) {
    const std::string name = _HttpGetFileName(upload.file_name).value_or("");
    if (upload.type == UploadType::kVoicePrompts) {
        mt_printf("Normal Download Start %s \r\n", name.c_str());
        return _NormalFileDownloadInit();
    }
    mt_printf("Romfile Download Start %s \r\n", name.c_str());
    return _DownloadInitialize(name);
}

bool install(HttpUpload& upload) {
    if (upload.type == UploadType::kVoicePrompts) {
        return _NormalFileDownTerminate(std::move(upload.download), upload.prompt_number);
    }
    std::printf("Start _DownloadTerminate... \n");
    const InstallResult result = _DownloadTerminate(std::move(upload.download));
    std::printf("return _DownloadTerminate=%d \n", raw(result));
    return result == InstallResult::kInstalled;
}

}  // namespace

void _UpgradeInit() { HttpFileUploadRegister(_UploadCallback); }

bool _UploadCallback(HttpUpload& upload, Bytes piece) {
    if (upload.file_name.empty()) {
        if (upload.first) mt_printf("pchFilename is NULL\r\n");
        return false;
    }
    if (upload.first) upload.download = open_download(upload);
    if (!upload.download) return false;

    const bool no_image = upload.type == UploadType::kVoicePrompts || !upload.download->file;
    if (!_DownloadProcessChunk(*upload.download, piece, upload.last)) {
        mt_printf("Download Result is Fail [%d] \r\n", no_image);
        upload.download.reset();
        return false;
    }
    if (!upload.last) return true;

    mt_printf("Download Result is Success [%d] \r\n", no_image);
    return install(upload);
}

}  // namespace gw::web
