// /dev/bootenv: the boot loader's variables, the board's addresses and the boot flash.
//
// The descriptor is good for these calls only. Each returns 0, or a negative number when the driver refuses.
// Addresses are in host order.
#pragma once

#include <string>
#include <string_view>

#include "common/bytes.h"
#include "common/packet_headers.h"

namespace gw::platform {

// All zero: the board takes its address by DHCP.
struct AddressSet {
    uint32_t address = 0;
    uint32_t gateway = 0;
    uint32_t netmask = 0;
};

struct BootVariable {
    static constexpr size_t kMaxLength = 255;  // of the name, and of the value

    std::string name;
    std::string value;
};

// The descriptor, or a negative number.
[[nodiscard]] int open_boot_environment();

[[nodiscard]] int get_address_set(int device, AddressSet& set);
[[nodiscard]] int set_address_set(int device, const AddressSet& set);
[[nodiscard]] int get_mac(int device, MacAddress& mac);
[[nodiscard]] int set_mac(int device, const MacAddress& mac);
[[nodiscard]] int get_server_address(int device, uint32_t& address);
[[nodiscard]] int set_server_address(int device, uint32_t address);

// Index -1 looks variable.name up; index n gives the n-th variable with its name.
[[nodiscard]] int get_boot_variable(int device, int index, BootVariable& variable);
[[nodiscard]] int set_boot_variable(int device, std::string_view name, std::string_view value);

[[nodiscard]] int get_flash_sector_size(int device, uint32_t offset, uint32_t& size);
[[nodiscard]] int get_flash_environment_sector(int device, uint32_t& offset);
[[nodiscard]] int read_flash(int device, uint32_t offset, MutableBytes buffer, uint32_t& done);

// Erases the sectors under the range, then programs it.
[[nodiscard]] int write_flash(int device, uint32_t offset, Bytes data, uint32_t& done);

// The register block of the Ethernet controller.
using EmacRegisters = std::array<uint32_t, 128>;
[[nodiscard]] int get_emac_registers(int device, EmacRegisters& registers);

}  // namespace gw::platform
