/*
 * Translates between commands and their byte records, whose words travel low byte first, and
 * prints commands as hexadecimal text. A record carries two sizes, a Length in octets and a count
 * of words, and parsing has to satisfy both.
 */
#include "sim/models/dsp/message.h"

#include <cstdio>

namespace gw::sim::dsp {
namespace {

// Length, Index, type, class, function code and the reserved word.
constexpr size_t kHeaderSize = 8;

}  // namespace

Octets Command::octets(size_t first) const {
    Octets result;
    for (size_t i = first; i < parameters.size(); ++i) {
        result.push_back(static_cast<uint8_t>(parameters[i]));
        result.push_back(static_cast<uint8_t>(parameters[i] >> 8));
    }
    return result;
}

Words to_words(Bytes octets) {
    Words words;
    for (ByteReader reader{octets}; !reader.empty();)
        words.push_back(reader.remaining() > 1 ? reader.le16() : reader.u8());
    return words;
}

std::optional<Command> parse_record(Bytes record) {
    ByteReader reader{record};
    Command command;
    command.index = reader.u8();
    const size_t length = reader.u8();
    command.command_class = Class{reader.u8()};
    command.type = Type{reader.u8()};
    command.function = reader.le16();
    ByteReader words{reader.bytes(size_t{reader.le16()} * 2)};

    // No reserved word is skipped in this case: the first word after the count is already a
    // parameter.
    if (length == 0) {
        command.parameters = to_words(words.rest());
    } else if (length > kHeaderSize) {
        words.skip(2);
        // The Length ends the parameters, so padding is left out: 14 takes 6 octets, which are
        // three parameters, even if a fourth word follows.
        command.parameters = to_words(words.bytes(length - kHeaderSize));
    }
    if (!reader.ok() || !words.ok()) return std::nullopt;
    return command;
}

Octets make_record(const Command& command) {
    const size_t count = command.parameters.size();
    const size_t words = 1 + count + count % 2;  // the reserved word, and padding to a multiple of four bytes
    Octets record(8 + 2 * words);
    ByteWriter writer{record};
    // The Length leaves out the padding, while the word count includes it: three parameters give a
    // Length of 14 and a count of 5.
    writer.u8(command.index).u8(static_cast<uint8_t>(kHeaderSize + 2 * count));
    writer.u8(raw(command.command_class)).u8(raw(command.type)).le16(command.function);
    writer.le16(static_cast<uint16_t>(words)).le16(0);
    for (const uint16_t parameter : command.parameters) writer.le16(parameter);
    return record;
}

std::string to_text(const Command& command) {
    std::string text;
    const auto append = [&text](uint16_t word) {
        // Room for a space, four digits and the terminating zero.
        char digits[6];
        std::snprintf(digits, sizeof digits, text.empty() ? "%04X" : " %04X", word);
        text += digits;
    };
    append(command.function);
    for (const uint16_t parameter : command.parameters) append(parameter);
    return text;
}

}  // namespace gw::sim::dsp
