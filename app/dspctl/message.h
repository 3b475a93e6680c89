// A message to or from the DSP (the MSP), and the commands in it.
//
// A command in host layout is u8 Length, u8 Index, u8 type, u8 class, u16 function code, u16 reserved, then 16-bit
// parameters P0, P1, ..., all little-endian. Length counts from its own byte to the last parameter; the next command
// starts at the next multiple of 4. Only the boot loader uses the raw layout: one command, u8 Index, u8 0, u8 class,
// u8 type, u16 function code, then words.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <vector>

#include "common/bytes.h"

namespace gw::dspctl {

inline constexpr uint8_t MSP_CLASS_STATISTICS = 1;
inline constexpr uint8_t MSP_CLASS_VOIP = 2;
inline constexpr uint8_t MSP_CLASS_DIAGNOSTICS = 3;
inline constexpr uint8_t MSP_CLASS_BOOT = 4;
inline constexpr uint8_t MSP_CLASS_DEVICE_STATISTICS = 5;
inline constexpr uint8_t MSP_CLASS_SUPVSR = 6;
inline constexpr uint8_t MSP_CLASS_UD = 0xC2;

inline constexpr uint8_t MSP_TYPE_CONFIG_REQ = 0;
inline constexpr uint8_t MSP_TYPE_QUERY = 1;
inline constexpr uint8_t MSP_TYPE_CONFIG_RESP = 2;  // P0 is the status: 0, or the DSP's error number
inline constexpr uint8_t MSP_TYPE_IND = 3;
inline constexpr uint8_t MSP_TYPE_QUERY_RESP = 4;
inline constexpr uint8_t MSP_TYPE_IND_TO_MSP = 5;  // has no answer
inline constexpr uint8_t MSP_TYPE_UD_CMD = 0x74;
inline constexpr uint8_t MSP_TYPE_ALERT = 0x75;
inline constexpr uint8_t MSP_TYPE_UD_RESP = 0x79;

inline constexpr uint16_t kSupervisorChannel = 0xFFFF;

// The bits of msg_id, and the values in use.
inline constexpr uint16_t kHostLayout = 1;
inline constexpr uint16_t kCommandChannel = 2;
inline constexpr uint16_t kFromApplication = 8;
inline constexpr uint16_t kLibraryMessage = kHostLayout | kCommandChannel;
inline constexpr uint16_t kApplicationMessage = kLibraryMessage | kFromApplication;

constexpr size_t padded_length(size_t length) { return (length + 3) / 4 * 4; }

// A view: the bytes belong to whoever built the message, and nobody keeps them beyond the call that handed them over.
struct GtlMsg {
    uint16_t msg_id = kLibraryMessage;
    uint16_t param1 = 0;  // the length of the body
    uint16_t param2 = 0;  // the DSP channel
    uint16_t param3 = 0;
    Bytes fifo;  // the body; empty only in the request engine's own messages

    [[nodiscard]] size_t fifo_size() const { return fifo.size(); }
    [[nodiscard]] bool host_layout() const { return (msg_id & kHostLayout) != 0; }
};

constexpr GtlMsg make_message(uint16_t msg_id, uint16_t channel, Bytes body) {
    return {msg_id, static_cast<uint16_t>(body.size()), channel, 0, body};
}

struct MspCmdHeader {
    static constexpr size_t kSize = 8;       // with the reserved word
    static constexpr size_t kFixedSize = 6;  // without

    uint8_t length = 0;
    uint8_t index = 0;
    uint8_t cmdtype = 0;
    uint8_t cmdclass = 0;
    uint16_t function = 0;
};

// One command within a message's body.
struct MspCommandView : MspCmdHeader {
    Bytes bytes;  // from the header to the last parameter

    // Nothing when the command is too short to have it.
    [[nodiscard]] std::optional<uint16_t> parameter(size_t number) const;
    [[nodiscard]] Bytes parameter_bytes() const { return bytes.size() > kSize ? bytes.subspan(kSize) : Bytes{}; }
};

// The first command in either layout; nothing when the body does not hold a whole one.
[[nodiscard]] std::optional<MspCommandView> first_command(const GtlMsg& message);

// The message less its first command; nothing when no whole command follows.
[[nodiscard]] std::optional<GtlMsg> VCORE_GetNextMsg(const GtlMsg& view);

template <typename Visit>
void for_each_command(const GtlMsg& message, Visit visit) {
    for (std::optional<GtlMsg> view = message; view; view = VCORE_GetNextMsg(*view)) {
        if (const auto command = first_command(*view)) visit(*command);
    }
}

// A command in host layout, being built. It always ends padded, so commands can be joined as they are.
class MspCommand {
public:
    static constexpr size_t kMaxLength = 254;

    MspCommand(uint8_t cmdclass, uint8_t cmdtype, uint16_t function, std::initializer_list<uint16_t> parameters = {});

    // What would pass kMaxLength is a bug of the caller.
    MspCommand& word(uint16_t parameter);
    MspCommand& words(std::span<const uint16_t> parameters);
    MspCommand& octets(Bytes data);  // an odd count is filled up with a zero
    MspCommand& index(uint8_t index);

    // The word that pads a command whose Length is no multiple of 4; set it last.
    MspCommand& pad_word(uint16_t value);

    [[nodiscard]] Bytes bytes() const { return Bytes{bytes_}.first(padded_length(bytes_[0])); }

private:
    MutableBytes extend(size_t count);

    std::array<uint8_t, padded_length(kMaxLength)> bytes_{};
};

// A copy of the body that is fit for a trace: SRTP keys are overwritten.
[[nodiscard]] std::vector<uint8_t> with_keys_masked(const GtlMsg& message);

// Traces a message, unless it is a PHY register read.
enum class TraceDirection : uint8_t { kReceived = 0, kSent = 1 };
void VCORE_DumpGTLMsg(const GtlMsg& message, TraceDirection direction);

}  // namespace gw::dspctl
