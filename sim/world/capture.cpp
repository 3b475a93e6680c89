/*
 * Writes captured frames in the pcap format, little-endian on every machine. The constructor
 * empties the file and writes its header, and add() appends each frame together with its record
 * header in a single write.
 */
#include "sim/world/capture.h"

#include <fcntl.h>
#include <sys/time.h>

#include <vector>

namespace gw::sim {

Capture::Capture(const std::filesystem::path& path, LinkType type)
    : file_(check(open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644), path)) {
    constexpr uint32_t kMagic = 0xA1B2C3D4;
    constexpr uint32_t kLongestFrame = 65535;

    std::array<uint8_t, 24> header{};
    // Format version 2.4; the eight filled bytes are the time zone and the accuracy of the stamps.
    ByteWriter{header}.le32(kMagic).le16(2).le16(4).fill(8).le32(kLongestFrame).le32(raw(type));
    check(write(file_.get(), header.data(), header.size()), path);
}

void Capture::add(Bytes frame, const timeval* when) {
    timeval now{};
    gettimeofday(&now, nullptr);
    const timeval& time = when != nullptr ? *when : now;

    const auto length = static_cast<uint32_t>(frame.size());
    std::vector<uint8_t> record(16 + frame.size());
    // The length stands twice, as captured and as on the wire, because frames are not cut.
    ByteWriter{record}.le32(time.tv_sec).le32(time.tv_usec).le32(length).le32(length).bytes(frame);
    check(write(file_.get(), record.data(), record.size()), "writing a capture");
}

}  // namespace gw::sim
