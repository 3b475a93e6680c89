#include "kmod/isdnio/hdlc.h"

#include <algorithm>

#include "common/abi/peb3086.h"
#include "kmod/isdnio/registers.h"
#include "kmod/isdnio/ring.h"

namespace gw::isdnio {
namespace {

namespace peb = abi::peb;

constexpr size_t kTransmitPiece = 32;

// A FIFO that is still busy after this is left to the XPR interrupt, since the poll keeps interrupts off.
constexpr unsigned kWritablePolls = 4;
constexpr unsigned kPollDelayUs = 5;

struct Controller {
    Channel channel;
    uint8_t fifo;
    uint8_t status;
    uint8_t command;
    uint8_t count_low;
    uint8_t count_high;
    uint8_t frame_status;
    uint8_t pool_size;
};

constexpr Controller kDController{Channel::kD, peb::RFIFOD, peb::STARD, peb::CMDRD,
                                  peb::RBCLD,  peb::RBCHD,  peb::RSTAD, 32};
constexpr Controller kBController{Channel::kB, peb::RFIFOB, peb::STARB, peb::CMDRB,
                                  peb::RBCLB,  peb::RBCHB,  peb::RSTAB, 16};

template <size_t Capacity>
struct FrameBuffer {
    bool too_long;    // received only: buf holds the start of it
    uint16_t length;  // of a whole frame
    uint16_t addr;    // the bytes that have passed the FIFO so far
    std::array<uint8_t, Capacity> buf;
};

using DEV_PEB_buf = FrameBuffer<abi::kMaxDFrame>;
using DEV_BCH_buf = FrameBuffer<abi::kMaxBFrame>;

std::array<Ring<DEV_PEB_buf, 10>, kMaxLines> DEV_T_L1_PEB_rx_buf;
std::array<Ring<DEV_PEB_buf, 10>, kMaxLines> DEV_T_L1_PEB_tx_buf;
std::array<Ring<DEV_BCH_buf, 5>, kMaxLines> DEV_T_L1_BCH_rx_buf;
std::array<Ring<DEV_BCH_buf, 5>, kMaxLines> DEV_T_L1_BCH_tx_buf;

// One controller of one line, with its rings.
template <typename FrameRing>
class Hdlc {
public:
    Hdlc(uint8_t line, const Controller& chip, FrameRing& received, FrameRing& to_send)
        : line_(line), chip_(chip), received_(received), to_send_(to_send) {}

    void reset_transmission() { to_send_.clear(); }

    void reset_reception() {
        received_.clear();
        restart_reception();
    }

    void command(uint8_t bits) {
        if ((bits & peb::XRES) != 0) reset_transmission();
        if ((bits & peb::RRES) != 0) restart_reception();
        PEB_write(line_, chip_.command, bits);
    }

    void send(Bytes frame) {
        auto& entry = to_send_.next();
        entry.length = static_cast<uint16_t>(copy_bytes(entry.buf, frame));
        entry.addr = 0;

        const bool idle = to_send_.empty();
        to_send_.publish();
        if (idle && await_writable()) send_piece();
    }

    [[nodiscard]] bool frame_waiting() const { return !received_.empty(); }

    bool take(abi::PEB_RX_FRAME_REC& record) {
        if (received_.empty()) return false;
        const auto& entry = received_.oldest();
        store_be16(record.length, entry.length);
        record.status = entry.too_long ? abi::FrameStatus::kTooLong : abi::FrameStatus::kGood;
        copy_bytes(record.frame, Bytes{entry.buf}.first(entry.length));
        received_.drop_oldest();
        return true;
    }

    void serve(uint8_t causes) {
        if ((causes & peb::RME) != 0) {
            receive_end();
        } else if ((causes & peb::RPF) != 0) {
            receive(chip_.pool_size);
            command(peb::RMC);
        }
        if ((causes & peb::XPR) != 0) continue_sending();
        if ((causes & peb::RFO) != 0) {
            command(peb::RMC);
            command(peb::kResetController);
        }
        if ((causes & peb::XDU) != 0) command(peb::kResetController);
    }

private:
    static constexpr size_t kMaxByteCount = 0xFFF;

    [[nodiscard]] uint8_t read(uint8_t address) const { return PEB_read(line_, address); }
    [[nodiscard]] bool writable() const { return (read(chip_.status) & peb::XFW) != 0; }

    [[nodiscard]] bool await_writable() const {
        for (unsigned poll = 0; poll < kWritablePolls; ++poll) {
            if (writable()) return true;
            gwk_delay_us(kPollDelayUs);
        }
        return false;
    }

    void send_piece() {
        auto& entry = to_send_.oldest();
        const size_t end = std::min<size_t>(entry.length, entry.addr + kTransmitPiece);
        while (entry.addr < end) PEB_write(line_, chip_.fifo, entry.buf[entry.addr++]);

        const bool last = end == entry.length;
        if (last) to_send_.drop_oldest();
        command(last ? peb::XTF | peb::XME : peb::XTF);
    }

    // An XPR may be stale: a writer can have filled the FIFO again while the interrupt was kept out.
    void continue_sending() {
        const uint8_t status = read(chip_.status);
        if (to_send_.empty() || (status & peb::XFW) == 0) return;
        if (chip_.channel == Channel::kB && (status & peb::XACI) == 0) gwk_printk("B_TR Not Act\n");
        send_piece();
    }

    void restart_reception() {
        received_.next().too_long = false;
        received_.next().addr = 0;
    }

    // Stores what fits. The rest stays in the FIFO, for RMC to discard.
    void receive(size_t count) {
        auto& entry = received_.next();
        const size_t end = std::min(entry.addr + count, kMaxByteCount);
        for (size_t at = entry.addr; at < std::min(end, entry.buf.size()); ++at) entry.buf[at] = read(chip_.fifo);
        entry.too_long = entry.too_long || end > entry.buf.size();
        entry.addr = static_cast<uint16_t>(end);
    }

    // The byte count is that of the whole frame and one status byte behind it.
    void receive_end() {
        auto& entry = received_.next();
        const uint8_t high = read(chip_.count_high);
        const uint8_t low = read(chip_.count_low);
        const size_t count = (high << 8 | low) & kMaxByteCount;

        if (count > entry.addr) {
            receive(count - 1 - entry.addr);
            entry.length = static_cast<uint16_t>(std::min<size_t>(entry.addr, entry.buf.size()));
            if ((read(chip_.frame_status) & peb::kCrcCorrect) != 0) received_.publish();
        } else if (count == 0 && chip_.channel == Channel::kB) {
            gwk_printk("[L1_Int B-CH RECVED RME MSG %d %d %x %x\n", 0xFFFF, entry.addr, high, low);
        }
        restart_reception();
        command(peb::RMC);
    }

    uint8_t line_;
    const Controller& chip_;
    FrameRing& received_;
    FrameRing& to_send_;
};

template <typename Action>
auto with_controller(uint8_t line, Channel channel, Action action) {
    if (channel == Channel::kD) {
        return action(Hdlc{line, kDController, DEV_T_L1_PEB_rx_buf[line], DEV_T_L1_PEB_tx_buf[line]});
    }
    return action(Hdlc{line, kBController, DEV_T_L1_BCH_rx_buf[line], DEV_T_L1_BCH_tx_buf[line]});
}

}  // namespace

void reset_rings(uint8_t line, Channel channel) {
    with_controller(line, channel, [](auto hdlc) {
        hdlc.reset_transmission();
        hdlc.reset_reception();
    });
}

void DEV_InitPEBTxBuffer(uint8_t line) {
    with_controller(line, Channel::kD, [](auto hdlc) { hdlc.reset_transmission(); });
}

void DEV_BCH_InitBCHTxBuffer(uint8_t line) {
    with_controller(line, Channel::kB, [](auto hdlc) { hdlc.reset_transmission(); });
}

void DEV_BCH_InitBCHRxBuffer(uint8_t line) {
    with_controller(line, Channel::kB, [](auto hdlc) { hdlc.reset_reception(); });
}

void command_controller(uint8_t line, Channel channel, uint8_t command) {
    with_controller(line, channel, [=](auto hdlc) { hdlc.command(command); });
}

void send_frame(uint8_t line, Channel channel, Bytes frame) {
    with_controller(line, channel, [=](auto hdlc) { hdlc.send(frame); });
}

bool frame_waiting(uint8_t line, Channel channel) {
    return with_controller(line, channel, [](auto hdlc) { return hdlc.frame_waiting(); });
}

bool take_frame(uint8_t line, Channel channel, abi::PEB_RX_FRAME_REC& record) {
    return with_controller(line, channel, [&](auto hdlc) { return hdlc.take(record); });
}

void DEV_L1_IntHdlcProcess(uint8_t line, uint8_t causes) {
    with_controller(line, Channel::kD, [=](auto hdlc) { hdlc.serve(causes); });
}

void DEV_BCH_IntBchHdlcProcess(uint8_t line, uint8_t causes) {
    with_controller(line, Channel::kB, [=](auto hdlc) { hdlc.serve(causes); });
}

}  // namespace gw::isdnio
