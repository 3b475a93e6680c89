// The gateway words that test and tune the DSP. Each returns false, and sends nothing, when an argument is bad.
#pragma once

#include "app/maint/commands/word_arguments.h"

namespace gw::maint {

bool tune_channel(WordArguments& in);
bool tune_detector(WordArguments& in);
bool set_digit_duration(WordArguments& in);
bool play_digit_to_line(WordArguments& in);
bool play_digit_to_network(WordArguments& in);
bool set_echo_gain(WordArguments& in);
bool set_gain(WordArguments& in);
bool set_echo_canceller(WordArguments& in);
bool set_flow_control(WordArguments& in);
bool set_tone_control(WordArguments& in);
bool set_dtmf_transport(WordArguments& in);
bool loop_b_channel(WordArguments& in);
bool clear_channels(WordArguments& in);
bool raise_alert(WordArguments& in);
bool show_dual_filter(WordArguments& in);
bool set_dual_filter(WordArguments& in);

// The user-data trace: the DSP copies a port's samples and packets to a PC.
bool redirect_user_data(WordArguments& in);
bool set_trace_destination(WordArguments& in);
bool enable_user_data_trace(WordArguments& in);
bool disable_user_data_trace(WordArguments& in);

}  // namespace gw::maint
