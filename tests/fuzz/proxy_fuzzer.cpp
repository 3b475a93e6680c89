// netfwd's signalling and media proxies, started, with a SIP server, two H.323 servers and registered clients. An input
// is a series of steps: SIP text, registrations, TCP segments, commands 50 to 60, /proc writes and the passing of time.
// Whatever they are, the proxy must keep to its buffers and give all its memory back.
#include <cstdlib>

#include "common/abi/netfwd_proxy.h"
#include "kmod/kernel/kernel.h"
#include "kmod/kernel/scoped.h"
#include "kmod/netfwd/proxy/lifecycle.h"
#include "sim/clock/clock.h"
#include "sim/kernel/machine.h"
#include "tests/fuzz/fuzzing.h"
#include "tests/support/relay_traffic.h"

namespace gw::test {
namespace {

using namespace abi;
using sim::kernel::Interface;

constexpr uint32_t kServerAddress = ipv4(10, 10, 10, 60);
constexpr Place kSipServer{kServerAddress, 5060};
constexpr Place kPlaces[] = {
    kSipServer,
    {kServerAddress, 1720},
    {kServerAddress, 1719},
    {kServerAddress, 40000},
    {kBoardAddress, 5060},
    {kBoardAddress, 1720},
    {kBoardAddress, 11001},
    {kBoardAddress, 12001},
    {kBoardAddress, 13001},
    {kBoardAddress, 20004},
    {ipv4(10, 10, 10, 71), 5060},
    {ipv4(10, 10, 10, 71), 1720},
    {ipv4(10, 10, 10, 71), 13001},
    {ipv4(10, 10, 10, 71), 20004},
    {ipv4(10, 10, 10, 72), 5060},
    {ipv4(10, 10, 10, 72), 11002},
    kPeer,
};
constexpr const char* kMarkers[] = {"REGISTER sip:registry@10.10.10.60 SIP/2.0\r\n", "REGISTER media:registry@x\r\n",
                                    "REGISTER hwaddr:registry@x\r\n", "REGISTER h323:registry@x\r\n"};

Buffer text_of(std::string_view text) { return {text.begin(), text.end()}; }

void udp(Place from, Place to, Bytes payload) {
    sim::kernel::receive_frame(Interface::kEth0, ip_frame(udp_datagram(from, to, payload)));
}

void set_up() {
    must(IOCTL_PRX_SIGNAL, prx_signal_req{kProxyStart, relay_address({kBoardAddress, 0}, kBoardMac)});
    must(IOCTL_PRX_MEDIA, prx_media_req{kProxyStart, relay_address({kBoardAddress, 5060}, kBoardMac)});
    must(IOCTL_PRX_SIGSVR, prx_sigsvr_req{kProxyAdd, 0, kProtocolUdp, {}, relay_address(kSipServer, kPeerMac)});
    must(IOCTL_PRX_SIGSVR,
         prx_sigsvr_req{kProxyAdd, kServerH323, kProtocolTcp, {}, relay_address({kServerAddress, 1720}, kPeerMac)});
    must(IOCTL_PRX_SIGSVR, prx_sigsvr_req{kProxyAdd,
                                          kServerH323 | kServerFirstFit,
                                          kProtocolUdp,
                                          {},
                                          relay_address({kServerAddress, 1719}, kPeerMac)});
    must(IOCTL_PRX_SIGFWD, prx_sigfwd_req{kProxyAdd, kProtocolTcp, {}, kBoardAddress, {1720, 1730}, kPeerMac});
    require(sim::kernel::write_proc("proxy_info", "trace=0xFF") == 0);

    for (const uint8_t host : {71, 72}) {
        const Place client{ipv4(10, 10, 10, host), 5060};
        udp(client, kSipServer, text_of("REGISTER sip:registry@10.10.10.60 SIP/2.0\r\nContent-Length: 3\r\n\r\n"));
        for (const char* server :
             {"Server-Protocol: tcp\r\nServer-Port: 1720", "Server-Protocol: udp\r\nServer-Port: 1719"}) {
            udp(client, kSipServer,
                text_of(
                    std::string{"REGISTER h323:registry@x\r\n"} + server +
                    "\r\nContent-Length: 2\r\nSig-Port: 1720\r\nStart-TcpSigPort: 11000\r\nEnd-TcpSigPort: 11009\r\n"
                    "Start-TcpFwdPort: 12000\r\nEnd-TcpFwdPort: 12009\r\nStart-UdpRasPort: 13000\r\n"
                    "End-UdpRasPort: 13009\r\n"));
        }
    }
    udp({ipv4(10, 10, 10, 71), 5060}, {kBoardAddress, 5060},
        text_of("REGISTER media:registry@x\r\nStart-Port: 20000\r\nEnd-Port: 20100\r\n"));
}

Buffer tcp_segment(Place from, Place to, Bytes data) {
    ByteReader in{data};
    const uint32_t sequence = in.u8();
    const uint32_t acknowledgement = in.u8();
    const uint8_t flags = in.u8();
    Buffer segment(20 + in.remaining());
    ByteWriter out{segment};
    out.be16(from.port).be16(to.port).be32(sequence).be32(acknowledgement).u8(0x50).u8(flags).be16(8192);
    out.be16(0).be16(0).bytes(in.rest());
    return segment;
}

void run_step(uint8_t kind, uint8_t choice, Bytes data) {
    const Place from = kPlaces[choice % std::size(kPlaces)];
    const Place to = kPlaces[(choice / std::size(kPlaces)) % std::size(kPlaces)];
    switch (kind % 9) {
        case 0: return udp(from, kSipServer, data);
        case 1: return udp(kSipServer, {kBoardAddress, 5060}, data);
        case 2: {
            const std::string_view marker = kMarkers[choice % std::size(kMarkers)];
            return udp(from, {choice % 2 == 0 ? kServerAddress : kBoardAddress, 5060},
                       text_of(marker) + Buffer{data.begin(), data.end()});
        }
        case 3: {
            const Buffer segment = tcp_segment(from, to, data);
            return sim::kernel::receive_frame(Interface::kEth0,
                                              ip_frame(ip_datagram(from.address, to.address, kProtocolTcp, segment)));
        }
        case 4: {
            Buffer record{data.begin(), data.end()};
            std::ignore = sim::kernel::ioctl(kNetfwdMajor, 50 + choice % 11, record);
            return;
        }
        case 5:
            std::ignore =
                sim::kernel::write_proc("proxy_info", {reinterpret_cast<const char*>(data.data()), data.size()});
            std::ignore = sim::kernel::read_proc(choice % 2 == 0 ? "proxy_info" : "proxy_trace");
            return;
        case 6: {
            sim::clock::advance(std::chrono::milliseconds{5 * 50 * uint32_t{choice}});
            const kernel::PacketLock lock;
            proxy::expiry_pass();
            return;
        }
        case 7: {
            const uint8_t protocol = choice % 2 == 0 ? kProtocolTcp : kProtocolUdp;
            const Buffer segment = protocol == kProtocolTcp ? tcp_segment(from, to, data) : udp_segment(from, to, data);
            return sim::kernel::send_from_stack(ip_frame(ip_datagram(from.address, to.address, protocol, segment)));
        }
        default: return sim::kernel::fail_allocations_after(choice < 8 ? choice : -1);
    }
}

}  // namespace
}  // namespace gw::test

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace gw;
    using namespace gw::test;
    const auto set_up = [] {
        require(if_init() == 0);
        gw::test::set_up();
    };
    const auto finish = [] {
        std::ignore = sim::kernel::write_proc("proxy_info", "proxy_signal detail");
        std::ignore = sim::kernel::read_proc("proxy_info");
        std::ignore = sim::kernel::read_proc("proxy_trace");
    };
    fuzz_netfwd({data, size}, set_up, run_step, finish);
    return 0;
}
