// Media security as the rest of the module starts, stops and commands it. The records are in
// common/abi/netfwd_crypto.h and netfwd_srtp.h.
#pragma once

#include <array>

#include "kmod/netfwd/relay/control_device.h"
#include "kmod/netfwd/relay/security/secret.h"

namespace gw::relay {

inline constexpr int kUnknownCryptoCommand = -501;

// Takes hold of the engine; and frees every association and context, and lets go of it. Both sleep.
[[nodiscard]] bool crypto_init();
void crypto_exit();

// The engine's name and capabilities, for the log.
[[nodiscard]] std::array<char, 192> crypto_info();

// Frees every ESP association. Under the packet lock.
void crypto_close();

// Every command from abi::kFirstCryptoCommand on.
[[nodiscard]] int crypto_ioctl(unsigned command, uintptr_t argument);

// run_command() for a record with keys, of which the caller gives `size` bytes.
template <typename Record>
int run_keyed_command(int (*command)(const Record&), uintptr_t argument, size_t size = sizeof(Record)) {
    Secret<Record> record;
    record.read_user(argument, size);
    const kernel::PacketLock lock;
    return command(record);
}

}  // namespace gw::relay
