#include "app/core/boot_environment.h"

#include <mutex>

namespace gw::core {
namespace {

constexpr int kNoName = -1;
constexpr int kNoDevice = -2;
constexpr int kRefused = -3;
constexpr int32_t kFlashNoDevice = -1;
constexpr int32_t kFlashRefused = -2;

template <typename Request>
int variable_request(Request request) {
    const int device = env_getEnvFd();
    if (device < 0) return kNoDevice;
    return request(device) == 0 ? 0 : kRefused;
}

template <typename Request>
int32_t flash_request(Request request) {
    const int device = env_getEnvFd();
    if (device < 0) return kFlashNoDevice;
    uint32_t value = 0;
    return request(device, value) == 0 ? static_cast<int32_t>(value) : kFlashRefused;
}

}  // namespace

int env_getEnvFd() {
    static std::mutex mutex;
    static int g_fdEnvMan = -1;

    const std::lock_guard lock{mutex};
    if (g_fdEnvMan < 0) g_fdEnvMan = platform::open_boot_environment();
    return g_fdEnvMan;
}

int getbootenv(std::string_view name, std::string& value) {
    if (name.empty()) return kNoName;
    platform::BootVariable variable{std::string{name}};
    const int result = variable_request([&](int device) { return platform::get_boot_variable(device, -1, variable); });
    if (result == 0) value = variable.value;
    return result;
}

int getbootenv(unsigned index, platform::BootVariable& variable) {
    return variable_request(
        [&](int device) { return platform::get_boot_variable(device, static_cast<int>(index), variable); });
}

int setbootenv(std::string_view name, std::string_view value) {
    if (name.empty()) return kNoName;
    return variable_request([&](int device) { return platform::set_boot_variable(device, name, value); });
}

int32_t getflashsectorsize(uint32_t offset) {
    return flash_request(
        [&](int device, uint32_t& size) { return platform::get_flash_sector_size(device, offset, size); });
}

int32_t getflashsectorenv() { return flash_request(platform::get_flash_environment_sector); }

int32_t getflashsectordata(uint32_t offset, MutableBytes buffer) {
    return flash_request(
        [&](int device, uint32_t& done) { return platform::read_flash(device, offset, buffer, done); });
}

int32_t setflashsectordata(uint32_t offset, Bytes data) {
    const int device = env_getEnvFd();
    if (device < 0) return kFlashNoDevice;
    uint32_t done = 0;
    const int result = platform::write_flash(device, offset, data, done);
    return result == 0 ? static_cast<int32_t>(done) : result;
}

int getemacreg(platform::EmacRegisters& registers) {
    return variable_request([&](int device) { return platform::get_emac_registers(device, registers); });
}

std::string get_armboot_version() {
    std::string version;
    return getbootenv("board_version", version) == 0 ? version : "Unknown";
}

}  // namespace gw::core
