#include "app/callctl/voice/gain.h"

#include "app/callctl/log.h"
#include "app/callctl/voice/pass_through.h"
#include "app/dspctl/errors.h"

namespace gw::callctl {
namespace {

constexpr DspCommand g_stConDevGainCmd{kChannelSetting, 0x8005, {0, 0}};
constexpr DspCommand g_stConDevECGainCmd{kChannelSetting, 0x8008, {0}};

constexpr int16_t kDefaultRxGain = -50;
constexpr uint8_t kLowestCorrectedLevel = 17;

// One command carries both values, so each sender repeats the other's. They outlast the call.
PerPort<int16_t> g_CurrentRxGain;
PerPort<int16_t> g_CurrentTxGain;
PerPort<int> g_IncGain;

uint8_t limited(uint8_t level) { return std::min(level, kMaxGainLevel); }

int send_gains(Port port, int16_t receive, int16_t transmit) {
    DspCommand command = g_stConDevGainCmd;
    command.parameters[0] = static_cast<uint16_t>(receive);
    command.parameters[1] = static_cast<uint16_t>(transmit);
    return send_to_connection(port, command);
}

}  // namespace

PerPort<std::atomic<uint8_t>> g_oCurrentGain;

void Set_PassThru_Gain(Port port, uint8_t level) {
    const auto lock = lock_calls();
    log_trace("Set_PassThru_Gain (Auto) : port:%d, gain:%d \r\n", port, level);
    if (level == 0) return;

    level = limited(level);
    const int16_t value = g_GainLevel[level];
    if (g_GainLevel[limited(g_oCurrentGain[port])] != value) g_oCurrentGain[port] = level;
    if (g_oCurrentGain[port] >= kLowestCorrectedLevel) g_IncGain[port] = kUnityGainLevel - level;
    g_CurrentRxGain[port] = value;
    (void)send_gains(port, value, g_CurrentTxGain[port]);
}

void Set_PassThru_TxGain(Port port, uint8_t level, bool keep) {
    const auto lock = lock_calls();
    log_trace("Set_PassThru_TxGain : port:%d, gain:%d *\r\n", port, level);
    const int16_t value = level == 0 ? g_CurrentTxGain[port] : g_GainTxLevel[limited(level)];
    if (keep) g_CurrentTxGain[port] = value;

    const bool sent = dspctl::accepted(send_gains(port, g_CurrentRxGain[port], value));
    log_trace(sent ? "Set_PassThru_TxGain SUCCESS\r\n" : "Set_PassThru_TxGain Failed\r\n");
}

void Set_PassThru_ECGain(Port port, uint8_t level) {
    DspCommand command = g_stConDevECGainCmd;
    command.parameters[0] = static_cast<uint16_t>(g_GainLevel[limited(level)]);
    (void)send_to_connection(port, command);
}

int gain_correction(Port port) { return g_IncGain[port]; }

void reset_gain(Port port) {
    g_oCurrentGain[port] = 0;
    g_CurrentRxGain[port] = kDefaultRxGain;
    g_CurrentTxGain[port] = 0;
    g_IncGain[port] = 0;
}

}  // namespace gw::callctl
