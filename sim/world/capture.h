#pragma once

#include <filesystem>

#include "common/bytes.h"
#include "sim/host/check.h"

namespace gw::sim {

// A pcap file that is complete after every frame, so that Wireshark can read it while it grows.
class Capture {
public:
    enum class LinkType : uint32_t { kEthernet = 1, kLinuxLapd = 177 };

    Capture(const std::filesystem::path& path, LinkType type);

    // Stamped with the time now, unless `when` is given.
    void add(Bytes frame, const timeval* when = nullptr);

private:
    Descriptor file_;
};

}  // namespace gw::sim
