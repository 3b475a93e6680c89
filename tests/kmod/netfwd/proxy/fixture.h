// netfwd with its signalling proxy started at the board's address, a SIP server on the LAN and hosts that become its
// clients. The proxy's own tables are reached only through its commands, its packets and its /proc files.
#pragma once

#include <string>

#include "common/abi/netfwd_proxy.h"
#include "kmod/kernel/scoped.h"
#include "kmod/netfwd/proxy/lifecycle.h"
#include "tests/kmod/netfwd/relay/fixture.h"

namespace gw::test {

inline constexpr Place kSipServer{ipv4(10, 10, 10, 60), 5060};
inline constexpr MacAddress kServerMac{2, 0, 0, 0, 0, 0x60};
inline constexpr Place kProxy{kBoardAddress, 5060};

// Client n of the tests: 10.10.10.(71 + n), from port 5060, with a MAC of its own.
constexpr Place client_place(unsigned n, uint16_t port = 5060) {
    return {ipv4(10, 10, 10, static_cast<uint8_t>(71 + n)), port};
}
constexpr MacAddress client_mac(unsigned n) { return {2, 0, 0, 0, 1, static_cast<uint8_t>(n)}; }

constexpr uint32_t kTicksPerPass = 200;

struct SipHeaders {
    std::string call_id = "call-1@host";
    std::string from_tag = "f1";
    std::string to_tag;
    unsigned cseq = 1;
    std::string cseq_method = "INVITE";
};

// A request or a response with the four headers that the proxy reads, and a body.
inline std::string sip_message(std::string_view start_line, const SipHeaders& headers) {
    std::string to = "To: <sip:200@example.org>";
    if (!headers.to_tag.empty()) to += ";tag=" + headers.to_tag;
    return std::string{start_line} +
           "\r\nVia: SIP/2.0/UDP 10.10.10.60:5060;branch=z9hG4bK1\r\nFrom: <sip:100@example.org>;tag=" +
           headers.from_tag + "\r\n" + to + "\r\nCall-ID: " + headers.call_id +
           "\r\nCSeq: " + std::to_string(headers.cseq) + " " + headers.cseq_method +
           "\r\nContact: <sip:100@10.10.10.60>\r\nContent-Length: 0\r\n\r\n";
}

inline std::string sip_request(std::string_view method, const SipHeaders& headers) {
    SipHeaders with_method = headers;
    with_method.cseq_method = method;
    return sip_message(std::string{method} + " sip:200@example.org SIP/2.0", with_method);
}

inline std::string sip_response(unsigned status, const SipHeaders& headers) {
    return sip_message("SIP/2.0 " + std::to_string(status) + " Reason", headers);
}

inline std::string sip_registration(unsigned max_sessions, std::string_view direction = "txrx",
                                    std::optional<int> order = std::nullopt) {
    std::string text = "REGISTER sip:registry@10.10.10.60 SIP/2.0\r\nContent-Length: " + std::to_string(max_sessions) +
                       "\r\nACT_Direction: " + std::string{direction} + "\r\n";
    if (order) text += "ACT_Order: " + std::to_string(*order) + "\r\n";
    return text + "\r\n";
}

inline Buffer bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

// A TCP segment with a header of 20 bytes and a good checksum.
inline Buffer tcp_segment(Place from, Place to, uint8_t flags, uint32_t sequence, uint32_t acknowledgement,
                          Bytes data = {}) {
    Buffer segment(20 + data.size());
    ByteWriter out{segment};
    out.be16(from.port).be16(to.port).be32(sequence).be32(acknowledgement).u8(0x50).u8(flags).be16(8192);
    out.be16(0).be16(0).bytes(data);
    InternetChecksum sum;
    sum.add_pseudo_header(from.address, to.address, kProtocolTcp, static_cast<uint16_t>(segment.size())).add(segment);
    store_be16(&segment[16], sum.result());
    return segment;
}

inline constexpr uint8_t kFin = 0x01;
inline constexpr uint8_t kSyn = 0x02;
inline constexpr uint8_t kRst = 0x04;
inline constexpr uint8_t kAck = 0x10;

class Proxy : public Netfwd {
protected:
    void SetUp() override {
        Netfwd::SetUp();
        must(IOCTL_PRX_SIGNAL, prx_signal_req{kProxyStart, relay_address({kBoardAddress, 0}, kBoardMac)});
    }

    static prx_sigsvr_req sip_server(uint32_t flags = 0, Place place = kSipServer) {
        return {kProxyAdd, flags, kProtocolUdp, {}, relay_address(place, kServerMac)};
    }

    // Each of these forgets the frames that came out before.
    void from_host(Place from, const MacAddress& mac, Place to, Bytes payload) {
        receive(ethernet_frame({kBoardMac, mac, kEtherTypeIpv4}, udp_datagram(from, to, payload)));
    }
    void from_client(unsigned n, std::string_view text, Place to = kSipServer) {
        from_host(client_place(n), client_mac(n), to, bytes_of(text));
    }
    void from_server(std::string_view text) { from_host(kSipServer, kServerMac, kProxy, bytes_of(text)); }
    void tcp_from(Place from, const MacAddress& mac, Place to, uint8_t flags, uint32_t sequence,
                  uint32_t acknowledgement, Bytes data = {}) {
        receive(ethernet_frame({kBoardMac, mac, kEtherTypeIpv4},
                               ip_datagram(from.address, to.address, kProtocolTcp,
                                           tcp_segment(from, to, flags, sequence, acknowledgement, data))));
    }

    void register_client(unsigned n, unsigned max_sessions, std::string_view direction = "txrx",
                         std::optional<int> order = std::nullopt) {
        from_client(n, sip_registration(max_sessions, direction, order));
    }

    static std::string report(std::string_view command) {
        EXPECT_EQ(sim::kernel::write_proc("proxy_info", command), 0);
        return proc("proxy_info");
    }
    static void set_trace(uint32_t mask) {
        EXPECT_EQ(sim::kernel::write_proc("proxy_info", "trace=" + std::to_string(mask)), 0);
    }

    // The event thread makes a pass on each tick of its timer; the tests make theirs at the time they choose.
    static void pass_time(uint32_t ticks) {
        sim::clock::advance(std::chrono::milliseconds{ticks * 5});
        const kernel::PacketLock lock;
        proxy::expiry_pass();
    }
};

}  // namespace gw::test
