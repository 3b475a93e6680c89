// Picks out of a SIP message what identifies its dialog and its transaction. It is no parser of RFC 3261: names must be
// spelled as there and followed by one blank, and lines are not unfolded.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace gw::proxy {

// What a start line says: a method, a status code, or 0 for neither.
using LineCode = uint32_t;

enum Method : LineCode {
    kAck = 10000,
    kBye,
    kCancel,
    kInvite,
    kInfo,
    kMessage,
    kNotify,
    kOptions,
    kPrack,
    kRegister,
    kRefer,
    kSubscribe,
    kUpdate,
};

inline constexpr LineCode kFirstStatus = 100;
inline constexpr LineCode kLastStatus = 699;

constexpr bool is_method(LineCode code) { return code >= kAck && code <= kUpdate; }
constexpr bool is_status(LineCode code) { return code >= kFirstStatus && code <= kLastStatus; }

struct CSeq {
    uint32_t number = 0;
    LineCode method = 0;

    bool operator==(const CSeq&) const = default;
};

// The texts point into the message. What it lacks is empty or 0.
struct SipMessage {
    LineCode code = 0;
    std::string_view call_id{};
    std::string_view from_tag{};
    std::string_view to_tag{};
    CSeq cseq{};

    [[nodiscard]] bool has_all_dialog_parts() const {
        return !call_id.empty() && !from_tag.empty() && cseq.method != 0;
    }
    [[nodiscard]] bool has_any_dialog_part() const { return !call_id.empty() || !from_tag.empty() || cseq.method != 0; }
};

[[nodiscard]] LineCode sip_line_code(std::string_view text);
[[nodiscard]] SipMessage _sip_scan_code(std::string_view text);

// The method with whose name the text begins, or 0.
[[nodiscard]] LineCode _sip_req_string(std::string_view text);

// A method's name; "resp_180" for any other code.
[[nodiscard]] std::array<char, 16> _sip_string_req(LineCode code);

// The symbol hash of the System V ABI.
[[nodiscard]] uint32_t ELFHash(std::string_view text);

}  // namespace gw::proxy
