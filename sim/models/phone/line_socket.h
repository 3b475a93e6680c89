// A far end's plug in one of the board's S/T lines.
#pragma once

#include <deque>
#include <filesystem>
#include <memory>
#include <optional>

#include "platform/descriptor.h"
#include "sim/clock/clock.h"
#include "sim/models/phone/lapd_frame.h"

namespace gw::sim::phone {

struct LineRecord {
    enum class Kind : uint8_t {
        kDFrame = 0x00,
        kB1Frame = 0x01,
        kB2Frame = 0x02,
        kB1Samples = 0x11,
        kB2Samples = 0x12
    };

    Kind kind = Kind::kDFrame;
    Octets data;
};

// Never blocks. Not thread-safe.
class LineSocket {
public:
    // False while nobody listens there.
    bool connect(const std::filesystem::path& path);
    void adopt(platform::Descriptor socket);
    void close();
    [[nodiscard]] bool connected() const { return socket_ != nullptr; }

    // For a wait outside the owner's lock: stays open as long as the caller holds it.
    [[nodiscard]] std::shared_ptr<const platform::Descriptor> descriptor() const { return socket_; }

    // Records leave in order, each no sooner than its delay. On a dead line they vanish.
    void send(const LineRecord& record, clock::Duration delay = {});
    void flush();
    [[nodiscard]] size_t backlog() const { return outbox_.size(); }

    // Closes the socket when the board has gone.
    [[nodiscard]] std::optional<LineRecord> receive();

private:
    struct Pending {
        clock::Duration due;
        Octets octets;
    };

    std::shared_ptr<const platform::Descriptor> socket_;
    std::deque<Pending> outbox_;
};

}  // namespace gw::sim::phone
