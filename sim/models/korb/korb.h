// The KORB, as one board sees it. On a thread of its own it answers the board's registrations, sends the tone tables
// and polls; its user sends the other commands and awaits the events.
//
//     Board board{{.speed = 5}};
//     sim::Korb korb;
//     ASSERT_TRUE(korb.await_registration());
//     ASSERT_TRUE(korb.command(2, 187));
//     ASSERT_TRUE(korb.await_event(2, 188));
//
// Any thread may call. Addresses are in host order, and time limits are real time.
#pragma once

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sim/models/korb/gwlnk.h"
#include "sim/models/korb/link.h"

namespace gw::sim {

struct KorbTone {
    uint16_t frequency1 = 0;
    uint16_t frequency2 = 0;
    uint8_t repeat = 0;                // the count plus one; 0 is for ever
    std::array<uint8_t, 8> cadence{};  // on, off, on, off... in units of 20 ms
};

// Tones 0 to 4: dial, ring-back, busy, congestion and call waiting.
[[nodiscard]] std::vector<KorbTone> default_korb_tones();

struct KorbOptions {
    uint32_t address = 0x0A0A0A02;  // 10.10.10.2; its interface gives the MAC and the netmask
    uint32_t board = 0x0A0A0AFD;    // 10.10.10.253, until a registration tells better
    uint8_t system_type = 5;        // 5 RUX, 7 ZT
    bool t38 = false;
    uint8_t slot = 3;

    std::vector<KorbTone> tones = default_korb_tones();
    gwlnk::Octets extra_ies{};  // appended to the call-id set

    bool answers = true;  // registrations, and the polls of a remote board
    bool polls = true;    // every 20 s of the simulation's clock, once the board is registered
};

struct KorbEvent : gwlnk::Message {
    std::optional<unsigned> port;  // the one that has the call id
    uint32_t source = 0;
    bool multicast = false;
};

class Korb {
public:
    using Limit = std::chrono::milliseconds;
    static constexpr Limit kPatience{60'000};

    // Listens from now on. Make it before the board first registers, a second after its start.
    explicit Korb(KorbOptions options = {});
    ~Korb();

    // Waits until the board has gone through one more registration than has been awaited so far. It has then taken
    // the tone tables and is ready for any command.
    [[nodiscard]] bool await_registration(Limit limit = kPatience);

    // Registers the board without being asked; await_registration() tells the outcome.
    void offer_registration();

    // These return when the board's link has acknowledged the command; false if it never does. The board then takes
    // its commands in order, one a tick.
    [[nodiscard]] bool command(unsigned port, uint8_t code, const gwlnk::Octets& body = {});
    [[nodiscard]] bool send(const gwlnk::Message& message);

    // Returns when the board has carried out all commands so far, which a status request behind them proves.
    [[nodiscard]] bool sync(Limit limit = kPatience);

    // Takes the oldest event that matches and has not been taken; others stay for later. Limit 0 only looks.
    [[nodiscard]] std::optional<KorbEvent> await_event(uint8_t code, Limit limit = kPatience);
    [[nodiscard]] std::optional<KorbEvent> await_event(unsigned port, uint8_t code, Limit limit = kPatience);
    [[nodiscard]] std::optional<KorbEvent> await_match(const std::function<bool(const KorbEvent&)>& matches,
                                                       Limit limit = kPatience);

    // Every event so far, taken or not.
    [[nodiscard]] std::vector<KorbEvent> events() const;

    // What the last status event said; stream 1 or 2. Zero before that.
    [[nodiscard]] uint16_t rtp_port(unsigned port, unsigned stream = 1) const;

    [[nodiscard]] static uint32_t call_id(unsigned port) { return 0xC1D00001 + port; }
    [[nodiscard]] gwlnk::Octets mac() const;

    // The body of the call-id set, without the IE that names the board.
    [[nodiscard]] gwlnk::Octets call_id_set() const;

    void set_answering(bool answers);
    void set_polling(bool polls);

    // For faults, batches and multicast commands.
    [[nodiscard]] korb::Link& link();

private:
    class Model;
    std::unique_ptr<Model> model_;
};

}  // namespace gw::sim
