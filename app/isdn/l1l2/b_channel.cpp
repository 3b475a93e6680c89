#include "app/isdn/l1l2/b_channel.h"

#include <utility>
#include <vector>

#include "app/callctl/board/isdn_commands.h"
#include "app/callctl/gwlnk/codes.h"
#include "app/callctl/gwlnk/sender.h"
#include "app/core/board.h"
#include "app/core/console/print.h"
#include "app/isdn/l1l2/transceiver.h"
#include "common/abi/peb3086.h"

namespace gw::isdn {
namespace {

namespace peb = abi::peb;

// The first byte of a GWS_BCH_DATA body.
enum class More : uint8_t { kLastPart = 0, kRestFollows = 1 };

constexpr size_t kMaxEventData = 800;

// Values of BCH_CR: the B channel that the HDLC controller serves.
constexpr uint8_t kServeNone = 0x00;
constexpr uint8_t kServeB1 = 0x08;
constexpr uint8_t kServeB2 = 0x10;

constexpr uint8_t kHdlcCausesUnmasked = 0x0B;

// The first part of a frame, by line.
std::array<std::vector<uint8_t>, core::kMaxLines> bch_data_buffer;

uint8_t line_of(uint8_t circuit) { return circuit / 2; }

void send_event(More more, Bytes data) {
    std::array<uint8_t, 1 + kMaxEventData> body;
    ByteWriter writer{body};
    writer.u8(raw(more)).bytes(data);
    callctl::ISDB_SendEventToKORP(callctl::g_PPPch, callctl::GWS_BCH_DATA, writer.written());
}

// The KORB expects a second event, if only an empty one, behind every full one.
void L2_DequeueBCHPEBRxQueue(uint8_t line) {
    abi::PEB_RX_FRAME_REC record;
    const auto frame = read_frame(line, abi::PEB_RD_B_FRAME, record);
    if (!frame || frame->too_long) return;

    ByteReader data{frame->bytes};
    if (data.remaining() >= kMaxEventData) send_event(More::kRestFollows, data.bytes(kMaxEventData));
    send_event(More::kLastPart, data.rest());
}

}  // namespace

void ppp_enable(uint8_t circuit) {
    const uint8_t line = line_of(circuit);
    PEB_task_write(line, peb::CMDRB, peb::RMC);
    PEB_task_write(line, peb::CMDRB, peb::kResetController);
    PEB_task_write(line, peb::EXMB, 0xD1);
    PEB_task_write(line, peb::BCH_CR, circuit % 2 == 0 ? kServeB1 : kServeB2);
    PEB_task_write(line, peb::MASK, peb::kMaskSignallingAndData);
    PEB_task_write(line, peb::MASKB, kHdlcCausesUnmasked);
    PEB_task_write(line, peb::CMDRB, peb::XRES);
}

void ppp_disable(uint8_t circuit) {
    const uint8_t line = line_of(circuit);
    PEB_task_write(line, peb::IOM_CR, 0x1A);
    PEB_task_write(line, peb::BCH_CR, kServeNone);
    PEB_task_write(line, peb::MASK, peb::kMaskSignalling);
    PEB_task_write(line, peb::MASKB, peb::kMaskAll);
}

void ppp_store_data_to_tmpbuf(uint8_t circuit, Bytes first_part) {
    if (circuit < core::kMaxChannels) bch_data_buffer[line_of(circuit)].assign(first_part.begin(), first_part.end());
}

void ppp_xferdata(uint8_t circuit, Bytes data) {
    if (circuit >= core::kMaxChannels) return;
    std::vector<uint8_t> frame = std::exchange(bch_data_buffer[line_of(circuit)], {});
    frame.insert(frame.end(), data.begin(), data.end());
    if (frame.size() > abi::kMaxBFrame) {
        core::mt_printf("len exceed (%zx)\r\n", frame.size());
        return;
    }
    PEB_task_tx_data_write(line_of(circuit), abi::PEB_WR_B_FRAME, frame);
}

void ISDB_L2RxBCHDataService() {
    for (uint8_t line = 0; line < core::MAX_PORT_NUM; ++line) L2_DequeueBCHPEBRxQueue(line);
}

}  // namespace gw::isdn
