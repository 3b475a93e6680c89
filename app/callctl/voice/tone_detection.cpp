#include "app/callctl/voice/tone_detection.h"

#include <utility>

#include "app/callctl/gwlnk/sender.h"
#include "app/callctl/log.h"
#include "app/callctl/voice/tones.h"
#include "app/core/console/print.h"
#include "app/core/guarded.h"

namespace gw::callctl {
namespace {

using core::mt_printf;

// The DSP's time stamps count samples.
constexpr uint32_t kSamplesPerMs = 8;
constexpr uint32_t kShortestDigit = 50 * kSamplesPerMs;
constexpr uint32_t kLongestDigit = 2000 * kSamplesPerMs;
constexpr uint32_t kNoTime = 0xFFFFFFFF;

constexpr uint16_t kStarKey = 10;
constexpr uint16_t kHashKey = 11;

constexpr uint16_t kFaxStateIndication = 0x8011;

struct Detector {
    std::optional<uint8_t> g_rcvDTMFdigit;  // begun and not yet reported, as the KORB numbers it
    uint32_t g_dwDtmfOnOffTime = kNoTime;   // when it began
    std::optional<FaxTone> g_oReceiveFaxToneData;
    bool g_bReceiveFaxTone = false;  // that tone has ended

    [[nodiscard]] uint32_t on_time(uint32_t now) const {
        return now == g_dwDtmfOnOffTime ? kNoTime : now - g_dwDtmfOnOffTime;
    }
};

PerPort<core::Guarded<Detector>> detectors;

int tick() { return static_cast<int>(core::TimeCountInterval.load()); }
int milliseconds(uint32_t samples) { return static_cast<int>(samples / kSamplesPerMs); }

void report_digit(Port port, uint8_t digit) { send_event(port, GWS_EVT_DTMF_DIGIT, bytes_of(digit)); }

// The KORB numbers the keys 1 to 9, 0, * and # from 1 to 12.
uint8_t digit_of(uint16_t key) { return static_cast<uint8_t>(key == 0 ? 10 : key >= kStarKey ? key + 1 : key); }

const char* start_text(uint16_t key) {
    switch (key) {
        case 0: return "DTMF digit 0 start detected\n";
        case kStarKey: return "DTMF digit * start detected\n";
        case kHashKey: return "DTMF digit # start detected\n";
        default: return "DTMF digit start detected\n";
    }
}

void log_measurements(const dspctl::ToneDetectEvent& event) {
    log_trace("************************************\n");
    log_trace("Power Level:%d\n", event.power_level);
    log_trace("Time Stamp:%d\n", static_cast<int>(event.time_stamp));
}

// The DSP repeats the start of a key that is held, and may omit the end when another key follows.
void digit_began(Port port, uint8_t digit, uint32_t now) {
    const auto is_repeat = [&](const Detector& detector) {
        return detector.g_rcvDTMFdigit == digit && detector.on_time(now) < kLongestDigit;
    };
    const Detector before = detectors[port].update([&](Detector& detector) {
        const Detector old = detector;
        if (!is_repeat(old)) {
            detector.g_rcvDTMFdigit = digit;
            detector.g_dwDtmfOnOffTime = now;
        }
        return old;
    });
    if (!before.g_rcvDTMFdigit) {
        mt_printf("[%d] Port(%d) DTMF %X detected\r\n", tick(), port, digit);
        return;
    }

    const uint32_t on_time = before.on_time(now);
    mt_printf("[%d] Port(%d) DTMF Case 1. DtmfOnTime = %08d ms \r\n", tick(), port, milliseconds(on_time));
    if (is_repeat(before)) return;
    if (on_time < kShortestDigit) mt_printf("[%d] Port(%d) Abnormal DTMF case 1. debug !!\r\n", tick(), port);
    report_digit(port, *before.g_rcvDTMFdigit);
}

const char* name_of(FaxTone tone) {
    return tone == FaxTone::kAnswer ? "eLOCAL_ANS" : tone == FaxTone::kCalling ? "eLOCAL_CNG" : "eLOCAL_V21";
}

void tone_ended(Port port, uint32_t now) {
    const Detector before = detectors[port].update([](Detector& detector) {
        const std::optional<FaxTone> fax_tone = detector.g_oReceiveFaxToneData;
        return std::exchange(detector, {std::nullopt, kNoTime, fax_tone, fax_tone.has_value()});
    });

    const uint32_t on_time = before.on_time(now);
    mt_printf("[%d] Port(%d) DTMF Case 2. DtmfOnTime = %08d ms \r\n", tick(), port, milliseconds(on_time));
    if (before.g_rcvDTMFdigit && on_time < kShortestDigit) {
        mt_printf("[%d] Port(%d) Abnormal DTMF case 2.  debug !!\r\n", tick(), port);
    } else if (before.g_rcvDTMFdigit && on_time < kLongestDigit) {
        report_digit(port, *before.g_rcvDTMFdigit);
    }
    if (before.g_oReceiveFaxToneData) mt_printf("Detected Tone = %s \r\n", name_of(*before.g_oReceiveFaxToneData));
}

void fax_tone_began(Port port, FaxTone tone) {
    detectors[port].update([&](Detector& detector) { detector.g_oReceiveFaxToneData = tone; });
}

void tone_detected(const dspctl::ToneDetectEvent& event) {
    const auto port = static_cast<Port>(event.connection);
    const uint16_t tone = event.usDetectedTone;
    if (is_sending_digit(port)) {
        mt_printf(" RETURN > port=%d, DetectedTone : %d\r\n", port, tone);
        return;
    }
    mt_printf("[%d]DCTL_TONE_DETECT_EVENT for Connection:%d, tone:%02X\r\n", tick(), port, tone);

    if (tone <= kHashKey) {
        log_trace("%s", start_text(tone));
        log_measurements(event);
        return digit_began(port, digit_of(tone), event.time_stamp);
    }
    switch (tone) {
        case dspctl::kToneAnswer:
            mt_printf("[%d]EventCallback ANS Evt[port=%d]\r\n", tick(), port);
            return fax_tone_began(port, FaxTone::kAnswer);
        case dspctl::kToneCalling:
            mt_printf("[%d]EventCallback CNG Evt[port=%d] \r\n", tick(), port);
            return fax_tone_began(port, FaxTone::kCalling);
        case dspctl::kToneV21Flags:
            mt_printf("[%d]EventCallback V.21[port=%d] \r\n", tick(), port);
            return fax_tone_began(port, FaxTone::kV21Flags);
        case dspctl::kToneEnded:
            log_trace("End of tone detected \n");
            log_measurements(event);
            return tone_ended(port, event.time_stamp);
        default: log_trace("Unknown DTMF digit detected\n");
    }
}

void PrintEventInfo(const dspctl::UndefinedEvent& event) {
    // The first word is the header's reserved one.
    const auto parameters = std::span{event.words}.subspan(event.words.empty() ? 0 : 1);

    log_trace("%s Event, Id : %u\n", event.device_level ? "Device" : "Channel", event.id);
    log_trace("Index : %d, Class : %02x, Type : %02x, Function Code : %04x, Parameters : %zu\n", event.index,
              event.cmdclass, event.cmdtype, event.function, parameters.size());
    for (const uint16_t parameter : parameters) log_trace("%04x \n", parameter);

    if (event.function != kFaxStateIndication || parameters.empty()) return;
    if (parameters[0] == 0) {
        log_trace("Fax State : Idle\n");
    } else {
        log_trace("Fax State : %d\n", parameters[0]);
    }
}

template <int Slot>
void ConnEventCallback_slot(dspctl::DctlEventCode code, const dspctl::DctlEventData& data) {
    log_trace("ConnEventCallback from channel %d\n", Slot);
    EventCallback(code, data);
}

}  // namespace

const PerPort<dspctl::DctlEventCallback> apfnConnEventCallbacks_isdm{
    ConnEventCallback_slot<0>, ConnEventCallback_slot<1>, ConnEventCallback_slot<2>, ConnEventCallback_slot<3>,
    ConnEventCallback_slot<4>, ConnEventCallback_slot<5>, ConnEventCallback_slot<6>, ConnEventCallback_slot<7>,
};

void EventCallback(dspctl::DctlEventCode code, const dspctl::DctlEventData& data) {
    log_trace("####### Inside EventCallback() >>> The Event Code is:%d\n", static_cast<int>(code));

    if (const auto* tone = std::get_if<dspctl::ToneDetectEvent>(&data)) {
        if (tone->connection < core::kMaxChannels) tone_detected(*tone);
    } else if (const auto* undefined = std::get_if<dspctl::UndefinedEvent>(&data)) {
        PrintEventInfo(*undefined);
        log_trace("UNdefined Event Received.\n");
    } else if (const auto* event = std::get_if<dspctl::ConnectionEvent>(&data)) {
        if (code != dspctl::DCTL_TONE_GEN_CMPLT_EVENT || event->connection >= core::kMaxChannels) return;
        const auto port = static_cast<Port>(event->connection);
        note_tone_complete(port);
        log_trace("DCTL_TONE_GEN_CMPLT_EVENT : ConId=%d ################\n", port);
    }
}

void DevEventCallback(dspctl::DctlEventCode /*code*/, const dspctl::DctlEventData& /*data*/) {
    log_trace("Inside Device Level Event Callback\n");
}

void GenericEventCallback(dspctl::DctlEventCode /*code*/, const dspctl::DctlEventData& /*data*/) {
    log_trace("Inside Generic Event Callback\n");
}

std::optional<FaxTone> heard_fax_tone(Port port) { return detectors[port].load().g_oReceiveFaxToneData; }

std::optional<FaxTone> take_fax_tone(Port port) {
    return detectors[port].update([](Detector& detector) -> std::optional<FaxTone> {
        if (!std::exchange(detector.g_bReceiveFaxTone, false)) return std::nullopt;
        return std::exchange(detector.g_oReceiveFaxToneData, std::nullopt);
    });
}

void reset_tone_detection(Port port) { detectors[port].store({}); }

}  // namespace gw::callctl
