#pragma once

#include <string_view>
#include <tuple>

#include "app/core/console/channels.h"
#include "app/core/console/lines.h"

namespace gw::test {

// A plug-in line on which a test or a fuzzer types. When its keys run out, the line breaks.
class Typist {
public:
    static constexpr int kLine = core::kFirstPlugInLine;

    // Input channel 0 reads the line.
    Typist() {
        std::ignore = core::COMM_Open_Line_IF(kLine, {.receive_char = next_key, .check_rx_bytes = keys_waiting});
        core::LI_InpInitialize();
        core::LI_OpenInput(core::kConsoleChannel, kLine, 16384, true);
    }

    // The keys wait on the line; the text must stay until they have been read.
    void hold(std::string_view keys) { keys_ = keys; }

    // The keys wait in the channel.
    void type(std::string_view keys) {
        hold(keys);
        while (core::LI_PutCharAll()) {
        }
        hold({});
    }

private:
    static int next_key(uint8_t& byte, int /*data*/) {
        if (keys_.empty()) return -1;
        byte = static_cast<uint8_t>(keys_.front());
        keys_.remove_prefix(1);
        return 1;
    }

    static int keys_waiting(int /*data*/) { return keys_.empty() ? 0 : 1; }

    static inline std::string_view keys_;
};

}  // namespace gw::test
