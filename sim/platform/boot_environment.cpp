// The boot variables are a file of name=value lines, and hold the addresses too. The flash is a file of 4 MB.
#include "platform/boot_environment.h"

#include <arpa/inet.h>
#include <fcntl.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <mutex>
#include <sstream>
#include <vector>

#include "sim/control/control.h"
#include "sim/platform/hardware.h"

namespace gw::platform {
namespace {

// A token, not a file descriptor of the host: the variable functions compare the device with it
// and return -EBADF for another, while the flash functions ignore the device.
constexpr int kDescriptor = 0x20000;

// A top-boot part: sectors of 64 KB, but the last 64 KB are eight sectors of 8 KB.
constexpr uint32_t kFlashSize = 4 << 20;
constexpr uint32_t kLargeSector = 64 << 10;
constexpr uint32_t kSmallSector = 8 << 10;
constexpr uint8_t kErased = 0xFF;

using Variables = std::map<std::string, std::string>;

// Guards the directory and the files, so that a load, a change and a save are one step for other
// threads.
std::mutex mutex;
Descriptor directory;
// These are atomic because the controls set them without the mutex. The default lies in the last
// 64 KB, which begin at 0x3F0000, and starts their second 8 KB sector.
std::atomic<uint32_t> environment_sector{0x3F2000};
std::atomic<bool> fail_variables;
std::atomic<bool> fail_reads;
std::atomic<bool> fail_writes;

// From here to the public functions: under the mutex.
Descriptor open_part(const char* name, int flags) {
    // Without a directory from set_hardware_directory() the files go to /tmp. O_PATH suffices, as
    // the descriptor only serves openat() and renameat().
    if (!directory) directory.reset(::open("/tmp", O_PATH | O_CLOEXEC));
    return Descriptor{::openat(directory.get(), name, flags | O_CLOEXEC, 0644)};
}

Variables load_variables() {
    const Descriptor file = open_part("bootenv", O_RDONLY);
    // Until the first save the board has these variables; that save writes them all out together
    // with the change.
    if (!file) {
        return {{"ipaddr", "10.10.10.253"}, {"netmask", "255.255.255.0"},     {"gatewayip", "10.10.10.1"},
                {"serverip", "10.10.10.2"}, {"ethaddr", "02:00:00:00:00:05"}, {"board_version", "1.0sim"}};
    }
    std::string text(kLargeSector, '\0');
    text.resize(std::max<ssize_t>(::read(file.get(), text.data(), text.size()), 0));

    Variables variables;
    std::istringstream lines{text};
    // The name ends at the first '=', the value at the line's end: a=b=c gives a the value b=c.
    for (std::string name, value; std::getline(lines, name, '=') && std::getline(lines, value);)
        variables[name] = value;
    return variables;
}

bool save_variables(const Variables& variables) {
    std::string text;
    for (const auto& [name, value] : variables) {
        // An empty value is not written, so setting a variable to one removes it.
        if (!value.empty()) text.append(name).append("=").append(value).append("\n");
    }
    const Descriptor file = open_part("bootenv.new", O_WRONLY | O_CREAT | O_TRUNC);
    // The new file replaces the old one only when it is written in full; otherwise the old one
    // stays.
    return ::write(file.get(), text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
           ::renameat(directory.get(), "bootenv.new", directory.get(), "bootenv") == 0;
}

bool put(const Descriptor& flash, uint32_t offset, Bytes data) {
    return ::pwrite(flash.get(), data.data(), data.size(), offset) == static_cast<ssize_t>(data.size());
}

uint32_t sector_size(uint32_t offset) { return offset >= kFlashSize - kLargeSector ? kSmallSector : kLargeSector; }

bool erase(const Descriptor& flash, uint32_t offset, size_t length) {
    // Whole sectors go: for 0x2000 octets at 0x3F2100 it starts at 0x3F2000 and also erases the
    // sector at 0x3F4000. The step is taken anew for each sector, because the size changes at
    // 0x3F0000.
    for (uint32_t at = offset - offset % sector_size(offset); at < offset + length; at += sector_size(at)) {
        if (!put(flash, at, std::vector<uint8_t>(sector_size(at), kErased))) return false;
    }
    return true;
}

Descriptor open_flash() {
    Descriptor flash = open_part("flash", O_RDWR | O_CREAT);
    // A new file is empty, so it is filled with 0xFF to its 4 MB.
    if (::lseek(flash.get(), 0, SEEK_END) != kFlashSize && !erase(flash, 0, kFlashSize)) return {};
    return flash;
}

// Compares the length with the space left, as a sum of offset and length could overflow. At
// 0x3FFFFF one octet fits, two do not.
bool in_flash(uint32_t offset, size_t length) { return offset < kFlashSize && length <= kFlashSize - offset; }

template <typename Reader>
int read_variables(int device, Reader reader) {
    if (device != kDescriptor) return -EBADF;
    const std::lock_guard lock{mutex};
    Variables variables = load_variables();
    // The reader runs under the lock, so it must not call a public variable function. With
    // fail_variables set it does not run at all, and nothing is saved.
    return !fail_variables && reader(variables) ? 0 : -EIO;
}

int write_variables(int device, const Variables& changes) {
    return read_variables(device, [&](Variables& variables) {
        for (const auto& [name, value] : changes) variables[name] = value;
        return save_variables(variables);
    });
}

uint32_t to_address(const std::string& text) {
    in_addr address{};
    // Host byte order, with the first number in the top octet. Missing or malformed text gives 0,
    // not an error.
    return inet_pton(AF_INET, text.c_str(), &address) == 1 ? ntohl(address.s_addr) : 0;
}

// The string is a copy; inet_ntoa() reuses its buffer on the next call.
std::string to_text(uint32_t address) { return inet_ntoa({htonl(address)}); }

}  // namespace

int open_boot_environment() { return kDescriptor; }

int get_address_set(int device, AddressSet& set) {
    return read_variables(device, [&](Variables& all) {
        set = {to_address(all["ipaddr"]), to_address(all["gatewayip"]), to_address(all["netmask"])};
        return true;
    });
}

int set_address_set(int device, const AddressSet& set) {
    return write_variables(
        device,
        {{"ipaddr", to_text(set.address)}, {"gatewayip", to_text(set.gateway)}, {"netmask", to_text(set.netmask)}});
}

int get_mac(int device, MacAddress& mac) {
    return read_variables(device, [&](Variables& all) {
        return std::sscanf(all["ethaddr"].c_str(), "%hhx:%hhx:%hhx:%hhx:%hhx:%hhx", &mac[0], &mac[1], &mac[2], &mac[3],
                           &mac[4], &mac[5]) == 6;
    });
}

int set_mac(int device, const MacAddress& mac) {
    char text[18];
    std::snprintf(text, sizeof text, "%02x:%02x:%02x:%02x:%02x:%02x", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
    return write_variables(device, {{"ethaddr", text}});
}

int get_server_address(int device, uint32_t& address) {
    return read_variables(device, [&](Variables& all) {
        address = to_address(all["serverip"]);
        return true;
    });
}

int set_server_address(int device, uint32_t address) {
    return write_variables(device, {{"serverip", to_text(address)}});
}

int get_boot_variable(int device, int index, BootVariable& variable) {
    return read_variables(device, [&](const Variables& all) {
        // Indexes follow the names in sorted order; one past the last gives -EIO, so a caller can
        // count up until then. A negative index looks up variable.name.
        if (index >= static_cast<int>(all.size())) return false;
        const auto found = index < 0 ? all.find(variable.name) : std::next(all.begin(), index);
        if (found != all.end()) variable = {found->first, found->second};
        return found != all.end();
    });
}

int set_boot_variable(int device, std::string_view name, std::string_view value) {
    // Either character in a name, or a line break in a value, would make load_variables() split
    // the file differently. A value may contain '='.
    if (name.find_first_of("=\n") != std::string_view::npos || value.find('\n') != std::string_view::npos)
        return -EINVAL;
    return write_variables(device, {{std::string{name.substr(0, BootVariable::kMaxLength)},
                                     std::string{value.substr(0, BootVariable::kMaxLength)}}});
}

int get_flash_sector_size(int /*device*/, uint32_t offset, uint32_t& size) {
    size = sector_size(offset);
    return in_flash(offset, 1) ? 0 : -EINVAL;
}

int get_flash_environment_sector(int /*device*/, uint32_t& offset) {
    offset = environment_sector;
    return 0;
}

int read_flash(int /*device*/, uint32_t offset, MutableBytes buffer, uint32_t& done) {
    if (!in_flash(offset, buffer.size())) return -EINVAL;
    const std::lock_guard lock{mutex};
    const ssize_t count = fail_reads ? -1 : ::pread(open_flash().get(), buffer.data(), buffer.size(), offset);
    done = static_cast<uint32_t>(std::max<ssize_t>(count, 0));
    return count < 0 ? -EIO : 0;
}

int write_flash(int /*device*/, uint32_t offset, Bytes data, uint32_t& done) {
    if (!in_flash(offset, data.size())) return -EINVAL;
    const std::lock_guard lock{mutex};
    const Descriptor flash = open_flash();
    // Erasing comes first and takes whole sectors, so whatever else they held becomes 0xFF; a
    // caller that needs it must write it back.
    if (fail_writes || !erase(flash, offset, data.size()) || !put(flash, offset, data)) return -EIO;
    done = static_cast<uint32_t>(data.size());
    return 0;
}

// The simulated board has no such controller.
int get_emac_registers(int /*device*/, EmacRegisters& /*registers*/) { return -ENODEV; }

}  // namespace gw::platform

namespace gw::sim {
namespace {

std::optional<std::string> control_flash(control::Words words) {
    const auto value = control::number(words, 1);
    if (!value) return std::nullopt;
    if (words[0] == "environment") {
        platform::environment_sector = *value;
    } else if (words[0] == "fail-reads") {
        platform::fail_reads = *value != 0;
    } else if (words[0] == "fail-writes") {
        platform::fail_writes = *value != 0;
    } else {
        return std::nullopt;
    }
    return "";
}

std::optional<std::string> control_variables(control::Words words) {
    if (words.size() < 2) return std::nullopt;
    if (words[0] == "get") {
        platform::BootVariable variable{words[1]};
        // A missing variable and a failed read both answer with an empty string.
        return platform::get_boot_variable(platform::kDescriptor, -1, variable) == 0 ? variable.value : "";
    }
    if (words[0] == "set") {
        if (platform::set_boot_variable(platform::kDescriptor, words[1], words.size() > 2 ? words[2] : "") == 0)
            return "";
    } else if (words[0] == "fail") {
        platform::fail_variables = words[1] != "0";
        return "";
    }
    return std::nullopt;
}

}  // namespace

void set_hardware_directory(platform::Descriptor directory) {
    // Takes the mutex because open_part() may be using the directory. Files are opened anew in
    // each call, so the next one uses the new directory.
    const std::lock_guard lock{platform::mutex};
    platform::directory = std::move(directory);
}

void add_boot_environment_controls() {
    control::add("flash", control_flash);
    control::add("bootenv", control_variables);
}

}  // namespace gw::sim
