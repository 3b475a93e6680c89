// How a port's DSP channel makes and takes packets: the port's own words, which go into three kinds of template.
// Changing a word tells the DSP nothing until such a template is sent. Callers hold lock_calls().
#pragma once

#include <optional>

#include "app/callctl/voice/port.h"
#include "app/callctl/voice/templates.h"

namespace gw::callctl {

// The KORB's codec codes are RTP payload types (RFC 3551 section 6), but for the last.
inline constexpr uint8_t kCodecPcmu = 0;
inline constexpr uint8_t kCodecPcma = 8;
inline constexpr uint8_t kCodecG722 = 9;
inline constexpr uint8_t kCodecClearChannel = 23;

// The codec that the DSP was last given.
extern PerPort<std::optional<uint8_t>> g_uSetCodecType;

// The port carries unrestricted data, which no further setting may disturb.
extern PerPort<bool> g_SetClearCodec;

// The template with the port's words in it. A tone-control template first makes its change to the port's word.
[[nodiscard]] DspCommand port_command(Port port, Template index);

// For Template::kVoicePathOn.
void set_payload_type(Port port, uint8_t payload_type);
void set_ssrc(Port port, uint32_t ssrc);

// For Template::kPacketOptions.
void set_muted(Port port, Direction direction, bool muted);
void set_packet_interval(Port port, uint8_t milliseconds);
void mute_both_directions(Port port);

// Sets the direction's word anew: not muted, and for transmit with this interval.
void restart_direction(Port port, Direction direction, uint8_t milliseconds);

// The words of a port that is joined to another inside the DSP.
void set_loop_back_words(Port port, uint8_t milliseconds);

// Mutes the direction until run_mute_timers() has been called that often; it then tells the DSP.
void mute_for(Port port, Direction direction, uint16_t ticks);
void run_mute_timers(Port port);

// Switches the voice path on.
void dctl_activateRtpChannel(Port port, uint8_t codec);

void reset_voice_path(Port port);

}  // namespace gw::callctl
