#include "app/web/image/flash.h"

#include <algorithm>
#include <vector>

#include "app/core/boot_environment.h"
#include "app/core/console/print.h"
#include "platform/clock.h"

namespace gw::web {
namespace {

using core::mt_printf;
using namespace std::chrono_literals;

constexpr uint32_t kKernelOffset = 0x80000;
constexpr uint32_t kMacOffset = 0x3F0000;
constexpr uint32_t kEnvironmentOffset = 0x3F2000;
constexpr uint32_t kBackupOffset = 0x3F4000;
constexpr uint32_t kRecordSize = 8 << 10;
constexpr uint32_t kBackupSize = 2 * kRecordSize;
constexpr auto kSectorPause = 50us;

struct Partition {
    const char* name;
    uint32_t start;
    uint32_t end;
};
constexpr Partition kBootLoader{"ARM Boot", 0, kKernelOffset};
constexpr Partition kKernel{"Kernel Flash", kKernelOffset, kMacOffset};

bool program(uint32_t offset, Bytes data) {
    return core::setflashsectordata(offset, data) == static_cast<int32_t>(data.size());
}

struct Record {
    const char* name;
    uint32_t from;
    uint32_t to;
    std::vector<uint8_t> content;
};

bool fetch(Record& record) {
    return core::getflashsectordata(record.from, record.content) == static_cast<int32_t>(record.content.size());
}

bool store(const Record& record) {
    const bool stored = program(record.to, record.content);
    if (stored) {
        mt_printf("DeMerge:: Armboot Update %s Write success [%zu]!! \r\n", record.name, record.content.size());
    } else {
        mt_printf("DeMerge:: Armboot Update %s Write Fail!! \r\n", record.name);
    }
    return stored;
}

void erase_old_backup(uint32_t offset) {
    if (offset >= kMacOffset && offset < kBackupOffset + kBackupSize) return;  // it holds a new record now
    const int32_t result = core::setflashsectordata(offset, std::vector<uint8_t>(16, 0xFF));
    mt_printf("DeMerge:: Erase old env backup sector [0x%08x:%d]!! \r\n", offset, result);
}

// Older boot loaders keep the MAC, the environment and its backup in three neighbouring sectors elsewhere. All are read
// before one is written, since the old places may overlap the new ones.
bool move_environment(uint32_t old_place) {
    const int32_t size_before = core::getflashsectorsize(old_place - 1);
    const int32_t size = core::getflashsectorsize(old_place);
    if (size_before <= 0 || size <= 0) return false;

    std::array records{
        Record{"MAC", old_place - size_before, kMacOffset, std::vector<uint8_t>(kRecordSize)},
        Record{"Config", old_place, kEnvironmentOffset, std::vector<uint8_t>(kRecordSize)},
        Record{"Config backup", old_place + size, kBackupOffset, std::vector<uint8_t>(kBackupSize)},
    };
    if (!std::all_of(records.begin(), records.end(), fetch) || !std::all_of(records.begin(), records.end(), store) ||
        core::setbootenv("bootcmd", "bootmsp i") != 0) {
        return false;
    }
    erase_old_backup(records.back().from);
    return true;
}

bool settle_environment() {
    const int32_t place = core::getflashsectorenv();
    mt_printf("DeMerge:: Armboot Get Env Addr [0x%08x] \r\n", place);
    return place == kEnvironmentOffset || (place > 0 && move_environment(static_cast<uint32_t>(place)));
}

bool fits(const Partition& partition, const EntryHeader& entry) {
    return !entry.gzip && entry.length <= partition.end - partition.start;
}

// Gives the count written.
uint32_t write_sectors(const Partition& partition, const Descriptor& image, uint32_t length) {
    uint32_t done = 0;
    while (done < length) {
        const uint32_t offset = partition.start + done;
        const int32_t sector_size = core::getflashsectorsize(offset);
        if (sector_size <= 0) break;

        std::vector<uint8_t> sector(std::min(static_cast<uint32_t>(sector_size), length - done));
        if (MergeFileRead(image, sector) != sector.size() || !program(offset, sector)) break;
        mt_printf("DeMerge:: %s write [0x%08x] size %zu \r\n", partition.name, offset, sector.size());
        done += sector.size();
        platform::sleep(kSectorPause);
    }
    return done;
}

}  // namespace

bool install_boot_loader(const Descriptor& image, const EntryHeader& entry) {
    const bool ready = fits(kBootLoader, entry) && settle_environment();
    const uint32_t written = ready ? write_sectors(kBootLoader, image, entry.length) : 0;
    if (!ready || written != entry.length) {
        mt_printf("DeMerge:: ARM Boot Update Fail!! [%u <==> %u] \r\n", written, entry.length);
        return false;
    }
    mt_printf("DeMerge:: ARM Boot Update Success!! \r\n");
    return true;
}

bool install_kernel(const Descriptor& image, const EntryHeader& entry) {
    const bool ready = fits(kKernel, entry);
    const uint32_t written = ready ? write_sectors(kKernel, image, entry.length) : 0;
    if (!ready || written != entry.length) {
        mt_printf("DeMerge::Kernel Flash Update Fail!! [%u <==> %u] \r\n", written, entry.length);
        return false;
    }
    mt_printf("DeMerge:: Kernel Flash Update Success!! \r\n");
    return true;
}

}  // namespace gw::web
