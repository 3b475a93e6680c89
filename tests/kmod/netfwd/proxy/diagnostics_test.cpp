#include <thread>

#include "tests/kmod/netfwd/proxy/fixture.h"

namespace gw::test {
namespace {

class ProxyDiagnostics : public Proxy {
protected:
    void SetUp() override {
        Proxy::SetUp();
        must(IOCTL_PRX_SIGSVR, sip_server());
        register_client(0, 4);
    }
};

TEST_F(ProxyDiagnostics, TheTraceMaskChoosesTheLines) {
    const struct {
        const char* command;
        bool main, sessions, detail;
    } cases[] = {
        {"trace=0x7", true, true, true},    {"trace=5", true, false, true},
        {"trace=010", false, false, false}, {"   trace=2 and more", false, true, false},
        {"trace=0", false, false, false},
    };
    unsigned call = 0;
    for (const auto& row : cases) {
        EXPECT_EQ(sim::kernel::write_proc("proxy_info", row.command), 0);
        EXPECT_EQ(proc("proxy_info"), "") << "no report";
        from_server(sip_request("INVITE", {.call_id = "call" + std::to_string(call++)}));
        const std::string trace = proc("proxy_trace");
        EXPECT_EQ(contains(trace, "sip_svr: (len="), row.main) << row.command << trace;
        EXPECT_EQ(contains(trace, "   ->: cid=call"), row.sessions) << row.command << trace;
        EXPECT_EQ(contains(trace, "<st-"), row.detail) << row.command << trace;
    }
}

TEST_F(ProxyDiagnostics, TracesTheExpiryOfASession) {
    set_trace(1);
    from_server(sip_request("OPTIONS", {.call_id = "opt"}));
    std::ignore = proc("proxy_trace");
    pass_time(1801);
    EXPECT_EQ(proc("proxy_trace"), "k_thrd: releasing options session...\n\r   ->: session id=0\n\r");
    EXPECT_EQ(proc("proxy_trace"), "");
}

TEST_F(ProxyDiagnostics, OnlyTheFirstHundredBytesOfACommandCount) {
    const struct {
        std::string command;
        bool reports;
    } cases[] = {
        {std::string(87, ' ') + "proxy_forward", true},
        {std::string(88, ' ') + "proxy_forward", false},
        {"nothing to do", false},
        {std::string(2000, 'x'), false},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(sim::kernel::write_proc("proxy_info", row.command), 0);
        EXPECT_EQ(proc("proxy_info") == "[] no signal forward info!\n\r", row.reports) << row.command.size();
    }
}

TEST_F(ProxyDiagnostics, AReportLongerThanAPageLosesNoLine) {
    std::string expected = "[] signal forward info\n\r";
    for (uint16_t n = 0; n < 150; ++n) {
        const auto first = static_cast<uint16_t>(1000 + 10 * n);
        must(IOCTL_PRX_SIGFWD, prx_sigfwd_req{kProxyAdd,
                                              kProtocolUdp,
                                              {},
                                              kPeerAddress,
                                              {first, static_cast<uint16_t>(first + 9)},
                                              {2, 0, 0, 0, 0, 2}});
        expected += "  prot=udp, ip=10.10.10.2, start_port=" + std::to_string(first) +
                    ", end_port=" + std::to_string(first + 9) + " -> 02:00:00:00:00:02\n\r";
    }
    ASSERT_GT(expected.size(), 2 * 4096U);
    EXPECT_EQ(report("proxy_forward"), expected);
    EXPECT_EQ(proc("proxy_info"), "");
}

TEST_F(ProxyDiagnostics, TheEventThreadEndsSessionsOnItsOwn) {
    from_server(sip_request("OPTIONS", {.call_id = "opt"}));
    ASSERT_TRUE(contains(report("proxy_signal detail"), "(session 0)"));

    sim::clock::advance(std::chrono::milliseconds{1801 * 5});
    sim::kernel::run_timers();
    bool gone = false;
    for (int tries = 0; tries < 500 && !gone; ++tries) {
        gone = !contains(report("proxy_signal detail"), "(session 0)");
        if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds{10});
    }
    EXPECT_TRUE(gone);
}

}  // namespace
}  // namespace gw::test
