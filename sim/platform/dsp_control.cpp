// The words of "dsp ...". docs/dsp-model.md describes them.
#include <cstdio>

#include "sim/control/control.h"
#include "sim/platform/csme.h"

namespace gw::sim {
namespace {

using control::number;
using control::Words;
using dsp::Fault;
using Reply = std::optional<std::string>;

const char* const kDone = "ok";

// FUNCTION|any [STATUS|MILLISECONDS] [TIMES|always [AFTER]]
template <Fault::Kind kind>
Reply add_fault(Words words) {
    if (words.empty()) return std::nullopt;
    // Fields that no word sets keep their defaults from Fault; so does the function after "any".
    Fault fault{.kind = kind};
    if (words[0] != "any") {
        const auto function = number(words, 0);
        if (!function) return std::nullopt;
        fault.function = static_cast<uint16_t>(*function);
    }
    words = words.subspan(1);

    // With "delay any 200 3 1" the value is 200, after which "3 1" is left for TIMES and AFTER.
    if (kind == Fault::kRefuse || kind == Fault::kDelay) {
        const auto value = number(words, 0);
        if (!value) return std::nullopt;
        // One number fills both fields, as a status cut to 16 bits and as milliseconds, so that
        // refuse and delay can share this branch.
        fault.status = static_cast<uint16_t>(*value);
        fault.delay = std::chrono::milliseconds{*value};
        words = words.subspan(1);
    }
    if (!words.empty()) {
        // Both arms become the optional that number() returns, so "always" passes the check below
        // like any count.
        const auto times = words[0] == "always" ? Fault::kAlways : number(words, 0);
        if (!times) return std::nullopt;
        fault.times = *times;
        // AFTER may be missing and then counts as 0, whereas a TIMES that is present but no number
        // rejects the whole command before any fault is added.
        fault.after = number(words, 1).value_or(0);
    }
    board_dsp().add_fault(fault);
    return kDone;
}

Reply behave(Words) {
    board_dsp().clear_faults();
    return kDone;
}

Reply set_version(Words words) {
    // Exactly one word is taken; a version of two words is rejected rather than cut.
    if (words.size() != 1) return std::nullopt;
    board_dsp().set_version(words[0]);
    return kDone;
}

Reply set_link(Words words) {
    const auto up = number(words, 0);
    if (!up) return std::nullopt;
    // Any number but 0 plugs the cable in.
    board_dsp().plug_lan(*up != 0);
    return kDone;
}

Reply raise_alert(Words words) {
    const auto code = number(words, 0);
    if (!code) return std::nullopt;
    board_dsp().raise_alert(static_cast<uint16_t>(*code));
    return kDone;
}

// SLOT CODE MILLISECONDS
Reply pretend_tone(Words words) {
    const auto slot = number(words, 0);
    const auto code = number(words, 1);
    const auto length = number(words, 2);
    // All three are needed, and nothing reaches the DSP unless each of them is a number.
    if (!slot || !code || !length) return std::nullopt;
    const bool found = board_dsp().pretend_tone(static_cast<uint16_t>(*slot), static_cast<dsp::Detected>(*code),
                                                std::chrono::milliseconds{*length});
    // A slot without a channel is answered in words, since nullopt is kept for a command that
    // cannot be understood.
    return found ? kDone : "no channel";
}

// [FUNCTION]
Reply list_log(Words words) {
    // Without a number here there is no filter, and the commands of all logged messages are
    // listed.
    const auto wanted = number(words, 0);
    std::string text;
    for (const dsp::Message& message : board_dsp().log()) {
        // Four hexadecimal digits, the colon, the blank and the terminator take seven of these
        // eight bytes; snprintf would cut anything longer.
        char channel[8];
        std::snprintf(channel, sizeof channel, "%04X: ", message.channel);
        for (const dsp::Command& command : message.commands) {
            // A message can carry several commands. Each gets a line of its own with the channel
            // repeated in front, such as "0003: ", so a filtered list still tells where a command
            // went.
            if (!wanted || *wanted == command.function) text += channel + to_text(command) + '\n';
        }
    }
    return text;
}

Reply clear_log(Words) {
    board_dsp().clear_log();
    return kDone;
}

// The unsigned parameter makes narrow integers print as numbers. A name brings its own leading
// blank, so field(" slot", 2) gives " slot=2" and the parts can simply be joined.
std::string field(const char* name, unsigned value) { return std::string{name} + '=' + std::to_string(value); }

Reply list_channels(Words) {
    std::string text;
    for (const dsp::ChannelState& channel : board_dsp().channels()) {
        text += field("id", channel.id);
        // The slot, like "joined" below, is left out when the channel has none, so a reader has to
        // look for names and not count positions.
        if (channel.slot) text += field(" slot", *channel.slot);
        text += field(" type", raw(channel.type)) + field(" open", raw(channel.mode)) +
                field(" transmits", channel.transmits) + field(" receives", channel.receives) +
                field(" payload", channel.payload_type) + field(" interval", channel.interval_ms) +
                field(" sent", channel.counters.sent) + field(" received", channel.counters.received);
        if (channel.joined) text += field(" joined", *channel.joined);
        text += '\n';
    }
    return text;
}

Reply show_totals(Words words) {
    const auto slot = number(words, 0);
    if (!slot) return std::nullopt;
    const dsp::Counters totals = board_dsp().totals(static_cast<uint16_t>(*slot));
    return field("sent", totals.sent) + field(" received", totals.received);
}

struct Verb {
    std::string_view name;
    Reply (*run)(Words);
};

// The three steps from word to action are here: the name picks the entry, and for the four faults
// the template argument fixes the kind, so add_fault need not see the name.
constexpr Verb kVerbs[] = {
    {"refuse", add_fault<Fault::kRefuse>},
    {"silence", add_fault<Fault::kSilence>},
    {"delay", add_fault<Fault::kDelay>},
    {"repeat", add_fault<Fault::kRepeat>},
    {"behave", behave},
    {"version", set_version},
    {"link", set_link},
    {"alert", raise_alert},
    {"tone", pretend_tone},
    {"log", list_log},
    {"clear-log", clear_log},
    {"channels", list_channels},
    {"totals", show_totals},
};

}  // namespace

// The first word selects the verb, which gets only the words after it. No words at all, or an
// unknown verb, ends in nullopt.
void add_dsp_control() {
    control::add("dsp", [](Words words) -> Reply {
        for (const Verb& verb : kVerbs) {
            if (!words.empty() && words[0] == verb.name) return verb.run(words.subspan(1));
        }
        return std::nullopt;
    });
}

}  // namespace gw::sim
