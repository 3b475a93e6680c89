#include "platform/boot_environment.h"

#include <cerrno>
#include <cstring>

#include "platform/devices.h"

namespace gw::platform {
namespace {

constexpr unsigned IOCTL_GET_IP = 0;
constexpr unsigned IOCTL_SET_IP = 1;
constexpr unsigned IOCTL_GET_MAC = 2;
constexpr unsigned IOCTL_SET_MAC = 3;
constexpr unsigned IOCTL_GET_SERVER_IP = 4;
constexpr unsigned IOCTL_SET_SERVER_IP = 5;
constexpr unsigned IOCTL_GET_ENV = 6;
constexpr unsigned IOCTL_SET_ENV = 7;
constexpr unsigned IOCTL_FLASH_SECTOR_SIZE = 100;
constexpr unsigned IOCTL_FLASH_ENV_SECTOR = 101;
constexpr unsigned IOCTL_FLASH_READ = 102;
constexpr unsigned IOCTL_FLASH_WRITE = 103;
constexpr unsigned IOCTL_GET_EMAC_REG = 8192;

struct MacRecord {
    MacAddress mac{};
    uint8_t spare[2]{};
};

struct VariableRecord {
    int32_t index = 0;
    char name[256]{};
    char value[256]{};
};

struct SectorRecord {
    uint32_t offset = 0;
    uint32_t size = 0;
};

struct FlashRecord {
    uint32_t offset = 0;
    uint32_t length = 0;
    uint32_t buffer = 0;
};

static_assert(sizeof(AddressSet) == 12 && sizeof(MacRecord) == 8 && sizeof(VariableRecord) == 516);
static_assert(sizeof(SectorRecord) == 8 && sizeof(FlashRecord) == 12);

// The driver also reports failure by positive results.
template <typename Record>
int request(int device, unsigned command, Record& record) {
    const int result = control_device(device, command, mutable_bytes_of(record));
    return result > 0 ? -result : result;
}

int transfer(int device, unsigned command, uint32_t offset, Bytes buffer, uint32_t& done) {
    const auto address = reinterpret_cast<uintptr_t>(buffer.data());
    FlashRecord record{offset, static_cast<uint32_t>(buffer.size()), static_cast<uint32_t>(address)};
    if (record.buffer != address) return -EFAULT;  // the driver is a 32-bit board's

    const int result = request(device, command, record);
    done = record.length;
    return result;
}

}  // namespace

int open_boot_environment() { return open_device("/dev/bootenv"); }

int get_address_set(int device, AddressSet& set) { return request(device, IOCTL_GET_IP, set); }

int set_address_set(int device, const AddressSet& set) {
    AddressSet record = set;
    return request(device, IOCTL_SET_IP, record);
}

int get_mac(int device, MacAddress& mac) {
    MacRecord record;
    const int result = request(device, IOCTL_GET_MAC, record);
    if (result == 0) mac = record.mac;
    return result;
}

int set_mac(int device, const MacAddress& mac) {
    MacRecord record{mac};
    return request(device, IOCTL_SET_MAC, record);
}

int get_server_address(int device, uint32_t& address) { return request(device, IOCTL_GET_SERVER_IP, address); }

int set_server_address(int device, uint32_t address) { return request(device, IOCTL_SET_SERVER_IP, address); }

int get_boot_variable(int device, int index, BootVariable& variable) {
    VariableRecord record{index};
    variable.name.copy(record.name, BootVariable::kMaxLength);
    if (const int result = request(device, IOCTL_GET_ENV, record); result != 0) return result;

    variable.name.assign(record.name, strnlen(record.name, BootVariable::kMaxLength));
    variable.value.assign(record.value, strnlen(record.value, BootVariable::kMaxLength));
    return 0;
}

int set_boot_variable(int device, std::string_view name, std::string_view value) {
    VariableRecord record;
    name.copy(record.name, BootVariable::kMaxLength);
    value.copy(record.value, BootVariable::kMaxLength);
    return request(device, IOCTL_SET_ENV, record);
}

int get_flash_sector_size(int device, uint32_t offset, uint32_t& size) {
    SectorRecord record{offset};
    const int result = request(device, IOCTL_FLASH_SECTOR_SIZE, record);
    size = record.size;
    return result;
}

int get_flash_environment_sector(int device, uint32_t& offset) {
    return request(device, IOCTL_FLASH_ENV_SECTOR, offset);
}

int read_flash(int device, uint32_t offset, MutableBytes buffer, uint32_t& done) {
    return transfer(device, IOCTL_FLASH_READ, offset, buffer, done);
}

int write_flash(int device, uint32_t offset, Bytes data, uint32_t& done) {
    return transfer(device, IOCTL_FLASH_WRITE, offset, data, done);
}

int get_emac_registers(int device, EmacRegisters& registers) { return request(device, IOCTL_GET_EMAC_REG, registers); }

}  // namespace gw::platform
