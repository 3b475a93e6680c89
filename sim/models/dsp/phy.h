// A 10/100 Ethernet PHY on the DSP's MDIO bus (IEEE 802.3 clause 22), cabled to a switch that can do every mode.
#pragma once

#include <array>
#include <cstdint>

namespace gw::sim::dsp {

class Phy {
public:
    Phy() { reset(); }

    // Only the low five bits of the register's number count.
    [[nodiscard]] uint16_t read(unsigned number) const;
    void write(unsigned number, uint16_t value);

    void plug(bool plugged) { plugged_ = plugged; }
    [[nodiscard]] bool link_up() const;

private:
    void reset();
    [[nodiscard]] uint16_t resolved_mode() const;

    std::array<uint16_t, 32> registers_{};
    bool plugged_ = true;
};

}  // namespace gw::sim::dsp
