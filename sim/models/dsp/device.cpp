/*
 * Carries out the host's commands and moves speech and packets between time slots, channels and
 * Ethernet frames. execute hands a command to the boot loader, the device or one channel and
 * returns the answer's parameters, which answer_to wraps. Received samples and datagrams go
 * straight to the channels they concern; run then advances the shared sample clock and gathers
 * what the channels have made. What the device says unasked waits in indications_ until
 * take_indications empties it. Nothing here locks, so the caller has to serialise the calls.
 */
#include "sim/models/dsp/device.h"

#include <algorithm>
#include <utility>

#include "sim/models/dsp/functions.h"
#include "sim/models/dsp/packets.h"

namespace gw::sim::dsp {
namespace {

// Ids are handed out in turn and lie above every port number and time slot, so that a mix-up shows.
constexpr uint16_t kFirstChannelId = 40;
// The limit itself is not handed out: ids run from 40 to 399, which allows 360 channels at once.
constexpr uint16_t kChannelIdLimit = 400;
constexpr uint16_t kConferenceLimit = 64;

constexpr std::string_view kCodeVersions = "\rMSP model 3.1\rSPU model 3.1.2\rT.38 model 1.0";

Words status(Status value) { return {raw(value)}; }

// An even number of characters fills its words to the last byte, so a zero word is added to end
// the text. The seven characters of "X_3_1_2" leave half a word over and need none.
Words text(std::string_view characters) {
    Words words = to_words(text_bytes(characters));
    if (characters.size() % 2 == 0) words.push_back(0);
    return words;
}

// Statistics are answered under the type they were asked with, because that type tells voice from
// fax.
std::optional<Type> answer_type(const Command& command) {
    switch (command.command_class) {
        case Class::kChannelStatistics:
        case Class::kEthernetStatistics: return command.type;
        case Class::kBoot: return BootLoader::kAnswer;
        case Class::kDiagnostic: return Type::kDiagnosticAnswer;
        default: break;
    }
    if (command.type == Type::kHostIndication) return std::nullopt;
    return command.type == Type::kRequest ? Type::kRequestAnswer : Type::kQueryAnswer;
}

Message device_indication(Type type, uint16_t function, uint16_t value) {
    return {kSupervisor,
            {{.command_class = Class::kDevice, .type = type, .function = function, .parameters = {value}}}};
}

}  // namespace

std::optional<Command> answer_to(const Command& command, Words parameters) {
    const auto type = answer_type(command);
    if (!type) return std::nullopt;
    return Command{command.index, command.command_class, *type, command.function, std::move(parameters)};
}

// The order of the checks matters. Boot commands come first because they have to work while the
// loader is active, when everything else is refused. The supervisor is sorted out before the
// lookup, which would find no such channel.
Words Device::execute(uint16_t channel_id, const Command& command) {
    if (command.command_class == Class::kBoot) return execute_for_boot_loader(command);
    if (boot_loader_.active()) return status(Status::kWrongState);
    if (command.command_class == Class::kEthernetStatistics) return ethernet_statistics();
    if (command.command_class == Class::kDevice) return execute_for_device(command);
    if (channel_id == kSupervisor) return status(Status::kOk);

    Channel* channel = find(channel_id);
    if (channel == nullptr) return status(Status::kNoSuchChannel);
    if (command.command_class == Class::kChannelStatistics) {
        return command.type == Type::kFaxStatistics ? channel->fax_statistics() : channel->voice_statistics();
    }
    const bool configures = command.command_class == Class::kChannel && command.type == Type::kRequest;
    return status(configures ? execute_for_channel(*channel, command) : Status::kOk);
}

Words Device::execute_for_boot_loader(const Command& command) {
    // Read before the loader carries out the command, which may end the boot: the ready indication
    // is due only on the change from active to inactive.
    const bool was_active = boot_loader_.active();
    Words answer = boot_loader_.execute(command);
    if (boot_loader_.active()) {
        // A command that leaves the loader active wipes channels and conferences, while the totals
        // of ended calls, the Ethernet counters and last_id_ survive.
        channels_.clear();
        conferences_.clear();
    } else if (was_active) {
        indications_.push_back(device_indication(Type::kIndication, function::kSupervisorReady, raw(Status::kOk)));
    }
    return answer;
}

Words Device::execute_for_device(const Command& command) {
    switch (command.function) {
        case function::kFirmwareVersion: return text(version_);
        case function::kCodeVersions: return text(kCodeVersions);
        case function::kCreateChannel:
            if (command.parameters.size() < 2) return status(Status::kBadParameter);
            return create_channel(ChannelType{command.parameter(0)}, command.parameter(1));
        case function::kCreateParticipant: return create_channel(ChannelType::kVoice, std::nullopt);
        case function::kDestroyChannel:
        case function::kDestroyParticipant: return status(destroy_channel(command.parameter(0)));
        case function::kCreateConference: return create_conference();
        case function::kDestroyConference:
            return status(conferences_.erase(command.parameter(0)) != 0 ? Status::kOk : Status::kNoSuchConference);
        case function::kReadPhy:
        case function::kWritePhy: return access_phy(command);
        case function::kDeviceEthernetHeader:
            // A header that does not parse leaves the old one in place. Channels that already
            // exist keep the header they were created with.
            if (auto header = parse_ethernet_header(command)) {
                ethernet_header_ = std::move(*header);
                break;
            }
            return status(Status::kBadParameter);
        case function::kRaiseAlert: raise_alert(command.parameter(0)); break;
        default: break;
    }
    return status(Status::kOk);
}

Status Device::execute_for_channel(Channel& channel, const Command& command) {
    return command.function == function::kLoopBack ? loop_back(channel, command) : channel.configure(command);
}

Words Device::create_channel(ChannelType type, std::optional<uint16_t> slot) {
    // This check also guarantees that the search below ends: with fewer than 360 channels, some id
    // is free.
    if (channels_.size() == kChannelIdLimit - kFirstChannelId) return status(Status::kExhausted);
    do {
        // The search goes on from the last id given out, so a freed id is not reused at once. From
        // 0 the sum is 1, which is raised to 40; after 399 it wraps to 0 and becomes 40 again.
        last_id_ = std::max(kFirstChannelId, static_cast<uint16_t>((last_id_ + 1) % kChannelIdLimit));
    } while (channels_.contains(last_id_));
    channels_.try_emplace(last_id_, last_id_, type, slot, ethernet_header_, now_);
    return {raw(Status::kOk), last_id_};
}

Status Device::destroy_channel(uint16_t id) {
    const Channel* channel = find(id);
    if (channel == nullptr) return Status::kNoSuchChannel;
    if (const ChannelState& state = channel->state(); state.slot) {
        // The state lives inside the channel, so its counters have to be added to the slot's
        // totals before the erase.
        ended_calls_[*state.slot].sent += state.counters.sent;
        ended_calls_[*state.slot].received += state.counters.received;
    }
    channels_.erase(id);
    // run follows joined without checking that the listener exists, so no join may outlive its
    // listener.
    for (auto& [other_id, other] : channels_) {
        if (other.state().joined == id) other.join(std::nullopt);
    }
    return Status::kOk;
}

// Takes the lowest free index, from 1 to 63; insert reports failure for one in use.
Words Device::create_conference() {
    for (uint16_t index = 1; index < kConferenceLimit; ++index) {
        if (conferences_.insert(index).second) return {raw(Status::kOk), index};
    }
    return status(Status::kExhausted);
}

// Two channels are joined by one command to each.
Status Device::loop_back(Channel& channel, const Command& command) {
    enum : uint16_t { kOff = 0, kSlotToItself = 1, kSlotToPartner = 5 };
    switch (command.parameter(0)) {
        case kOff: channel.join(std::nullopt); break;
        case kSlotToItself: channel.join(channel.state().id); break;
        case kSlotToPartner:
            // This joins one direction: the partner hears this channel's slot. The partner has to
            // exist, since run relies on it.
            if (find(command.parameter(1)) == nullptr) return Status::kNoSuchChannel;
            channel.join(command.parameter(1));
            break;
        default: break;
    }
    return Status::kOk;
}

// Addresses count from 1, so address 2 reaches phys_[1], while 0 and 3 upwards find no PHY.
// Reading an absent PHY gives all ones, still under kOk, and writing to one does nothing.
Words Device::access_phy(const Command& command) {
    constexpr uint16_t kIdleBus = 0xFFFF;
    const uint16_t address = command.parameter(1);
    const uint16_t number = command.parameter(2);
    Phy* phy = address >= 1 && address <= phys_.size() ? &phys_[address - 1] : nullptr;
    if (command.function == function::kReadPhy) {
        return {raw(Status::kOk), address, number, 0, phy != nullptr ? phy->read(number) : kIdleBus};
    }
    if (phy != nullptr) phy->write(number, command.parameter(3));
    return status(Status::kOk);
}

Words Device::ethernet_statistics() const {
    // Eight values of four bytes fill 32 of the 36; the last four stay zero.
    std::array<uint8_t, 36> answer{};
    ByteWriter writer{answer};
    writer.le32(raw(Status::kOk)).le32(ethernet_.sent).le32(ethernet_.received).le32(ethernet_.unknown);
    writer.le32(ethernet_.broadcasts).le32(ethernet_.unknown_broadcasts);
    writer.le32(ethernet_.sent_tagged).le32(ethernet_.received_tagged);
    return to_words(answer);
}

Channel* Device::find(uint16_t id) {
    const auto found = channels_.find(id);
    return found == channels_.end() ? nullptr : &found->second;
}

void Device::receive_frame(Bytes frame) {
    const bool broadcast = ByteReader{frame}.array<6>() == std::array<uint8_t, 6>{255, 255, 255, 255, 255, 255};
    ++ethernet_.received;
    if (broadcast) ++ethernet_.broadcasts;
    if (is_tagged(frame)) ++ethernet_.received_tagged;

    const auto datagram = parse_frame(frame);
    if (!datagram) {
        // A frame without a usable datagram counts here once. A datagram for a port on which no
        // channel listens is dropped without counting as unknown.
        ++(broadcast ? ethernet_.unknown_broadcasts : ethernet_.unknown);
        return;
    }
    for (auto& [id, channel] : channels_) {
        if (channel.listens_on(datagram->destination_port)) channel.receive_from_network(datagram->payload);
    }
}

void Device::receive_samples(uint16_t slot, Bytes samples) {
    for (auto& [id, channel] : channels_) {
        if (channel.state().slot == slot) channel.receive_from_slot(samples);
    }
}

// Channels run in order of id, and what one hears is passed to its listener at once. If 40 and 41
// are joined to each other, 41 gets 40's samples before its own run in this step, but 40 gets 41's
// after its run and can use them only in the next step.
void Device::run(size_t elapsed, Output& output) {
    now_ += elapsed;
    for (auto& [id, channel] : channels_) {
        const ChannelState& state = channel.state();
        Channel::Output made = channel.run(elapsed);

        if (state.joined && !made.heard.empty()) find(*state.joined)->receive_from_channel(state.law, made.heard);
        for (Octets& samples : made.to_slot) {
            if (state.slot) output.to_slots.push_back({*state.slot, std::move(samples)});
        }
        for (Octets& frame : made.frames) {
            ++ethernet_.sent;
            if (is_tagged(frame)) ++ethernet_.sent_tagged;
            output.frames.push_back(std::move(frame));
        }
        for (Command& indication : made.indications) indications_.push_back({id, {std::move(indication)}});
    }
}

std::vector<Message> Device::take_indications() { return std::exchange(indications_, {}); }

void Device::plug_lan(bool plugged) {
    phys_[0].plug(plugged);
    // The link state is read back from the PHY, so plugging has to come first. The indication is
    // queued even if nothing has changed.
    indications_.push_back(device_indication(Type::kIndication, function::kLinkChanged, phys_[0].link_up() ? 1 : 0));
}

void Device::raise_alert(uint16_t code) {
    indications_.push_back(device_indication(Type::kAlert, function::kRaiseAlert, code));
}

// Queues indications without touching any audio. Both are queued at once, the end stamped ahead of
// the clock: with now_ at 16000 and 800 samples, the stamps are 16000 and 16800. If channels share
// the slot, the one with the lowest id reports.
bool Device::pretend_tone(uint16_t slot, Detected tone, size_t samples) {
    constexpr double kLevel = -10;
    for (const auto& [id, channel] : channels_) {
        if (channel.state().slot != slot) continue;
        indications_.push_back({id, {tone_indication(tone, now_, kLevel)}});
        indications_.push_back({id, {tone_indication(Detected::kEnd, now_ + samples, 0)}});
        return true;
    }
    return false;
}

std::vector<ChannelState> Device::channels() const {
    std::vector<ChannelState> states;
    states.reserve(channels_.size());
    for (const auto& [id, channel] : channels_) states.push_back(channel.state());
    return states;
}

}  // namespace gw::sim::dsp
