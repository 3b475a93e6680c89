// The lower half of the phone model: what is plugged into a line, up to and including layer 2. It is a terminal or an
// exchange, with TEI management and data links after Q.921, and with both B channels. Phone (phone.h) adds Q.931.
//
//     Station terminal{board.path("line0")};
//     terminal.send_message(hex("08 01 01 05 04 03 80 90 A3"));    // gets a TEI and a link first
//     ASSERT_TRUE(wait_until([&] { return terminal.all_acknowledged(); }));
//
// Every call is thread-safe and none waits.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <thread>
#include <vector>

#include "sim/models/phone/data_link.h"
#include "sim/models/phone/line_socket.h"

namespace gw::sim::phone {

enum class BChannel : uint8_t { kB1, kB2 };

struct StationOptions {
    Side side = Side::kTerminal;

    // A terminal's own TEI, or the one that an exchange takes its terminal to have (point-to-point: 0).
    std::optional<uint8_t> fixed_tei{};

    LinkParameters link{};

    // False: the owner calls pass().
    bool own_thread = true;
};

// How a station misbehaves. All of it concerns the D channel.
struct Faults {
    enum class Fate : uint8_t { kPass, kLose, kDouble };
    using Filter = std::function<Fate(Bytes frame)>;  // runs under the station's lock

    bool silent = false;             // sends nothing of its own and heeds nothing; frames are still recorded
    bool refuse_links = false;       // answers SABME with DM
    bool busy = false;               // answers I frames with RNR
    bool deny_tei = false;           // an exchange: answers identity requests with identity denied
    bool ignore_tei_checks = false;  // a terminal
    clock::Duration delay{};         // before each frame that it sends
    Filter sending{};
    Filter receiving{};
};

class Station {
public:
    // Plugs in as soon as the socket takes a connection, and again whenever the board has restarted.
    explicit Station(std::filesystem::path line, StationOptions options = {});

    // On one end of a SEQPACKET socket pair.
    explicit Station(platform::Descriptor socket, StationOptions options = {});

    // Layer 1. A terminal keeps its TEI while it is unplugged.
    void unplug();
    void plug_in();
    [[nodiscard]] bool plugged_in() const;

    void set_faults(Faults faults);

    // A terminal's own TEI; for an exchange, that of the terminal which it last gave one to or heard from.
    [[nodiscard]] std::optional<uint8_t> tei() const;

    // TEI management (5.3): the first three for a terminal, the others for an exchange.
    void request_tei();
    void verify_tei();
    void forget_tei();
    void check_tei(uint8_t tei = kGroupTei);
    void remove_tei(uint8_t tei = kGroupTei);

    // The data link of tei(). Without a TEI the request waits for one, which a terminal then asks for.
    void establish();
    void release();
    void send_message(Bytes message);
    [[nodiscard]] bool established() const;
    [[nodiscard]] bool all_acknowledged() const;

    // A UI frame to all terminals.
    void broadcast(Bytes message);

    // The layer-3 messages received so far, in I and UI frames.
    [[nodiscard]] std::vector<Octets> messages() const;

    // The same and the links' changes, since the last call.
    [[nodiscard]] std::vector<Indication> take_indications();

    // D-channel frames as they stand on the line, past layer 2 and all faults.
    void send_frame(Bytes frame);
    [[nodiscard]] std::vector<Octets> frames() const;

    // HDLC frames on a B channel.
    void send_b_frame(BChannel channel, Bytes frame);
    [[nodiscard]] std::vector<Octets> b_frames(BChannel channel) const;

    // G.711 on a B channel. A voice is asked for 8000 samples a second, under the station's lock; an empty one ends
    // the speaking. Of what was heard and not taken, at least the last minute is kept.
    using Voice = std::function<void(MutableBytes samples)>;
    void speak(BChannel channel, Voice voice);
    void send_samples(BChannel channel, Bytes samples);
    [[nodiscard]] Octets take_samples(BChannel channel);

    // Takes what has arrived and runs the timers.
    void pass();

    // Until something arrives or the timers need another look.
    void wait() const;

private:
    // 5.3.6.5
    enum class Identity : uint8_t { kRequest = 1, kAssigned, kDenied, kCheckRequest, kCheckResponse, kRemove, kVerify };

    struct Bearer {
        std::vector<Octets> frames;
        Octets heard;
        Voice voice;
        clock::Duration spoken_until{};
    };

    void start();
    void on_record(LineRecord record);
    void on_frame(Bytes octets);
    void transmit(const Frame& frame);
    void indicate(Indication indication);
    void send_voice(BChannel channel);
    void abandon_links();
    [[nodiscard]] const DataLink* current_link() const;
    DataLink& link_of(uint8_t tei);

    // tei_management.cpp
    void on_management(Bytes message);
    void as_terminal(Identity type, uint16_t reference, uint8_t tei);
    void as_exchange(Identity type, uint16_t reference, uint8_t tei);
    void send_identity(Identity type, uint16_t reference, uint8_t tei);
    void ask_for_tei();
    void on_t202();
    void take_tei(uint8_t tei);
    void drop_tei(uint8_t tei);

    const std::filesystem::path path_;
    const StationOptions options_;

    mutable std::mutex mutex_;
    LineSocket socket_;
    bool unplugged_ = false;
    Faults faults_;

    std::optional<uint8_t> tei_;
    std::map<uint8_t, DataLink> links_;
    std::minstd_rand random_{std::random_device{}()};
    uint16_t reference_ = 0;
    unsigned identity_requests_ = 0;
    clock::Timer t202_;

    // What waits for a TEI.
    bool link_wanted_ = false;
    std::vector<Octets> unsent_;

    std::vector<Octets> frames_;
    std::vector<Octets> messages_;
    std::vector<Indication> indications_;
    std::array<Bearer, 2> bearers_;

    std::jthread thread_;
};

}  // namespace gw::sim::phone
