#include "sim/board/dsp_wiring.h"

#include "common/packet_headers.h"
#include "sim/board/line_ports.h"
#include "sim/kernel/network.h"
#include "sim/models/dsp/packets.h"
#include "sim/platform/csme.h"

namespace gw::sim {
namespace {

// On the TDM bus each transceiver has four slots: B1, B2 and two that carry no speech.
constexpr unsigned kSlotsPerLine = 4;

void take_from_line(unsigned line, LineRecord kind, Bytes samples) {
    if (kind != LineRecord::kB1Samples && kind != LineRecord::kB2Samples) return;
    const unsigned slot = line * kSlotsPerLine + (kind == LineRecord::kB2Samples ? 1 : 0);
    board_dsp().receive_samples(static_cast<uint16_t>(slot), samples);
}

void give_to_line(uint16_t slot, Bytes samples) {
    const unsigned line = slot / kSlotsPerLine;
    const unsigned channel = slot % kSlotsPerLine;
    if (line >= kLineCount || channel > 1) return;
    send_to_line(line, channel == 0 ? LineRecord::kB1Samples : LineRecord::kB2Samples, samples);
}

// The DSP's packets arrive on eth0, whose driver takes off a VLAN tag. That holds for a paging group's too: the relay
// protects them, puts them on the LAN and hands them to the board's own listeners.
void give_to_ethernet(const FrameTaker& eth0, Bytes tagged_frame) {
    ByteReader in{tagged_frame};
    in.skip(6);
    const EthernetHeader link{kernel::kRelayMac, in.array<6>(), kEtherTypeIpv4};
    in.skip(dsp::is_tagged(tagged_frame) ? 6 : 2);

    dsp::Octets frame(EthernetHeader::kSize + in.remaining());
    ByteWriter out{frame};
    link.write(out);
    out.bytes(in.rest());
    eth0(frame);
}

}  // namespace

void wire_dsp(FrameTaker eth0) {
    add_dsp_control();
    listen_to_lines(take_from_line);
    board_dsp().connect_slots(give_to_line);
    board_dsp().connect_ethernet([to = std::move(eth0)](Bytes frame) { give_to_ethernet(to, frame); });
}

void give_to_dsp(Bytes frame) { board_dsp().receive_frame(frame); }

}  // namespace gw::sim
