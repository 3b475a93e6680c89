// The driver through its devices. Selectors and register addresses are written as numbers, as its callers know them.
#include <gtest/gtest.h>

#include <cerrno>
#include <numeric>

#include "sim/kernel/syscalls.h"
#include "tests/support/bri_hardware.h"

namespace gw::test {
namespace {

namespace kernel = sim::kernel;

constexpr unsigned kGpio = 245;
// A two-line board answers on 251 but not on 249.
constexpr unsigned kMajors[] = {247, 251, 249, 250};

// Starts at 1 unless told otherwise and wraps after 255, so neighbouring bytes differ in frames of
// any length.
Buffer counting(size_t size, uint8_t first = 1) {
    Buffer bytes(size);
    std::iota(bytes.begin(), bytes.end(), first);
    return bytes;
}

// High byte first: 264 becomes 01 08.
Buffer length_of(size_t size) { return {static_cast<uint8_t>(size >> 8), static_cast<uint8_t>(size)}; }

// A received frame is read as its length, a status byte and its data, three bytes more than the
// frame. FE marks a good one.
Buffer good_record(const Buffer& frame) { return length_of(frame.size()) + hex("FE") + frame; }

// The buffer is exactly as large as the answer should be: a longer copy fails and leaves it as it was.
Buffer read(unsigned major, size_t selector, size_t size) {
    // The filling shows which bytes the driver has written: in an answer of "FF EE EE" it has set
    // the first one only.
    Buffer buffer(size, 0xEE);
    EXPECT_EQ(kernel::read(major, selector, buffer), 0);
    return buffer;
}

void write(unsigned major, size_t selector, const Buffer& data) { EXPECT_EQ(kernel::write(major, selector, data), 0); }

TEST(Module, ATwoLineBoardGetsTwoTransceivers) {
    const BriHardware board{2};
    EXPECT_TRUE(contains(kernel::take_log(), "DSP_M82801 :B \n"));
    EXPECT_EQ(kernel::open(251), 0);
    EXPECT_LT(kernel::open(249), 0);
    EXPECT_EQ(read(kGpio, 16, 1), hex("0B"));
}

// The load is made to fail after 0 to 5 successful allocations, so each step of undoing it is
// reached. In every case no memory may stay allocated and no device registered.
TEST(Module, AFailedLoadAndAnUnloadReleaseEverything) {
    for (int windows = 0; windows < 6; ++windows) {
        kernel::fail_allocations_after(windows);
        EXPECT_EQ(peb_init(), -ENOMEM);
        EXPECT_EQ(kernel::live_allocations(), 0);
        EXPECT_LT(kernel::open(kGpio), 0);
        EXPECT_LT(kernel::open(247), 0);
    }
    // Turns the failing allocations off again for the tests that follow.
    kernel::fail_allocations_after(-1);
    {
        // The block ends the board's life, and with it the module's: interrupt 33 has a handler
        // inside and none after it.
        const BriHardware board;
        kernel::ioctl(kGpio, 96);
        EXPECT_TRUE(kernel::raise_irq(33));
    }
    EXPECT_FALSE(kernel::raise_irq(33));
    EXPECT_EQ(kernel::live_allocations(), 0);
}

TEST(Gpio, CommandsMoveTheirOwnPinsOnly) {
    BriHardware board;
    // The steps build on one another, so their order counts: each value is the whole output after
    // the command. 82 turns 0x98C0 into 0x9880, clearing 0x40 alone, and 81 sets that bit again
    // later. 113 and 1 succeed without moving a pin.
    const std::pair<unsigned, uint32_t> steps[] = {{80, 0x98C0}, {82, 0x9880},  {84, 0x9080},  {81, 0x90C0},
                                                   {85, 0x9040}, {86, 0x90C0},  {118, 0xF0C0}, {117, 0x10C0},
                                                   {83, 0x18C0}, {113, 0x18C0}, {1, 0x18C0}};
    for (const auto& [command, output] : steps) {
        EXPECT_EQ(kernel::ioctl(kGpio, command), 0);
        EXPECT_EQ(board.gpio.output(), output) << command;
    }
    board.gpio.service_switch = true;
    EXPECT_EQ(read(kGpio, 0, 4), hex("3C 01 84 00"));
}

TEST(Gpio, TheMacBlockIsReachedOnlyInsideItsWindow) {
    const BriHardware board;
    uint32_t first_register = 0;
    kernel::attach_registers(0x100DE000, {[&](uint32_t offset) { return first_register + offset; },
                                          [&](uint32_t, uint32_t value) { first_register = value; }});
    kernel::ioctl(kGpio, 114, 0x11223300);
    // The letters are input: the driver finds them in the caller's buffer and overwrites them with
    // the register, low byte first.
    Buffer buffer{'E', 'M', 'A', 'C'};
    kernel::read(kGpio, 16, buffer);
    EXPECT_EQ(buffer, hex("00 33 22 11"));

    kernel::take_log();
    // Only 0x1FC gets through, as 0x11223300 + 0x1FC = 0x112234FC. 0x200 and 0x100000 lie past the
    // window, and a word at 0x1FE would be unaligned and reach over its end.
    for (const uintptr_t offset : {0x1FC, 0x200, 0x1FE, 0x100000}) kernel::ioctl(kGpio, 115, offset);
    EXPECT_EQ(kernel::take_log(), "\nBase+0x01fc = 0x112234fc\n");
}

class Driver : public testing::Test {
protected:
    static constexpr unsigned kLine = 247;

    // The argument has a bit for each line, but the transceivers' register 0x3A is set alike for
    // all of them, so it should be 0xFF or 0. The F states are tested with 0xFF and the G states
    // with 0. Command 96 comes last, when the transceivers have their settings.
    void start(uint8_t t_interfaces) {
        write(kGpio, 8, {t_interfaces});
        for (const unsigned major : kMajors) {
            write(major, 0x3A, {static_cast<uint8_t>(t_interfaces != 0 ? 1 : 3)});
            write(major, 0x20, hex("03"));
            write(major, 0x70, hex("0B"));
            write(major, 0x51, hex("10"));
            write(major, 0x60, hex("6E"));
        }
        kernel::ioctl(kGpio, 96);
    }

    void start_active() {
        start(0);
        board.plug(0);
        write(kLine, 0x2E, hex("8E"));
        run(50);
    }

    void run(unsigned milliseconds) {
        while (milliseconds-- != 0) board.chips.tick();
    }

    // The tick after the code gives the chip and the interrupt handler their turn, so the state
    // can be read at once.
    void indicate(uint8_t code, unsigned line = 0) {
        board.tell({std::to_string(line), "indicate", std::to_string(code)});
        run(1);
    }

    // Reading takes entries out of the driver's queue, so a second call gives only what came
    // since. The code is the middle byte; FF in the first means that the queue is empty.
    static Buffer primitives() {
        Buffer codes;
        for (Buffer entry; (entry = read(kLine, 162, 3))[0] != 0xFF;) codes.push_back(entry[1]);
        return codes;
    }

    // A count can mean one thing for reading and another for writing: reading 163 gives the state,
    // while writing 163 sends a B-channel frame.
    static uint8_t state() { return read(kLine, 163, 3)[1]; }
    uint32_t clock_pins() const { return board.gpio.output() & 0x7000; }

    BriHardware board;
};

// The order is the driver's own numbering, as the values are written to it and read back: F1 is 0
// and G1 is 8.
enum : uint8_t { F1, F2, F3, F4, F5, F6, F7, F8, G1, G2, G3, G4 };

TEST_F(Driver, IndicationsMoveTheLineStates) {
    const struct {
        uint8_t from;
        const char* codes;
        uint8_t to;
        const char* primitives;
    } rows[] = {
        {F1, "80 C0", F1, ""},      {F2, "70", F3, ""},       {F2, "F0", F3, ""},       {F3, "80 C0", F7, "00"},
        {F4, "40", F5, ""},         {F5, "C0", F7, "00"},     {F4, "D0", F7, "00"},     {F6, "00", F3, "02 01"},
        {F6, "50", F3, "02 01"},    {F6, "40 40", F8, ""},    {F7, "40 C0 40", F8, ""}, {F7, "40 D0 40 30", F7, ""},
        {F7, "80", F6, ""},         {F7, "C0 A0 10", F7, ""}, {F7, "F0", F3, "02 01"},  {F8, "70", F3, "02 01"},
        {F8, "C0", F7, "00"},       {G1, "80 C0", G3, "00"},  {G1, "C0 10 F0", G1, ""}, {G3, "10", G2, "02"},
        {G3, "40 C0", G3, "02 00"}, {G4, "80 C0", G4, ""},    {G4, "10", G1, ""},
    };
    // A row sets the state directly, plays its codes one after another and checks the last state
    // and all primitives on the way. From G3, "40 C0" ends in G3 again, and only the primitives 02
    // 00 show that the line was lost in between. Reading them also empties the queue for the next
    // row.
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.from) + ": " + row.codes);
        start(row.from < G1 ? 0xFF : 0x00);
        write(kLine, 162, {row.from});
        for (const uint8_t code : hex(row.codes)) indicate(code);
        EXPECT_EQ(state(), row.to);
        EXPECT_EQ(to_hex(primitives()), row.primitives);
    }
}

TEST_F(Driver, DeactivationWaitsForTDrAndNeedsTheSignalToBeStillAbsent) {
    start(0xFF);
    write(kLine, 162, {F7});
    indicate(0x00);
    // The request to start the timer is handed out once: the second read finds it gone.
    EXPECT_EQ(read(kLine, 165, 3), hex("00 01 00"));
    EXPECT_EQ(read(kLine, 165, 3), hex("00 00 00"));

    indicate(0xC0);
    // An empty write to 165 reports that the timer has run out. The signal came back with C0
    // before that, so the line stays in F7; the second time it is still absent, and the line goes
    // down.
    write(kLine, 165, {});
    EXPECT_EQ(state(), F7);

    indicate(0x00);
    write(kLine, 165, {});
    EXPECT_EQ(state(), F3);
    EXPECT_EQ(primitives(), hex("02 01"));
    // The simulator answers in decimal, so this is 0x0E.
    EXPECT_EQ(board.tell({"0", "register", "0x2E"}), "14");
}

TEST_F(Driver, TheT1RequestStandsUntilTheLineIsActive) {
    start(0);
    indicate(0x80);
    // Unlike the request for TDr, this one is not used up by reading. Once the line is active, the
    // next read reports the stop, and those after it report FF, nothing to do.
    for (int reads = 0; reads < 2; ++reads) EXPECT_EQ(read(kLine, 166, 3), hex("00 01 00"));
    indicate(0xC0);
    EXPECT_EQ(read(kLine, 166, 3), hex("00 00 00"));
    EXPECT_EQ(read(kLine, 166, 3), hex("00 FF 00"));
}

TEST_F(Driver, ATerminalPluggedInDuringG4IsFoundByTheNextActivation) {
    start(0);
    write(kLine, 0x2E, hex("8E"));
    write(kLine, 162, {G4});
    board.plug(0);
    run(50);
    // The terminal alone does not move the driver out of G4.
    EXPECT_EQ(state(), G4);

    // From G2, a new activation command must notice the terminal that is already there, although
    // it is not plugged in again.
    write(kLine, 162, {G2});
    write(kLine, 0x2E, hex("8E"));
    run(50);
    EXPECT_EQ(state(), G3);
    EXPECT_EQ(primitives(), hex("00"));
}

TEST_F(Driver, TheClockNeverStaysOnALineThatIsDown) {
    start(0xFF);
    for (const unsigned line : {1, 0, 2}) indicate(0xC0, line);
    EXPECT_EQ(clock_pins(), 0x2000U);
    indicate(0xF0, 1);
    EXPECT_EQ(clock_pins(), 0x4000U);  // the highest of the active lines
    indicate(0xC0, 3);
    EXPECT_EQ(clock_pins(), 0x6000U);
    indicate(0xF0, 3);
    EXPECT_EQ(clock_pins(), 0x4000U);
    for (const unsigned line : {2, 0}) indicate(0xF0, line);
    EXPECT_NE(clock_pins() & 0x1000, 0U);
}

// What differs between the D and the B channel, so that the same frame tests run on both.
// ring_holds is the number of frames kept while nobody takes them, and nothing is what a read of
// three bytes gives when none is waiting.
struct Channel {
    const char* name;
    LineRecord kind;
    size_t read_selector;
    size_t write_selector;
    size_t command_register;
    size_t longest;
    size_t ring_holds;
    const char* nothing;
    std::vector<size_t> sizes;
};

class Frames : public Driver, public testing::WithParamInterface<Channel> {
protected:
    void SetUp() override { start_active(); }

    static void send(const Buffer& frame) { write(kLine, GetParam().write_selector, length_of(frame.size()) + frame); }
    void arrive(const Buffer& frame) { board.chips.receive(0, GetParam().kind, frame); }
    void fault(const char* which) { board.tell({"0", GetParam().name, which}); }

    // On an ISDN line a D channel carries 2 bytes in a millisecond and a B channel 8, so the
    // longest frames need 132 and 188 ms. The 600 ticks leave room for a full ring.
    std::vector<Buffer> sent() {
        run(600);
        return board.take_sent(0, GetParam().kind);
    }

    // Records are read in order and at their exact size; the last read must find the ring empty,
    // so a surplus record fails the test too.
    void expect_records(const std::vector<Buffer>& records) {
        run(600);
        for (const Buffer& record : records) EXPECT_EQ(read(kLine, GetParam().read_selector, record.size()), record);
        EXPECT_EQ(to_hex(read(kLine, GetParam().read_selector, 3)), GetParam().nothing);
    }
};

INSTANTIATE_TEST_SUITE_P(
    Isdnio, Frames,
    testing::Values(
        Channel{"d", LineRecord::kDFrame, 161, 161, 0x21, 264, 9, "FF EE EE", {1, 31, 32, 33, 64, 255, 256, 264}},
        Channel{"b", LineRecord::kB2Frame, 164, 163, 0x71, 1504, 4, "FF FF EE", {0, 15, 16, 33, 799, 800, 1504}}),
    [](const auto& row) { return row.param.name; });

TEST_P(Frames, OfEverySizePassIntact) {
    for (const size_t size : GetParam().sizes) {
        SCOPED_TRACE(size);
        send(counting(size));
        EXPECT_EQ(sent(), std::vector<Buffer>{counting(size)});
        arrive(counting(size));
        expect_records({good_record(counting(size))});
    }
    // No frame may have been turned away because the line was thought inactive.
    EXPECT_FALSE(contains(kernel::take_log(), "Not Act"));
}

TEST_P(Frames, ThatAreTooLongAreNotSentAndArriveMarked) {
    const size_t longest = GetParam().longest;
    for (const size_t size : {longest + 1, longest + 256, 2 * longest}) {
        SCOPED_TRACE(size);
        send(counting(size));
        EXPECT_TRUE(sent().empty());
        arrive(counting(size));
        arrive(hex("01 02"));
        // The frame is cut to the longest length and has the status 01 in place of FE. On the D
        // channel that is 01 08 01 and 264 bytes, whatever the real length was. The short frame
        // behind it arrives whole.
        expect_records({length_of(longest) + hex("01") + counting(longest), hex("00 02 FE 01 02")});
    }
}

TEST_P(Frames, QueueInOrderAndAFullRingDropsTheNewOnes) {
    std::vector<Buffer> kept;
    std::vector<Buffer> records;
    // Two frames more than the ring holds, 11 on the D channel, are queued each way without a tick
    // between them. Long and short ones take turns, and each begins with its own number, so a swap
    // or a mix-up shows.
    for (uint8_t number = 0; number < GetParam().ring_holds + 2; ++number) {
        const Buffer frame = counting(number % 2 == 0 ? 70 : 4, number);
        send(frame);
        arrive(frame);
        if (number >= GetParam().ring_holds) continue;
        kept.push_back(frame);
        records.push_back(good_record(frame));
    }
    EXPECT_EQ(sent(), kept);
    expect_records(records);
}

TEST_P(Frames, ThatAreDamagedLeaveNoTraceOnTheNext) {
    for (const char* damage : {"bad-crc", "overflow"}) {
        fault(damage);
        // A damaged frame leaves no record at all, not even a marked one, although this one is too
        // long as well. The first record read belongs to the frame after it.
        arrive(counting(GetParam().longest + 40));
        arrive(counting(40));
        expect_records({good_record(counting(40))});
    }
}

TEST_P(Frames, CutOffByAResetDoNotLeaveTheirRestBehind) {
    send(counting(100));
    arrive(counting(200));
    // Stops in the middle of both frames: at the usual ISDN rates about 40 bytes have passed on
    // either channel.
    run(GetParam().kind == LineRecord::kDFrame ? 20 : 5);
    write(kLine, GetParam().command_register, hex("41"));
    EXPECT_TRUE(sent().empty());

    fault("underrun");
    send(counting(100));
    EXPECT_TRUE(sent().empty());

    send(counting(50));
    arrive(counting(50));
    // Neither the rest of the cut-off frames nor the one lost to the underrun may appear before or
    // inside the new ones.
    EXPECT_EQ(sent(), std::vector<Buffer>{counting(50)});
    expect_records({good_record(counting(50))});
}

TEST_P(Frames, DoNotHangTheWriterOnAFifoThatStaysBusy) {
    fault("stuck");
    // The point is that this write returns at all; the frame itself is lost.
    send(counting(5));
    EXPECT_TRUE(sent().empty());
}

// The reset raises XPR, which is still pending when the writer has filled the FIFO again.
TEST_P(Frames, SurviveAStalePoolReadyInterrupt) {
    write(kLine, GetParam().command_register, hex("01"));
    send(counting(100));
    EXPECT_EQ(sent(), std::vector<Buffer>{counting(100)});
}

TEST_F(Driver, TheBChannelInitDropsWhatWaitsAndLeavesTheDChannelAlone) {
    start_active();
    board.chips.receive(0, LineRecord::kB2Frame, counting(40));
    board.chips.receive(0, LineRecord::kDFrame, counting(20));
    run(600);
    // An empty write to 164 is the init. The ticks before it have brought both frames into their
    // rings, so there is something to drop and something to keep.
    write(kLine, 164, {});
    EXPECT_EQ(to_hex(read(kLine, 164, 3)), "FF FF EE");
    EXPECT_EQ(read(kLine, 161, 23), good_record(counting(20)));

    // The B channel works in both directions straight after the init.
    write(kLine, 163, length_of(30) + counting(30));
    board.chips.receive(0, LineRecord::kB2Frame, counting(30));
    run(600);
    EXPECT_EQ(board.take_sent(0, LineRecord::kB2Frame), std::vector<Buffer>{counting(30)});
    EXPECT_EQ(read(kLine, 164, 33), good_record(counting(30)));
}

TEST_F(Driver, AByteCountThatCannotBeRightDropsTheFrame) {
    start(0);
    std::array<uint8_t, 512> registers{};
    kernel::attach_registers(0x11400000, {[&](uint32_t offset) { return registers[offset]; }, [](auto, auto) {}});
    const auto interrupt = [&](uint8_t cause, uint8_t count) {
        registers[0x60] = 0x01;
        registers[0x20] = cause;
        registers[0x26] = count;
        registers[0x28] = 0x20;
        board.gpio.interrupt_requests = 1;
        kernel::raise_irq(33);
    };
    interrupt(0x80, 0);
    interrupt(0x40, 0);
    interrupt(0x80, 20);  // less than the pool that has been read
    // None of the three interrupts has left a record.
    EXPECT_EQ(read(kLine, 161, 1), hex("FF"));
    interrupt(0x80, 3);
    // A count of 3 gives a frame of 2 bytes, as the count includes one byte more than the frame.
    // Nothing from the dropped ones is in front of it.
    EXPECT_EQ(read(kLine, 161, 5), hex("00 02 FE 00 00"));
}

TEST_F(Driver, OtherCountsAreRegisterAddressesInsideTheWindow) {
    // Reading 166 gives the T1 request, but writing it reaches the register of that number. The
    // simulator's answer is decimal: 0x5A is 90.
    write(kLine, 166, hex("5A"));
    EXPECT_EQ(board.tell({"0", "register", "166"}), "90");
    write(kLine, 511, hex("77"));
    EXPECT_EQ(read(kLine, 511, 1), hex("77"));
    // 511 is the last address inside the window. Past it a write still reports success but stores
    // nothing, and a read gives 00.
    write(kLine, 1023, hex("11"));
    EXPECT_EQ(read(kLine, 1023, 1), hex("00"));
}

}  // namespace
}  // namespace gw::test
