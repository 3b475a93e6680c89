// A password that a test can look for in its own memory. The test holds it only masked, so that it keeps no copy
// itself; what it types must be zeroed before it looks.
#pragma once

#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "platform/descriptor.h"

namespace gw::test {

inline constexpr uint8_t kSecretMask = 0x5A;
inline constexpr size_t kSecretSize = 40;
inline constexpr auto kMaskedSecret = [] {
    constexpr char kSecret[] = "tail0of0a0long0console0password0to0finds";
    static_assert(sizeof kSecret == kSecretSize + 1);
    std::array<uint8_t, kSecretSize> masked{};
    for (size_t i = 0; i < kSecretSize; ++i) masked[i] = static_cast<uint8_t>(kSecret[i] ^ kSecretMask);
    return masked;
}();

inline void append_secret(std::string& keys) {
    for (const uint8_t byte : kMaskedSecret) keys += static_cast<char>(byte ^ kSecretMask);
}

// As the settings keep a password.
inline std::string secret_hash() {
    std::array<char, kSecretSize> secret{};
    for (size_t i = 0; i < kSecretSize; ++i) secret[i] = static_cast<char>(kMaskedSecret[i] ^ kSecretMask);
    std::array<char, crypto_pwhash_argon2id_STRBYTES> hash{};
    const int result = crypto_pwhash_argon2id_str(hash.data(), secret.data(), secret.size(), 3, 2 << 20);
    sodium_memzero(secret.data(), secret.size());
    return result == 0 ? hash.data() : "";
}

// Whether any 16 characters of the secret in a row are in the heap or any other writable memory but the main stack. A
// freed block keeps all but its first 16 bytes, so a freed copy of 32 characters shows, whichever part of the secret it
// holds. Mappings of a GiB or more are a sanitizer's shadow, and are skipped.
inline bool secret_in_memory() {
    constexpr size_t kWindow = 16;
    constexpr size_t kStep = kWindow / 2;
    constexpr uintptr_t kLargest = uintptr_t{1} << 30;
    constexpr size_t kPiece = 1 << 20;
    static_assert(kSecretSize % kStep == 0);
    const auto is_secret = [](uint8_t byte, size_t index) { return (byte ^ kSecretMask) == kMaskedSecret[index]; };

    // Every window holds one of the secret's pieces of kStep characters that begin at a multiple of kStep. Where one
    // lies, the run of the secret around it is measured.
    const auto holds_window = [&](std::span<const uint8_t> bytes) {
        for (size_t index = 0; index < kSecretSize; index += kStep) {
            std::array<uint8_t, kStep> piece{};  // too short to be found, and on the main stack
            for (size_t i = 0; i < kStep; ++i) piece[i] = kMaskedSecret[index + i] ^ kSecretMask;
            bool found = false;
            for (size_t offset = 0; !found && offset < bytes.size(); ++offset) {
                const void* at = ::memmem(&bytes[offset], bytes.size() - offset, piece.data(), kStep);
                if (at == nullptr) break;
                offset = static_cast<size_t>(static_cast<const uint8_t*>(at) - bytes.data());
                size_t before = 0;
                while (before < std::min(index, offset) && is_secret(bytes[offset - before - 1], index - before - 1))
                    ++before;
                size_t after = kStep;
                while (index + after < kSecretSize && offset + after < bytes.size() &&
                       is_secret(bytes[offset + after], index + after))
                    ++after;
                found = before + after >= kWindow;
            }
            sodium_memzero(piece.data(), piece.size());
            if (found) return true;
        }
        return false;
    };

    std::ifstream maps{"/proc/self/maps"};
    const platform::Descriptor memory{::open("/proc/self/mem", O_RDONLY | O_CLOEXEC)};
    std::vector<uint8_t> bytes(kPiece + kWindow);
    for (std::string line; std::getline(maps, line);) {
        uintptr_t start = 0;
        uintptr_t end = 0;
        std::array<char, 5> permissions{};
        if (std::sscanf(line.c_str(), "%" SCNxPTR "-%" SCNxPTR " %4s", &start, &end, permissions.data()) != 3) continue;
        if (permissions[0] != 'r' || permissions[1] != 'w' || line.ends_with("[stack]") || end - start >= kLargest)
            continue;
        // The pieces overlap, so that a window across a border is seen.
        for (uintptr_t at = start; at < end; at += kPiece) {
            const size_t wanted = std::min<uintptr_t>(end - at, kPiece + kWindow - 1);
            const ssize_t count = ::pread(memory.get(), bytes.data(), wanted, static_cast<off_t>(at));
            const std::span<const uint8_t> read{bytes.data(), static_cast<size_t>(std::max<ssize_t>(count, 0))};
            if (!holds_window(read)) continue;
            sodium_memzero(bytes.data(), bytes.size());  // or the next search finds this copy, kept in quarantine
            return true;
        }
    }
    return false;
}

// Whether the search finds 16 characters from the middle of the secret in the heap: where /proc/self/mem cannot be
// read, as under an emulator that maps the program elsewhere, it would find nothing and prove nothing.
inline bool secret_found_when_planted() {
    constexpr size_t kFrom = 12;
    std::vector<char> planted(16);
    for (size_t i = 0; i < planted.size(); ++i) planted[i] = static_cast<char>(kMaskedSecret[kFrom + i] ^ kSecretMask);
    asm volatile("" : : "r"(planted.data()) : "memory");  // the copy is in memory before the search
    const bool found = secret_in_memory();
    sodium_memzero(planted.data(), planted.size());
    return found;
}

}  // namespace gw::test
