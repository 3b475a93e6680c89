// netfwd with every feature on. An input is a series of steps: packets for the hooks, commands and /proc writes.
// Whatever they are, the module must keep to its buffers and give all its memory back.
#include <cstdlib>
#include <tuple>

#include "common/abi/netfwd_events.h"
#include "common/abi/netfwd_monitor.h"
#include "kmod/kernel/kernel.h"
#include "sim/clock/clock.h"
#include "sim/kernel/machine.h"
#include "tests/fuzz/fuzzing.h"
#include "tests/support/relay_traffic.h"

namespace gw::test {
namespace {

using namespace abi;
using sim::kernel::Interface;

constexpr Place kGroup{ipv4(239, 1, 2, 3), 6000};
constexpr int32_t kGroupSocket = 6000;
constexpr Place kPlaces[] = {lan_side(0), lan_side(1), dsp_side(0), dsp_side(1), kGroup, kPeer};
constexpr const char* kFiles[] = {"relay_dump", "ipwatch",      "relay_ports",
                                  "relay_stat", "relay_ipdump", "relay_ipblock"};

void set_up_streams() {
    require(create_heads(2));
    must(IOCTL_SET_RELAY, relay_set_req{lan_side(0).port, RELAY_TYPE_LEARN | RELAY_TYPE_TRACE});
    must(IOCTL_SET_RELAY, relay_set_req{lan_side(1).port, RELAY_TYPE_SSRC_LOCK | RELAY_TYPE_RTCP});
    must(IOCTL_SET_DSSRC, relay_dssrc_req{dsp_side(1).port, DiscardOperation::kAdd, 0});
    must(IOCTL_ADD_RELAY_MC,
         relay_mc_add_req{kGroupSocket, RELAY_TYPE_MC_GEN | RELAY_TYPE_MC_LOOP, relay_address(kGroup)});

    auto listener = receive_node(1);
    listener.descriptor = kGroupSocket;
    for (auto node :
         {receive_node(0), receive_node(1), listener, transmit_node(0, kPeer, std::nullopt), transmit_node(0, kGroup),
          transmit_node(1, lan_side(0)), transmit_node(1, {kBoardAddress, 7000})}) {
        node.mode = NODE_MODE_SSRC_CNV | NODE_MODE_TS_CNV;
        must(IOCTL_ADD_NODE, node);
    }

    constexpr uint32_t kEvents =
        kEventsOn | kEventsConsume | kEventsEventType | kEventsToneType | kEventsRedundancyType;
    for (const uint32_t side : {0U, kEventsSendSide}) {
        must(IOCTL_SET_RFC2833, rfc2833_set_req{lan_side().port, kEvents | side, 1, 2, 0, 1, 160});
    }
    must(IOCTL_SEND_RFC2833, rfc2833_send_req<2>{.descriptor = lan_side().port, .signals = {{{.duration = 40}, {}}}});
}

void set_up_monitors() {
    for (const uint8_t protocol : {kProtocolUdp, kProtocolTcp}) {
        must(IOCTL_ADD_IPDUMP2, ipdump2_req{{.protocol = protocol, .mode = 0x3F, .last_port = 9000}, kPeerAddress, 1});
        must(IOCTL_ADD_IPDUMP,
             ipdump_req{{.protocol = protocol, .mode = 0x7B, .first_port = 9001, .last_port = 65535}});
    }
    must(IOCTL_ADD_IPBLOCK, ipblock_rule_req{.protocol = kAllProtocols, .range = {1, 999, 1, 0x00FFFFFF, 0xFF000000}});
    must(IOCTL_SET_IPWATCH, kWatchOn | kWatchArp);
    must(IOCTL_PROF_ON, 0);
    require(sim::kernel::write_proc("relay_dump", "port=4000 src") == 0);
}

// The header's fields are the input's, but its checksum and length are right, so that it gets as far as the hooks.
Buffer raw_datagram(Bytes data) {
    ByteReader in{data};
    const Ipv4Header header{.identification = in.u8(),
                            .fragment = in.be16(),
                            .protocol = in.u8(),
                            .source = kPlaces[in.u8() % std::size(kPlaces)].address,
                            .destination = kPlaces[in.u8() % std::size(kPlaces)].address};
    const size_t option_words = in.u8() % 11;
    Buffer datagram = ip_datagram(header, in.rest());
    if (option_words * 4 <= in.remaining()) {
        datagram[0] += option_words;
        store_be16(&datagram[Ipv4Header::kChecksumOffset], 0);
        store_be16(&datagram[Ipv4Header::kChecksumOffset],
                   internet_checksum(Bytes{datagram}.first(20 + option_words * 4)));
    }
    return datagram;
}

// Most records begin with a descriptor, which chance would seldom get right.
void run_command(uint8_t choice, Bytes data) {
    const unsigned command = choice % 64;
    Buffer record{data.begin(), data.end()};
    if (choice >= 64 && record.size() >= 4) store_le32(record.data(), kPlaces[record[0] % std::size(kPlaces)].port);
    if (command != IOCTL_SET_PORTMAP && command < kFirstProxyCommand) sim::kernel::ioctl(kNetfwdMajor, command, record);
}

void run_step(uint8_t kind, uint8_t choice, Bytes data) {
    const auto receive = [](const Buffer& frame) { sim::kernel::receive_frame(Interface::kEth0, frame); };
    const Place place = kPlaces[choice % std::size(kPlaces)];
    switch (kind % 8) {
        case 0: return receive(ip_frame(udp_datagram(kPeer, place, data)));
        case 1: return receive(ip_frame(udp_datagram(kPeer, place, hex("80") + Buffer{data.begin(), data.end()})));
        case 2: return receive(ip_frame(raw_datagram(data)));
        case 3: return sim::kernel::send_from_stack(ip_frame(raw_datagram(data)));
        case 4: return receive(ethernet_frame({kBroadcastMac, kPeerMac, kEtherTypeArp}, data));
        case 5: return run_command(choice, data);
        case 6:
            std::ignore =
                sim::kernel::write_proc(kFiles[choice % 2], {reinterpret_cast<const char*>(data.data()), data.size()});
            return;
        default: return sim::kernel::fail_allocations_after(choice < 8 ? choice : -1);
    }
}

}  // namespace
}  // namespace gw::test

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace gw;
    using namespace gw::test;
    const auto set_up = [] {
        sim::kernel::configure_interface(Interface::kEth1, {.mtu = 100});  // so that short inputs are split too
        require(if_init() == 0);
        set_up_streams();
        set_up_monitors();
    };
    const auto finish = [] {
        for (const char* file : kFiles) std::ignore = sim::kernel::read_proc(file);
    };
    fuzz_netfwd({data, size}, set_up, run_step, finish);
    return 0;
}
