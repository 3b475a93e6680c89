/*
 * Answers the boot loader's commands on a sparse memory, a map that holds just the bytes written
 * to it. The command that assigns the MAC address makes the loader active, the one to run ends
 * that, and while inactive it refuses everything else.
 */
#include "sim/models/dsp/boot_loader.h"

namespace gw::sim::dsp {
namespace {

enum : uint8_t {
    kRead = 0x04,
    kDownload = 0x05,
    kRun = 0x06,
    kZeroFill = 0x08,
    kWordRead = 0x0A,
    kWordWrite = 0x0B,
    kChecksum = 0x10,
    kAssignMac = 0x1B,
};

constexpr uint32_t kLongestRead = 1400;

// The loader's numbers and data come high byte first.
Octets big_endian(const Words& words) {
    Octets octets(2 * words.size());
    ByteWriter writer{octets};
    for (const uint16_t word : words) writer.be16(word);
    return octets;
}

}  // namespace

Words BootLoader::execute(const Command& command) {
    const uint8_t code = raw(command.type);
    if (code == kAssignMac) active_ = true;
    if (!active_) return {raw(Status::kWrongState)};

    const Octets octets = big_endian(command.parameters);
    ByteReader reader{octets};
    const uint32_t address = reader.be32();
    switch (code) {
        case kRead: return read(address, reader.be32());
        case kWordRead: return read(address, 2);
        case kChecksum: return checksum(address, reader.be32());
        case kDownload: write(address, reader.bytes(reader.be32())); break;
        case kWordWrite: write(address, reader.bytes(2)); break;
        case kZeroFill:
            // Erasing is enough, since a byte that is not there reads as 0. The end is added up in
            // 64 bits, so a range that reaches the top of the address space does not wrap.
            memory_.erase(memory_.lower_bound(address), memory_.lower_bound(uint64_t{address} + reader.be32()));
            break;
        case kRun: active_ = false; break;
        default: return {raw(Status::kOk)};
    }
    // The reader remembers a read past the end, so one test here covers the address, the length
    // and the data of the cases that break out of the switch.
    return {raw(reader.ok() ? Status::kOk : Status::kBadParameter)};
}

void BootLoader::write(uint32_t address, Bytes data) {
    for (const uint8_t byte : data) memory_[address++] = byte;
}

Words BootLoader::read(uint32_t address, uint32_t size) const {
    if (size > kLongestRead) return {raw(Status::kBadParameter)};
    const auto byte_at = [this](uint64_t place) {
        const auto found = memory_.find(place);
        return found == memory_.end() ? 0 : found->second;
    };
    Words answer{raw(Status::kOk)};
    // An odd size is rounded up to a whole word: 3 bytes give two words.
    for (uint64_t place = address; place < uint64_t{address} + size; place += 2) {
        answer.push_back(static_cast<uint16_t>(byte_at(place) << 8 | byte_at(place + 1)));
    }
    return answer;
}

Words BootLoader::checksum(uint32_t address, uint32_t size) const {
    uint32_t sum = 0;
    const auto end = memory_.lower_bound(uint64_t{address} + size);
    // Missing bytes would add 0, so the sum is that of the whole range.
    for (auto byte = memory_.lower_bound(address); byte != end; ++byte) sum += byte->second;
    // The high word goes first: a sum of 0x12345 is sent as 0x0001, 0x2345.
    return {raw(Status::kOk), static_cast<uint16_t>(sum >> 16), static_cast<uint16_t>(sum)};
}

}  // namespace gw::sim::dsp
