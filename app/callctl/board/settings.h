// Call control's board-wide settings, as the configuration has them at start and the KORB or the console changes them.
// Any thread may read them.
#pragma once

#include <atomic>
#include <cstdint>

namespace gw::callctl {

// From the configuration.
extern std::atomic<bool> g_DualFilterEnabled;
extern std::atomic<bool> g_FaxEchocan;
extern std::atomic<uint8_t> g_TDMCodec;  // 0 A-law, 1 u-law

// From the board attributes.
inline constexpr uint8_t kCompressedCodec = 4;
inline constexpr uint8_t kDefault711Packetization = 20;
inline constexpr uint8_t kDefaultCompressedPacketization = 30;
extern std::atomic<uint8_t> g_oBaseCodec;
extern std::atomic<uint8_t> g_o711Packetizaton;        // ms, of every codec but the compressed one
extern std::atomic<uint8_t> g_oCompCodecPacketizaton;  // ms
extern std::atomic<uint8_t> g_oDefaultPCM_HDTMFLevel;  // level indexes of DTMF, at most kMaxLevel
extern std::atomic<uint8_t> g_oDefaultRTP_HDTMFLevel;
extern std::atomic<bool> g_T38Enable;

[[nodiscard]] inline uint8_t default_packetization(uint8_t codec) {
    return codec == kCompressedCodec ? g_oCompCodecPacketizaton : g_o711Packetizaton;
}

void GWLNK_SetParam();

// Sets g_T38Enable and says so on the console.
void set_t38_enabled(bool enabled);

}  // namespace gw::callctl
