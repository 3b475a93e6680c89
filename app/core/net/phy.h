// The Ethernet PHYs (IEEE 802.3 clause 22) and the stored link setting. Every access is a DSP command, so these calls
// block, and must not be made on the DSP receive thread.
#pragma once

#include <cstdint>

namespace gw::core {

inline constexpr int kLanPort = 1;

struct LinkMode {
    bool full = false;
    bool speed100 = false;
};

struct LinkSetting {
    bool auto_negotiation = false;
    bool full = false;
    bool speed100 = false;

    bool operator==(const LinkSetting&) const = default;
};

[[nodiscard]] LinkSetting RdPsysLinkSet(int port);
void WrPsysLinkSet(int port, LinkSetting setting);

// Both try up to eleven times, within 5 s, before they pass on 0xFFFF or -1.
[[nodiscard]] uint16_t readRegMDIO(uint32_t phy, uint32_t reg);
int writeRegMDIO(uint32_t phy, uint32_t reg, uint16_t value);

[[nodiscard]] uint16_t getphyregister(int port, uint32_t reg);
void setphyregister(int port, uint32_t reg, uint16_t value);

[[nodiscard]] bool getlinkstatus(int port);

// Forces a mode. 1 done; 0 the PHY does not answer; 2 it cannot negotiate; 4 remote fault.
[[nodiscard]] int setphylink(int port, LinkMode mode);

// `mode` is the wish, then the result. 0; -1 the PHY does not answer; -2 it cannot negotiate; -3 remote fault.
[[nodiscard]] int miiautonego(int port, LinkMode& mode);

// 0; -3 or -4 when the PHY reports a mode without a speed.
[[nodiscard]] int getphylink(int port, LinkMode& mode, bool& link);

void downlinkphy(int port);
void uplinkphy(int port);
[[nodiscard]] bool getlinkpowerdown(int port);  // true while the PHY is powered

// These store the setting, apply it and report on the console. A flag of -1 prints the usage.
void mnt_EthSetupLink(int port, int full, int speed100);
void mnt_EthAutoLink(int port);
void SetEthLink(int port, LinkSetting setting);
void mnt_printLink(int port);

// Apply a manual setting at start: the first to the LAN port, with the watchdog off, which it then switches on; the
// second to port 0.
void GW_CheckPHY();
void system_configurePhyLink();

}  // namespace gw::core
