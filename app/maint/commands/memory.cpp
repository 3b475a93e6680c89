#include "app/maint/commands/memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>

#include "app/core/console/print.h"
#include "app/core/ethernet_driver.h"
#include "app/core/text.h"
#include "app/maint/input/keyboard.h"
#include "app/maint/output.h"
#include "platform/physical_memory.h"

namespace gw::maint {
namespace {

using core::format;
using core::mt_printf;

constexpr uint32_t kRowBytes = 16;
constexpr uint32_t kSmallestDspWindow = 1 << 20;
constexpr uint32_t kDefaultPageRows = 32;
constexpr Ticks kPageTimeout = 800;

uint32_t page_size() { return static_cast<uint32_t>(::sysconf(_SC_PAGESIZE)); }

// Registers must be accessed at their own width. Addresses are physical and aligned to it.
struct Window {
    uint32_t base = 0;
    MutableBytes memory;

    [[nodiscard]] bool holds(uint32_t address) const { return address - base < memory.size(); }
    [[nodiscard]] uint32_t bytes_from(uint32_t address) const {
        return static_cast<uint32_t>(memory.size()) - (address - base);
    }

    template <typename Unit>
    [[nodiscard]] volatile Unit& unit(uint32_t address) const {
        return *static_cast<volatile Unit*>(static_cast<void*>(&memory[address - base]));
    }

    [[nodiscard]] uint32_t read(uint32_t address, uint32_t width) const {
        if (width == 1) return unit<uint8_t>(address);
        if (width == 2) return unit<uint16_t>(address);
        return unit<uint32_t>(address);
    }

    void write(uint32_t address, uint32_t width, uint32_t value) const {
        if (width == 1) unit<uint8_t>(address) = static_cast<uint8_t>(value);
        if (width == 2) unit<uint16_t>(address) = static_cast<uint16_t>(value);
        if (width == 4) unit<uint32_t>(address) = value;

        const uint32_t written = address - base + width;
        if (written % page_size() == 0) ::msync(&memory[written - page_size()], page_size(), MS_SYNC);
    }
};

Window registers{platform::kSocRegisterBase, {}};
Window dsp_memory;
Window dsp_interface;  // kept mapped for a debugger; no command uses it

uint32_t size_of(const Window& window) { return static_cast<uint32_t>(window.memory.size()); }

Window map_dsp_region(int (*query)(platform::MemoryRegion&), uint32_t smallest, platform::Access access) {
    platform::MemoryRegion region;
    if (query(region) != 0 || region.base == 0 || region.size < smallest) return {};
    return {region.base, platform::map_physical_memory(region.base, region.size - region.size % page_size(), access)};
}

void print_usage(const char* action, const char* usage) {
    mt_printf("\n\r Memory %s, need more input!\n\r [usage] %s\n\r  valid hex-addr range", action, usage);
    mt_printf("\n\r  internal registers : 0x%08x--0x%08x", registers.base,
              registers.base + platform::kSocRegisterSize - 1);
}

// From the command's suffix: "mr.2".
std::optional<uint32_t> unit_width(std::string_view command) {
    const std::string_view suffix = command.substr(2);
    if (suffix.empty() || suffix == ".4") return 4;
    if (suffix == ".2") return 2;
    if (suffix == ".1") return 1;
    return std::nullopt;
}

// In bytes: whole units, one at least, and not beyond the window.
uint32_t extent(const Window& window, uint32_t address, uint32_t width, uint32_t length) {
    return std::min(std::max(length - length % width, width), window.bytes_from(address));
}

int digits(uint32_t width) { return static_cast<int>(2 * width); }

void print_heading(uint32_t width) {
    std::string offsets(9, ' ');
    std::string dashes(9, ' ');
    for (uint32_t offset = 0; offset < kRowBytes; offset += width) {
        offsets += format("%02X", offset).append(2 * width - 1, ' ');
        dashes.append(2 * width + 1, '-');
    }
    mt_printf("\n\r %s\n\r %s", offsets.c_str(), dashes.c_str());
}

void print_row(uint32_t address, uint32_t width, uint32_t size) {
    std::string units;
    std::string characters;
    for (uint32_t offset = 0; offset < size; offset += width) {
        const uint32_t value = registers.read(address + offset, width);
        units += format("%0*x ", digits(width), value);
        for (uint32_t byte = width; byte-- > 0;) {
            const uint32_t code = value >> (8 * byte) & 0xFF;
            characters += code >= ' ' && code <= '~' ? static_cast<char>(code) : '.';
        }
    }
    units.resize(kRowBytes / width * (2 * width + 1), ' ');
    mnt_DumpPrint(format("\n\r %08X ", address) + units + characters);
}

bool next_page_wanted() {
    const Key key = wait_for_key(kPageTimeout);
    if (key.result != ReadResult::kDone || key.character == ctrl('C')) return false;
    mt_printf("\n\r");
    return true;
}

// Rows a page; 0: no pages.
std::optional<uint32_t> page_rows(const ParArgs& args) {
    if (args.argc() < 4) return args[2] == "-t" ? kDefaultPageRows : 0;
    return args[3].starts_with('-') ? core::parse_number(args[3].substr(1)) : std::nullopt;
}

}  // namespace

void map_memory_windows() {
    registers.memory = platform::map_physical_memory(platform::kSocRegisterBase, platform::kSocRegisterSize);
    dsp_memory = map_dsp_region(core::getmemorymspnotused, kSmallestDspWindow, platform::Access::kReadWrite);
    dsp_interface = map_dsp_region(core::getmemorymspsmi, page_size(), platform::Access::kReadOnly);
}

uint32_t buls_getregmemory_pa() { return registers.base; }
uint8_t* buls_getregmemory_va() { return registers.memory.data(); }
uint32_t buls_getregmemory_size() { return size_of(registers); }
uint32_t buls_getmspmemory_pa() { return dsp_memory.base; }
uint8_t* buls_getmspmemory_va() { return dsp_memory.memory.data(); }
uint32_t buls_getmspmemory_size() { return size_of(dsp_memory); }
uint32_t buls_getmspsmi_pa() { return dsp_interface.base; }
uint8_t* buls_getmspsmi_va() { return dsp_interface.memory.data(); }
uint32_t buls_getmspsmi_size() { return size_of(dsp_interface); }
bool buls_valid_mspmemory() { return buls_getmspmemory_va() != nullptr && buls_getmspmemory_size() > 0; }
bool buls_valid_mspsmi() { return buls_getmspsmi_va() != nullptr && buls_getmspsmi_size() > 0; }

void mnt_MemoryDump_(const ParArgs& args) {
    if (args.argc() < 2) return print_usage("dump", "mr[.1/2/4] hex-addr [n-byte-range]");
    const auto width = unit_width(args[0]);
    if (!width) return mnt_DumpPrint("\n\r read align error! valid - 1, 2, or 4");

    const auto typed_address = bt_hexatoi(args[1]);
    const auto length = args.argc() < 3 ? kRowBytes : args[2] == "-t" ? UINT32_MAX : parse_value(args[2]);
    const auto rows = page_rows(args);
    if (!typed_address || !length || !rows) return print_bad_input();
    const uint32_t address = *typed_address - *typed_address % *width;
    if (!registers.holds(address)) return mnt_DumpPrint(format("\n\r invalid address range! addr=0x%x", address));

    print_heading(*width);
    const uint32_t size = extent(registers, address, *width, *length);
    for (uint32_t row = 0; row * kRowBytes < size; ++row) {
        if (row != 0 && (had_ctrlc() || (*rows != 0 && row % *rows == 0 && !next_page_wanted()))) return;
        print_row(address + row * kRowBytes, *width, std::min(kRowBytes, size - row * kRowBytes));
    }
}

void mnt_MemorySet(const ParArgs& args) {
    if (args.argc() < 3) {
        print_usage("write", "mw[.1/2/4] hex-addr hex-value");
        if (!buls_valid_mspmemory()) return;
        mt_printf("\n\r            msp area : 0x%08x--0x%08x", buls_getmspmemory_pa(),
                  buls_getmspmemory_pa() + buls_getmspmemory_size() - 1);
        return;
    }
    const auto width = unit_width(args[0]);
    if (!width) return mnt_DumpPrint("\n\r write align error! valid - 1, 2, or 4");

    const auto address = bt_hexatoi(args[1]);
    const auto value = parse_value(args[2]);
    const auto length = args.argc() < 4 ? 1 : parse_value(args[3]);
    if (!address || !value || !length || uint64_t{*value} >> (8 * *width) != 0) return print_bad_input();
    if (*address % *width != 0) return mnt_DumpPrint("\n\r addresse alignment error!");
    const Window& window = registers.holds(*address) ? registers : dsp_memory;
    if (!window.holds(*address)) return mnt_DumpPrint("\n\r invalid address input!");

    const uint32_t size = extent(window, *address, *width, *length);
    if (size > *width) {
        for (uint32_t offset = 0; offset < size; offset += *width) window.write(*address + offset, *width, *value);
        return;
    }
    const uint32_t old = window.read(*address, *width);
    window.write(*address, *width, *value);
    mt_printf("\n\r  Addr(0x%08X) : old(0x%0*X) ==> new(0x%0*X)", *address, digits(*width), old, digits(*width),
              window.read(*address, *width));
}

}  // namespace gw::maint
