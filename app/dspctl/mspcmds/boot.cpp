#include "app/dspctl/mspcmds/boot.h"

#include "app/dspctl/message.h"
#include "platform/csme.h"

namespace gw::dspctl {
namespace {

enum class Code : uint8_t {
    kRead = 0x04,
    kDownload = 0x05,
    kRun = 0x06,
    kZeroFill = 0x08,
    kWordRead = 0x0A,
    kWordWrite = 0x0B,
    kClock = 0x0C,
    kSdram = 0x0D,
    kSdram2 = 0x0E,
    kChipSelect = 0x0F,
    kChecksum = 0x10,
    kClockMode = 0x15,
    kDwordAddress = 0x17,
    kDwordData = 0x18,
    kMassAssign = 0x1B,
};

// The numbers, then the data filled up to a whole word.
BootCommand boot_command(Code code, std::initializer_list<uint32_t> numbers = {}, Bytes data = {}) {
    BootCommand body(MspCmdHeader::kFixedSize + numbers.size() * sizeof(uint32_t) + data.size() + data.size() % 2);
    ByteWriter out{body};
    out.u8(0).u8(0).u8(MSP_CLASS_BOOT).u8(raw(code)).be16(0);
    for (const uint32_t number : numbers) out.be32(number);
    out.bytes(data);
    return body;
}

}  // namespace

BootCommand VCORE_MassAssign(const MacAddress& device, const MacAddress& host) {
    std::array<uint8_t, EthernetHeader::kSize> header{};
    ByteWriter out{header};
    EthernetHeader{device, host, platform::ETH_P_CSME}.write(out);
    return boot_command(Code::kMassAssign, {}, header);
}

BootCommand VCORE_BRMSetClock() { return boot_command(Code::kClock); }
BootCommand VCORE_BRMArmSetClkMode() { return boot_command(Code::kClockMode); }
BootCommand VCORE_BRMSetCSParam() { return boot_command(Code::kChipSelect); }
BootCommand VCORE_BRMSetSdramParam() { return boot_command(Code::kSdram); }
BootCommand VCORE_BRMSetSdramParam2() { return boot_command(Code::kSdram2); }

BootCommand VCORE_CsmDownload(uint32_t address, Bytes data) {
    return boot_command(Code::kDownload, {address, static_cast<uint32_t>(data.size())}, data);
}

BootCommand VCORE_SendBRMZeroFill(uint32_t address, uint32_t size) {
    return boot_command(Code::kZeroFill, {address, size});
}

BootCommand VCORE_BRMFifoRead(uint32_t address, uint32_t size) { return boot_command(Code::kRead, {address, size}); }

BootCommand VCORE_WordWrite(uint32_t address, uint16_t value) {
    std::array<uint8_t, sizeof value> word{};
    store_be16(word.data(), value);
    return boot_command(Code::kWordWrite, {address}, word);
}

BootCommand VCORE_WordRead(uint32_t address) { return boot_command(Code::kWordRead, {address}); }

BootCommand VCORE_DwordWrite(uint32_t address, uint32_t value) {
    return boot_command(Code::kDwordAddress, {address, value});
}
BootCommand VCORE_BRMDwordWriteAddr(uint32_t address) { return boot_command(Code::kDwordAddress, {address}); }
BootCommand VCORE_BRMDwordWriteData(uint32_t value) { return boot_command(Code::kDwordData, {value}); }

BootCommand VCORE_RunCheckSum(uint32_t address, uint32_t size) {
    return boot_command(Code::kChecksum, {address, size});
}

BootCommand VCORE_RunMsp(uint32_t entry) { return boot_command(Code::kRun, {entry}); }

}  // namespace gw::dspctl
