// The one stream between the host and the board under QEMU. It carries the LAN, the lines, the control lines and the
// changes to the board's files.
#pragma once

#include <functional>
#include <mutex>

#include "common/bytes.h"

namespace gw::sim {

class Tunnel {
public:
    enum class Kind : uint8_t {
        kFrame,
        kLineRecord,   // as on kLinesFd
        kControl,      // to the guest: a line; from it: '+' and the answer, or '-'
        kFile,         // from the guest: a path in the state directory, a NUL, and the content
        kFileRemoved,  // from the guest: a path
        kPowered,      // from the guest
    };

    explicit Tunnel(int stream) : stream_(stream) {}

    // From any thread.
    void send(Kind kind, Bytes payload = {});

    // Until the other end has gone.
    void receive(const std::function<void(Kind kind, Bytes payload)>& take) const;

private:
    int stream_;
    std::mutex sending_;
};

}  // namespace gw::sim
