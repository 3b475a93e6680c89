#include "kmod/netfwd/relay/monitor/capture.h"

#include <string_view>

#include "kmod/kernel/scoped.h"
#include "kmod/netfwd/relay/address_text.h"
#include "kmod/netfwd/relay/local_time.h"
#include "kmod/netfwd/relay/text.h"

namespace gw::relay {

constinit CaptureState capture_state = CaptureState::kIdle;

namespace {

constexpr char kFileName[] = "relay_dump";
constexpr size_t kLongestCommand = 100;

enum WriteError : int { kNoPort = -3, kAlreadyArmed = -16, kTooLong = -22 };

struct Trigger {
    Endpoint endpoint{};
    bool by_source = false;
    bool sent = false;
    bool after_crypto = false;

    [[nodiscard]] CapturePoint point() const {
        if (sent) return after_crypto ? CapturePoint::kSentAfterCrypto : CapturePoint::kSentBeforeCrypto;
        return after_crypto ? CapturePoint::kReceivedAfterCrypto : CapturePoint::kReceivedBeforeCrypto;
    }

    // The board's own side must be named exactly; the far side's address may be left 0.
    [[nodiscard]] bool matches(const nf_ifh& packet) const {
        const Endpoint seen = by_source ? packet.source : packet.destination;
        const bool far_side = by_source != sent;
        return seen.port == endpoint.port && (seen.address == endpoint.address || (far_side && endpoint.address == 0));
    }
};

struct Capture {
    Trigger trigger{};
    gwk_timeval time{};
    size_t length = 0;
    std::array<uint8_t, 3020> frame{};
};

constinit Capture packet_dump;

std::optional<Trigger> parse_trigger(std::string_view text) {
    const auto port = text_after(text, "port=");
    if (!port) return std::nullopt;
    return Trigger{
        .endpoint = {leading_number(text_after(text, "ip=").value_or(""), 16),
                     static_cast<uint16_t>(leading_number(*port, 10))},
        .by_source = text_after(text, "src").has_value(),
        .sent = text_after(text, "dir=").value_or("").starts_with("tx"),
        .after_crypto = text_after(text, "crypto").has_value(),
    };
}

int if_proc_write_dump(const char* characters, size_t length) {
    if (length > kLongestCommand) return kTooLong;
    const std::string_view text{characters, length};

    const kernel::PacketLock lock;
    if (text_after(text, "stop")) {
        capture_state = CaptureState::kIdle;
        return 0;
    }
    if (capture_state != CaptureState::kIdle) return kAlreadyArmed;
    const auto trigger = parse_trigger(text);
    if (!trigger) return kNoPort;

    packet_dump.trigger = *trigger;
    capture_state = CaptureState::kArmed;
    return 0;
}

// The console parses this, the letter l behind each part of the time included.
void if_relay_show_dump(gwk_report* report) {
    const kernel::PacketLock lock;
    if (capture_state != CaptureState::kCaptured) {
        gwk_report_printf(report, "empty");
        return;
    }

    const Trigger& trigger = packet_dump.trigger;
    gwk_report_printf(report, "ip=%s port=%d %s %s %s dev_len= %d time= %ul %ul\n\r",
                      _inet_htoa(trigger.endpoint.address).data(), trigger.endpoint.port,
                      trigger.by_source ? "src" : "dest", trigger.sent ? "tx" : "rx",
                      trigger.after_crypto ? "crypto" : "no", GWK_LINK_HEADER_LENGTH, packet_dump.time.seconds,
                      packet_dump.time.microseconds);
    gwk_report_printf(report, "packet:");
    for (const uint8_t byte : Bytes{packet_dump.frame}.first(packet_dump.length))
        gwk_report_printf(report, "%02x", byte);
}

void if_dump_pakcet(const nf_ifh& packet) {
    ByteWriter out{packet_dump.frame};
    packet.link.write(out);
    packet_dump.length = out.size() + copy_bytes(MutableBytes{packet_dump.frame}.subspan(out.size()), packet.datagram);
    packet_dump.time = local_time();
    capture_state = CaptureState::kCaptured;
}

constexpr gwk_proc_operations kFile{.show = if_relay_show_dump, .write = if_proc_write_dump, .confidential = true};

}  // namespace

bool capture_create() {
    capture_state = CaptureState::kIdle;
    return gwk_create_proc_file(kFileName, &kFile) == 0;
}

void capture_destroy() { gwk_remove_proc_file(kFileName); }

void capture_if_wanted(const nf_ifh& packet, CapturePoint point) {
    if (packet_dump.trigger.point() == point && packet_dump.trigger.matches(packet)) if_dump_pakcet(packet);
}

}  // namespace gw::relay
