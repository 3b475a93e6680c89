// Commands, answers and indications as the DSP sees them, and their records in the CSME socket's buffers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/bytes.h"

namespace gw::sim::dsp {

using Octets = std::vector<uint8_t>;
using Words = std::vector<uint16_t>;

inline constexpr uint16_t kSupervisor = 0xFFFF;  // the channel of the device itself

enum class Class : uint8_t {
    kChannelStatistics = 1,
    kChannel = 2,
    kBoot = 4,
    kEthernetStatistics = 5,
    kDevice = 6,
    kDiagnostic = 0xC2,
};

enum class Type : uint8_t {
    kRequest = 0,
    kQuery = 1,
    kRequestAnswer = 2,
    kIndication = 3,
    kQueryAnswer = 4,
    kHostIndication = 5,
    kVoiceStatistics = 14,
    kFaxStatistics = 15,
    kAlert = 0x75,
    kDiagnosticAnswer = 0x79,
};

// The first parameter of the answer to a request. The numbers of the refusals are the model's own.
enum class Status : uint16_t {
    kOk = 0,
    kNoSuchChannel = 2,
    kBadParameter = 3,
    kExhausted = 4,
    kWrongChannelType = 5,
    kNoSuchConference = 6,
    kWrongState = 7,
};

struct Command {
    uint8_t index = 0;
    Class command_class{};
    Type type{};
    uint16_t function = 0;
    Words parameters;  // as far as the Length reaches; without a Length (boot commands), every word of the record

    // 0 beyond the last.
    [[nodiscard]] uint16_t parameter(size_t number) const {
        return number < parameters.size() ? parameters[number] : 0;
    }

    // The parameters from number `first` on, low byte first: how headers and texts travel.
    [[nodiscard]] Octets octets(size_t first = 0) const;
};

struct Message {
    uint16_t channel = kSupervisor;
    std::vector<Command> commands;
};

// Low byte first; an odd count is filled up with a zero.
[[nodiscard]] Words to_words(Bytes octets);

// None for a record that is shorter than its own word count or its Length says.
[[nodiscard]] std::optional<Command> parse_record(Bytes record);
[[nodiscard]] Octets make_record(const Command& command);

// The function code and the parameters: "0407 9820 05FF 01FF 0000".
[[nodiscard]] std::string to_text(const Command& command);

}  // namespace gw::sim::dsp
