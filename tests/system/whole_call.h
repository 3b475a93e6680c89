// Whole calls, from a phone through all of the firmware to a far party: signalling, protection and speech.
#pragma once

#include <array>
#include <atomic>
#include <memory>

#include "sim/models/korb/calls.h"
#include "tests/system/voice_call.h"

namespace gw::test {

enum class Protection : uint8_t { kNone, kSrtp, kEsp };
enum class End : uint8_t { kPhone, kKorb };

struct CallPlan {
    Protection protection = Protection::kSrtp;
    End caller = End::kPhone;
    End clearer = End::kPhone;
};

// Each port may be driven by a thread of its own.
class CallingBoard : public VoiceBoard {
public:
    using Result = testing::AssertionResult;
    static constexpr unsigned kPorts = 8;

    explicit CallingBoard(sim::BoardOptions options);

    // Dials until the call is answered, a few times at most, as a person would. The KORB then connects the port to a
    // new far party under a new key, and both ends begin to speak.
    [[nodiscard]] Result set_up(unsigned port, CallPlan plan = {});

    // Each end hears the other's tone, which no other port has.
    [[nodiscard]] Result both_hear(unsigned port);

    [[nodiscard]] Result clear(unsigned port, End clearer = End::kPhone);

    // All three.
    [[nodiscard]] Result carry_call(unsigned port, CallPlan plan = {});

    // Of the port's latest call.
    [[nodiscard]] bool was_dropped(unsigned port) const;  // the board has told the KORB that it has lost the phone
    void hang_up_phone(unsigned port);
    [[nodiscard]] sim::q931::CallRecord at_phone(unsigned port);
    [[nodiscard]] sim::far_party::FarParty& far_party(unsigned port) { return *circuits_[port].party; }

    // Attempts that were not answered.
    [[nodiscard]] unsigned redials() const { return redials_; }

    sim::KorbCalls calls;

private:
    struct Circuit {
        uint32_t serial = 0;
        std::string number;  // tells this call from the port's earlier ones, at both ends
        sim::phone::Phone::CallId first_candidate = 0;
        std::unique_ptr<sim::far_party::FarParty> party;
    };

    [[nodiscard]] bool dial(unsigned port, End caller);
    [[nodiscard]] bool connect_voice(unsigned port, Protection protection);
    [[nodiscard]] std::optional<sim::phone::Phone::CallId> phones_call(unsigned port);
    [[nodiscard]] sim::KorbCall at_korb(unsigned port) const;
    [[nodiscard]] std::string story(unsigned port);

    const std::string default_key_;
    std::array<Circuit, kPorts> circuits_;
    std::atomic<uint32_t> serial_{0};
    std::atomic<unsigned> redials_{0};
};

}  // namespace gw::test
