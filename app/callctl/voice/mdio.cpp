// The Ethernet PHYs hang on the DSP's management bus (IEEE 802.3 clause 22).
#include "app/callctl/voice/channel.h"
#include "app/callctl/voice/direct_commands.h"
#include "app/core/hooks.h"

namespace gw::core {
namespace {

constexpr uint16_t kReadRegister = 0x9331;
constexpr uint16_t kWriteRegister = 0x9330;
constexpr size_t kValueParameter = 4;
constexpr uint16_t kNothingRead = 0xFFFF;

constexpr uint16_t five_bits(uint32_t number) { return number & 0x1F; }

std::optional<callctl::DspAnswer> access(uint16_t function, std::initializer_list<uint16_t> parameters,
                                         uint32_t wait_ms) {
    return callctl::dctl_sendPassThruData(callctl::g_uiDevID, dspctl::kSupervisorChannel,
                                          {callctl::kDeviceSetting, function, parameters}, wait_ms);
}

}  // namespace

uint16_t dctl_readRegMDII(uint32_t phy, uint32_t reg, uint32_t wait_ms) {
    const auto answer = access(kReadRegister, {0, five_bits(phy), five_bits(reg), 0}, wait_ms);
    if (!answer) return kNothingRead;
    return callctl::dctl_getRespondedPara(*answer, kValueParameter).value_or(kNothingRead);
}

int dctl_writeRegMDII(uint32_t phy, uint32_t reg, uint16_t value, uint32_t wait_ms) {
    return access(kWriteRegister, {0, five_bits(phy), five_bits(reg), value, 0}, wait_ms) ? 0 : -1;
}

}  // namespace gw::core
