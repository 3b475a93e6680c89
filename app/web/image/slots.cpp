#include "app/web/image/slots.h"

#include <cinttypes>

#include "app/core/console/print.h"
#include "app/core/files.h"
#include "app/web/paths.h"

namespace gw::web {
namespace {

using core::mt_printf;

constexpr char kAutoload[] = "/etc/autoload";
constexpr char kNewAutoload[] = "/etc/autoload.new";

const char* directory_of(RomSlot slot) { return slot == RomSlot::kFirst ? kHomeDirectory : kPageDirectory; }

std::string path_of(RomSlot slot) {
    return join_path(directory_of(slot), slot == RomSlot::kFirst ? "_main_app1.rom" : "_main_app2.rom");
}

std::string read_autoload() { return core::read_file(kAutoload).value_or(""); }

bool make_room(RomSlot slot, uint32_t length) {
    const std::string path = path_of(slot);
    if (::access(path.c_str(), F_OK) == 0) {
        // After an upgrade without a restart, this is the image that the board would start.
        if (read_autoload().find(path) == std::string::npos) MergeFileRemove(path);
        return true;
    }
    const uint64_t room = MergeGetDirFreeSize(directory_of(slot));
    if (room <= length) mt_printf("DeMerge:: [APPROM] Not enought free size [%" PRIu64 " <==> %u] \r\n", room, length);
    return room > length;
}

}  // namespace

RomSlot GetWorkingRomDir() {
    const RomSlot slot = read_autoload() == path_of(RomSlot::kFirst) ? RomSlot::kFirst : RomSlot::kSecond;
    mt_printf("Current Working Image is %s\r\n", path_of(slot).c_str());
    return slot;
}

RomSlot GetActiveWorkingRomDir() {
    static const RomSlot active = GetWorkingRomDir();
    return active;
}

bool install_application(const Descriptor& image, const EntryHeader& entry) {
    const RomSlot slot = GetActiveWorkingRomDir() == RomSlot::kFirst ? RomSlot::kSecond : RomSlot::kFirst;
    const std::string path = path_of(slot);
    if (!make_room(slot, entry.length)) return false;

    if (!replace_from_merged_file(image, entry, path)) {
        mt_printf("DeMerge:: Merged File [%s] extract error \r\n", path.c_str());
        return false;
    }
    if (!core::replace_file(kAutoload, kNewAutoload, text_bytes(path))) {
        mt_printf("DeMerge:: Autoload Config file open error! \r\n");
        return false;
    }
    ::chmod(kAutoload, kInstalledMode);
    mt_printf("DeMerge:: new executable rom is the %s \r\n", path.c_str());
    return true;
}

}  // namespace gw::web
