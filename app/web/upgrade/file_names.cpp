#include "app/web/upgrade/file_names.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include "app/core/board.h"
#include "app/core/console/print.h"
#include "app/web/paths.h"
#include "app/web/scanning.h"

namespace gw::web {

using core::mt_printf;

std::string image_mask() { return core::format("??%s*", core::FTP_ROM_FILENAME); }

bool _HttpFileNameCompare(std::string_view name, std::string_view mask) {
    if (mask.empty() || name.size() < mask.size()) {
        mt_printf("file compare error %d\r\n", mask.empty() ? 2 : 3);
        return false;
    }
    const std::string_view fixed = up_to(mask, '*');
    return std::equal(fixed.begin(), fixed.end(), name.begin(),
                      [](char wanted, char found) { return wanted == '?' || same_letter(wanted, found); });
}

// Through the C library: the C++ one would bring its locales along and outgrow the board's flash.
std::optional<std::string> _HttpFileFind(const std::string& directory, std::string_view mask) {
    const std::unique_ptr<DIR, int (*)(DIR*)> listing{::opendir(directory.c_str()), ::closedir};
    if (!listing) return std::nullopt;
    while (const dirent* entry = ::readdir(listing.get())) {
        const std::string_view name = entry->d_name;
        struct stat status {};
        if (name == "." || name == ".." || ::stat(join_path(directory, name).c_str(), &status) != 0) continue;
        if (!S_ISDIR(status.st_mode) && _HttpFileNameCompare(name, mask)) return std::string{name};
    }
    return std::nullopt;
}

void _HttpMaskFileDelete(std::string_view mask) {
    while (const auto name = _HttpFileFind(kHomeDirectory, mask)) {
        if (::unlink(join_path(kHomeDirectory, *name).c_str()) != 0) return;
    }
}

std::optional<std::string> _HttpGetFileName(std::string_view client_name) {
    std::string name{client_name.substr(client_name.find_last_of("\\/") + 1)};
    std::erase(name, '"');
    mt_printf("Find name [%s] == > [%s]\r\n", std::string{client_name}.c_str(), name.c_str());
    if (name.find('.') == kNowhere) return std::nullopt;
    return name;
}

}  // namespace gw::web
