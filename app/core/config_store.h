// The configuration store: named texts, kept in two files that are written in turn. docs/configuration.md has the
// keys and the file format.
//
// Any thread may call. A change lives in memory until ConfigCommit().
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/bytes.h"

namespace gw::core {

enum class ConfigStatus : uint8_t { kDone = 0, kFull = 1, kNotFound = 2, kTooLong = 3, kBufferTooSmall = 4 };

inline constexpr size_t kConfigMaxLength = 99;  // of a name, and of a value
inline constexpr size_t kConfigFileSize = 8192;

void ConfigParamInit();

// The buffer needs one spare byte behind the terminator: five characters need seven bytes.
[[nodiscard]] ConfigStatus ConfigGetParam(std::string_view name, std::span<char> value);
[[nodiscard]] std::optional<std::string> ConfigGetParam(std::string_view name);
[[nodiscard]] bool config_equals(std::string_view name, std::string_view value);

// An empty value removes the key. On failure the key keeps its old value.
[[nodiscard]] ConfigStatus ConfigSetParam(std::string_view name, std::string_view value);

// 0, or a negative error number; the uncommitted changes are then lost.
[[nodiscard]] int ConfigCommit();

// For callers that carry on regardless: a failure is told on the console.
void config_set(std::string_view name, std::string_view value);
void config_commit();

// The name of the index-th record, counting from 1.
[[nodiscard]] ConfigStatus ConfigGetParamName(uint32_t index, std::span<char> name);

struct ConfigUsage {
    uint32_t total = 0;
    uint32_t used = 0;
};
[[nodiscard]] ConfigUsage ConfigGetInfo();

void ConfigClearAll();

// For service: damages file 0 or 1 on purpose. Offset -1 fills it with 0xFF. The count written, or a negative code.
int configTestFuncWrite(int file, int offset, Bytes data);

// Writes the keys that every board needs, where they are absent.
void _InitializeMiscConfigParams();

// The line-interface bitmap: 255 (every line a T interface) for "TE-MODE", else 0.
[[nodiscard]] uint8_t ISDN_ModeDetectFromConfigData();

// CRC-16/KERMIT when started at 0.
[[nodiscard]] uint16_t EccCrc16(uint16_t start, Bytes data);

}  // namespace gw::core
