// The DSP's firmware: what each command does and what is answered. It knows no threads, faults or sockets; those are
// Dsp's (dsp.h).
#pragma once

#include <array>
#include <map>
#include <set>
#include <string>

#include "sim/models/dsp/boot_loader.h"
#include "sim/models/dsp/channel.h"
#include "sim/models/dsp/phy.h"

namespace gw::sim::dsp {

struct SlotSamples {
    uint16_t slot;
    Octets samples;
};

// The answer to `command` with these parameters; none for a command that gets no answer.
[[nodiscard]] std::optional<Command> answer_to(const Command& command, Words parameters);

class Device {
public:
    struct Output {
        std::vector<SlotSamples> to_slots;
        std::vector<Octets> frames;
    };

    // Carries the command out and gives its answer's parameters.
    [[nodiscard]] Words execute(uint16_t channel, const Command& command);

    void receive_frame(Bytes frame);
    void receive_samples(uint16_t slot, Bytes samples);

    // Moves the sample clock on.
    void run(size_t elapsed, Output& output);

    // What the device has had to say since the last call, each to be sent as a message of its own.
    [[nodiscard]] std::vector<Message> take_indications();

    void set_version(std::string version) { version_ = std::move(version); }
    void plug_lan(bool plugged);
    void raise_alert(uint16_t code);
    // False when no channel uses the slot.
    bool pretend_tone(uint16_t slot, Detected tone, size_t samples);

    [[nodiscard]] std::vector<ChannelState> channels() const;
    [[nodiscard]] const std::map<uint16_t, Counters>& ended_calls() const { return ended_calls_; }

private:
    struct EthernetCounters {
        uint32_t sent = 0;
        uint32_t received = 0;
        uint32_t unknown = 0;
        uint32_t broadcasts = 0;
        uint32_t unknown_broadcasts = 0;
        uint32_t sent_tagged = 0;
        uint32_t received_tagged = 0;
    };

    Words execute_for_boot_loader(const Command& command);
    Words execute_for_device(const Command& command);
    Status execute_for_channel(Channel& channel, const Command& command);
    Words create_channel(ChannelType type, std::optional<uint16_t> slot);
    Status destroy_channel(uint16_t id);
    Words create_conference();
    Status loop_back(Channel& channel, const Command& command);
    Words access_phy(const Command& command);
    [[nodiscard]] Words ethernet_statistics() const;
    Channel* find(uint16_t id);

    std::string version_ = "X_3_1_2";
    BootLoader boot_loader_;
    uint64_t now_ = 0;
    std::map<uint16_t, Channel> channels_;
    uint16_t last_id_ = 0;
    std::map<uint16_t, Counters> ended_calls_;  // the packets sent and received, summed by slot
    std::set<uint16_t> conferences_;
    Octets ethernet_header_;
    EthernetCounters ethernet_;
    std::array<Phy, 2> phys_;  // at addresses 1, the LAN's, and 2
    std::vector<Message> indications_;
};

}  // namespace gw::sim::dsp
