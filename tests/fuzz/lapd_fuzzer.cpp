// Layers 1 and 2 under any sequence of frames, TEI management, requests, line events, B-channel commands and time.
//
// All of that happens on line 0. There, and on line 1, a bystander with TEI 5 has a link of its own. It must keep it,
// unless a TEI management message or an event of the line has rightly taken it.
#include <fuzzer/FuzzedDataProvider.h>

#include "app/isdn/l1l2/b_channel.h"
#include "app/isdn/l1l2/lapd/data_link.h"
#include "tests/support/bri_stack.h"

namespace gw::test {
namespace {

constexpr uint8_t kBystander = 5;
constexpr uint8_t kTeis[] = {0, 1, 64, 65, 66, 67, 126, 127};
constexpr uint8_t kControls[] = {0x00, 0x02, 0x01, 0x05, 0x09, 0x03, 0x0F, 0x1F, 0x53, 0x63, 0x73, 0x7F, 0x87, 0xAF};

class Run {
public:
    explicit Run(FuzzedDataProvider& input) : input_(input) {
        for (const unsigned line : {0, 1}) {
            stack_.plug(line);
            if (!options_.user_side) stack_.chips.receive(line, LineRecord::kDFrame, hex("00 0B 7F"));
        }
        stack_.run(80);
        isdn::ppp_enable(0);
    }

    void step() {
        switch (input_.ConsumeIntegralInRange(0, 7)) {
            case 0: arrive(link_frame()); break;
            case 1: arrive(tei_frame()); break;
            case 2: arrive(any_bytes(600)); break;
            case 3: request(); break;
            case 4: line_event(); break;
            case 5: callctl::Cmd_Bch_Data(0, any_bytes(1700)); break;
            case 6: stack_.chips.receive(0, LineRecord::kB1Frame, any_bytes(1700)); break;
            default: skip_time(); break;
        }
        stack_.run(20);
    }

    void check_bystanders() const {
        if (options_.user_side || skipped_ms_ > kQuietMs) return;
        for (const uint8_t line : {0, 1}) {
            const isdn::DataLink* link = isdn::L2_GetMyCB(line, kBystander);
            const bool kept = link != nullptr && link->state == isdn::LinkState::Mfe;
            if (!kept && (line == 1 || !bystander_concerned_)) std::abort();
        }
    }

    static constexpr unsigned kMaxSteps = 100;

private:
    // With the steps' own time this stays below T203, which the bystanders would have to answer.
    static constexpr unsigned kQuietMs = 6000;

    uint8_t byte() { return input_.ConsumeIntegral<uint8_t>(); }
    uint8_t tei_octet() { return static_cast<uint8_t>(input_.PickValueInArray(kTeis) << 1 | 1); }

    Buffer any_bytes(size_t longest) {
        Buffer bytes = input_.ConsumeBytes<uint8_t>(10);
        bytes.resize(input_.ConsumeBool() ? byte() % 11 : input_.ConsumeIntegralInRange<size_t>(0, longest));
        return bytes;
    }

    Buffer link_frame() {
        Buffer frame{static_cast<uint8_t>(byte() & 2), tei_octet(), input_.PickValueInArray(kControls)};
        if ((frame[2] & 3) != 3) frame.push_back(byte() & 7);
        return frame;
    }

    // Now and then with the Ri of the board's own last message, which a blind guess would never hit.
    Buffer tei_frame() {
        Buffer frame{0xFC, 0xFF, 0x03, 0x0F, 0, 0, static_cast<uint8_t>(byte() & 7), tei_octet()};
        for (const Buffer& sent : stack_.take_sent(0)) {
            if (sent.size() == frame.size()) std::copy_n(&sent[4], 2, &frame[4]);
        }
        return frame;
    }

    void arrive(const Buffer& frame) {
        const bool management = frame.size() >= 8 && frame.size() <= 264 && frame[0] >> 2 == 63;
        bystander_concerned_ = bystander_concerned_ || management || (frame.size() > 1 && frame[1] >> 1 == kBystander);
        stack_.chips.receive(0, LineRecord::kDFrame, frame);
    }

    void request() {
        const uint8_t tei = input_.ConsumeBool() ? isdn::kNoTei : input_.PickValueInArray(kTeis);
        BriStack::request(0, tei, isdn::MailboxId{input_.ConsumeIntegralInRange<uint8_t>(11, 17)}, any_bytes(268));
    }

    void line_event() {
        bystander_concerned_ = true;
        if (input_.ConsumeBool()) {
            stack_.plug(0, byte() & 1);
        } else {
            stack_.tell({"0", "indicate", std::to_string(byte())});
        }
    }

    void skip_time() {
        const unsigned milliseconds = byte() * 40U;
        skipped_ms_ += milliseconds;
        sim::clock::advance(std::chrono::milliseconds{milliseconds});
    }

    FuzzedDataProvider& input_;
    const BriOptions options_{input_.ConsumeBool(),
                              input_.ConsumeBool() ? callctl::TeiMode::kFixed : callctl::TeiMode::kAutomatic, 2};
    BriStack stack_{options_};
    bool bystander_concerned_ = false;
    unsigned skipped_ms_ = 0;
};

}  // namespace
}  // namespace gw::test

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input{data, size};
    gw::test::Run run{input};
    for (unsigned step = 0; step < gw::test::Run::kMaxSteps && input.remaining_bytes() != 0; ++step) run.step();
    run.check_bystanders();
    return 0;
}
