#include "tests/kmod/netfwd/proxy/fixture.h"

namespace gw::test {
namespace {

class SipProxy : public Proxy {
protected:
    // Each client's line of counts in the report, in the order of the server's list.
    static std::vector<std::string> loads() {
        std::vector<std::string> lines;
        const std::string text = report("proxy_signal");
        for (size_t at = text.find("max_ch="); at != std::string::npos; at = text.find("max_ch=", at + 1)) {
            lines.push_back(text.substr(at, text.find('\n', at) - at));
        }
        return lines;
    }

    // The client to which the last packet went.
    [[nodiscard]] std::optional<unsigned> receiver() const {
        if (lan.size() != 1) return std::nullopt;
        for (unsigned n = 0; n < 4; ++n) {
            if (lan[0].destination() == client_place(n)) return n;
        }
        return std::nullopt;
    }

    void server_calls(std::string_view call_id) {
        from_server(sip_request("INVITE", {.call_id = std::string{call_id}, .from_tag = "s"}));
    }
};

TEST_F(SipProxy, SpreadsTheServersCallsByLoadAndKeepsEachDialogOnItsClient) {
    must(IOCTL_PRX_SIGSVR, sip_server());
    register_client(0, 4);
    EXPECT_EQ(stack.size(), 1U) << "a new client's registration goes on";
    register_client(1, 4);

    const SipHeaders first{.call_id = "a@server", .from_tag = "s"};
    from_server(sip_request("INVITE", first));
    ASSERT_EQ(lan.size(), 1U);
    EXPECT_EQ(lan[0].macs(), to_hex(hex("020000000100 020000000005")));
    EXPECT_EQ(lan[0].source(), kSipServer);
    EXPECT_EQ(lan[0].destination(), client_place(0));
    EXPECT_EQ(lan[0].payload(), bytes_of(sip_request("INVITE", first)));
    EXPECT_TRUE(lan[0].ip_checksum_good() && lan[0].transport_checksum_good());
    EXPECT_TRUE(stack.empty());

    // Loads 0 and 0, then 25000 and 0, then equal again, where the later client wins.
    const char* const calls[] = {"b@server", "c@server", "d@server"};
    std::vector<unsigned> chosen;
    for (const char* call : calls) {
        server_calls(call);
        chosen.push_back(receiver().value_or(99));
    }
    EXPECT_EQ(chosen, (std::vector<unsigned>{1, 1, 0}));

    // The first client's answer goes to the server from the proxy's address, and the dialog stays with it.
    SipHeaders answered = first;
    answered.to_tag = "c0";
    from_client(0, sip_response(200, answered));
    ASSERT_EQ(lan.size(), 1U);
    EXPECT_EQ(lan[0].macs(), to_hex(hex("020000000060 020000000005")));
    EXPECT_EQ(lan[0].source(), (Place{kBoardAddress, 5060}));
    EXPECT_EQ(lan[0].destination(), kSipServer);
    EXPECT_EQ(lan[0].payload(), bytes_of(sip_response(200, answered)));
    EXPECT_TRUE(lan[0].ip_checksum_good() && lan[0].transport_checksum_good());
    from_server(sip_request("ACK", answered));
    EXPECT_EQ(receiver(), 0U);
    from_server(sip_request("BYE", {.call_id = "a@server", .from_tag = "s", .to_tag = "c0", .cseq = 2}));
    EXPECT_EQ(receiver(), 0U);

    EXPECT_EQ(loads(), (std::vector<std::string>{"max_ch=4, act_ch=2, peak_ch=2, RUN, serviced=2, answered=1",
                                                 "max_ch=4, act_ch=2, peak_ch=2, RUN, serviced=2, answered=0"}));
    const std::string detail = report("proxy_signal detail");
    EXPECT_TRUE(contains(detail, "  []sub serviced=4, answered=1, no answered=3\n\r")) << detail;
    EXPECT_TRUE(contains(detail,
                         "      cid=a@server\n\r      ftag=s\n\r      ttag=c0\n\r      tmr duration=13000, "
                         "cause=bye\n\r      ms sent msg:\n\r         (0) resp_200(1), number=1, method=INVITE\n\r"
                         "      ms rcvd msg:\n\r         (0) INVITE(1), number=1, method=INVITE\n\r"))
        << detail;
    EXPECT_TRUE(contains(detail, "        sent ACK=1\n\r        sent BYE=1\n\r        sent INVITE=4\n\r")) << detail;

    // Unanswered calls end after 6600 ticks; the cleared one after 13000. Then every count is back at 0.
    pass_time(6600 + kTicksPerPass);
    EXPECT_EQ(loads(), (std::vector<std::string>{"max_ch=4, act_ch=1, peak_ch=2, RUN, serviced=2, answered=1",
                                                 "max_ch=4, act_ch=0, peak_ch=2, RUN, serviced=2, answered=0"}));
    pass_time(13000);
    EXPECT_EQ(loads(), (std::vector<std::string>{"max_ch=4, act_ch=0, peak_ch=2, RUN, serviced=2, answered=1",
                                                 "max_ch=4, act_ch=0, peak_ch=2, RUN, serviced=2, answered=0"}));
    EXPECT_FALSE(contains(report("proxy_signal detail"), "[session info]"));
}

TEST_F(SipProxy, FirstFitSeizesByOrderUntilAClientIsFull) {
    must(IOCTL_PRX_SIGSVR, sip_server(kServerFirstFit));
    register_client(0, 2, "txrx", 5);
    register_client(1, 1, "txrx", 2);
    register_client(2, 9, "tx");
    register_client(3, 9, "rx");

    std::vector<unsigned> chosen;
    for (const char* call : {"1@s", "2@s", "3@s", "4@s", "5@s"}) {
        server_calls(call);
        chosen.push_back(receiver().value_or(99));
    }
    // The ordered clients first, by order; a client that only sends gets nothing; when all are full, the least load.
    EXPECT_EQ(chosen, (std::vector<unsigned>{1, 0, 0, 3, 3}));
    const std::string text = report("proxy_signal");
    EXPECT_TRUE(contains(text, "ip=10.10.10.72, port=5060, dir=txrx, order=2\n\r")) << text;
    EXPECT_LT(text.find("order=2"), text.find("order=5"));
    EXPECT_LT(text.find("order=5"), text.find("dir=tx, order=-1"));
    EXPECT_TRUE(contains(text, "ip=10.10.10.74, port=5060, dir=rx, order=-1\n\r")) << text;
}

TEST_F(SipProxy, AClientsCallsReachTheServerFromTheProxy) {
    must(IOCTL_PRX_SIGSVR, sip_server());
    register_client(0, 4);
    register_client(1, 4);

    // Contact before To, so that no "t: " inside another header is taken for the To tag.
    const std::string invite =
        "INVITE sip:300@example.org SIP/2.0\r\nContact: <sip:100@10.10.10.71>\r\nFrom: <sip:100@x>;tag=cf\r\n"
        "Call-Info: <http://x>;purpose=icon\r\nTo: <sip:300@x>\r\nCall-ID: out-1\r\nCSeq: 7 INVITE\r\n"
        "Content-Length: 0\r\n\r\n";
    from_client(1, invite);
    ASSERT_EQ(lan.size(), 1U);
    EXPECT_EQ(lan[0].source(), (Place{kBoardAddress, 5060}));
    EXPECT_EQ(lan[0].destination(), kSipServer);
    EXPECT_EQ(lan[0].payload(), bytes_of(invite));

    // The server's answer carries the To tag; it goes to the caller, not to a client chosen by load.
    const SipHeaders answer{.call_id = "out-1", .from_tag = "cf", .to_tag = "srv", .cseq = 7};
    from_server(sip_response(180, answer));
    EXPECT_EQ(receiver(), 1U);
    from_server(sip_response(200, answer));
    EXPECT_EQ(receiver(), 1U);
    EXPECT_EQ(loads()[1], "max_ch=4, act_ch=1, peak_ch=1, RUN, serviced=1, answered=1");

    // A message with a To tag that no session has is left alone; so is one from a host that is not a client.
    from_client(0, sip_request("BYE", {.call_id = "nothing", .to_tag = "x"}));
    EXPECT_TRUE(lan.empty());
    EXPECT_EQ(stack.size(), 1U);
    from_host({ipv4(10, 10, 10, 99), 5060}, kPeerMac, kSipServer, bytes_of(sip_request("INVITE", {})));
    EXPECT_TRUE(lan.empty());
    EXPECT_EQ(stack.size(), 1U);
}

TEST_F(SipProxy, RelaysAFragmentedInvite) {
    must(IOCTL_PRX_SIGSVR, sip_server());
    register_client(0, 4);

    std::string invite = sip_request("INVITE", {.call_id = "big"});
    invite.insert(invite.size() - 2, std::string(3000 - invite.size(), 'v'));
    ASSERT_EQ(invite.size(), 3000U);
    receive_in_fragments(client_place(0), kSipServer, bytes_of(invite));
    ASSERT_FALSE(lan.empty());
    EXPECT_EQ(lan[0].destination(), kSipServer);
    EXPECT_EQ(loads()[0], "max_ch=4, act_ch=1, peak_ch=1, RUN, serviced=1, answered=0");
}

TEST_F(SipProxy, AFragmentedRegistrationRegisters) {
    must(IOCTL_PRX_SIGSVR, sip_server());
    std::string registration = sip_registration(3);
    registration.insert(registration.size() - 2, "X-Pad: " + std::string(2500, 'p') + "\r\n");
    receive_in_fragments(client_place(0), kSipServer, bytes_of(registration));
    EXPECT_TRUE(contains(report("proxy_signal"),
                         "ip=10.10.10.71, port=5060, dir=txrx, order=-1\n\r"
                         "     mac=02:00:00:00:00:02\n\r     max_ch=3"));
}

TEST_F(SipProxy, TheBoardsOwnRegistrationTakesTheLansMac) {
    must(IOCTL_PRX_SIGSVR, sip_server());
    const Place own{kBoardAddress, 5070};
    // Whatever stands in the frame that the stack hands over, the packet has no link header yet.
    sim::kernel::send_from_stack(ethernet_frame({kServerMac, MacAddress{2, 0, 0, 0, 0, 0x77}, kEtherTypeIpv4},
                                                udp_datagram(own, kSipServer, bytes_of(sip_registration(2)))));
    EXPECT_TRUE(contains(report("proxy_signal"),
                         "ip=10.10.10.253, port=5070, dir=txrx, order=-1\n\r"
                         "     mac=02:00:00:00:00:05\n\r"));
}

TEST_F(SipProxy, TimerRulesEndEachKindOfDialog) {
    must(IOCTL_PRX_SIGSVR, sip_server());
    register_client(0, 9);

    struct Step {
        bool from_server;
        std::string text;
    };
    const SipHeaders dialog{.call_id = "t@c", .from_tag = "c"};
    SipHeaders tagged = dialog;
    tagged.to_tag = "s";
    SipHeaders bye = tagged;
    bye.cseq = 2;
    bye.cseq_method = "BYE";
    SipHeaders options = tagged;
    options.cseq_method = "OPTIONS";
    const struct {
        const char* what;
        std::vector<Step> steps;
        uint32_t lasts;  // ticks after the last step: the session lives this long, and no longer
    } cases[] = {
        {"unanswered INVITE", {{false, sip_request("INVITE", dialog)}}, 6600},
        {"100 Trying", {{false, sip_request("INVITE", dialog)}, {true, sip_response(100, dialog)}}, 13200},
        {"486 and its ACK",
         {{false, sip_request("INVITE", dialog)},
          {true, sip_response(486, tagged)},
          {false, sip_request("ACK", tagged)}},
         200},
        {"486 without ACK", {{false, sip_request("INVITE", dialog)}, {true, sip_response(486, tagged)}}, 1800},
        {"503", {{false, sip_request("INVITE", dialog)}, {true, sip_response(503, tagged)}}, 200},
        {"BYE and its 200",
         {{false, sip_request("INVITE", dialog)},
          {true, sip_response(200, tagged)},
          {false, sip_request("BYE", bye)},
          {true, sip_response(200, bye)}},
         1800},
        {"BYE and its 200 after the ACK",
         {{false, sip_request("INVITE", dialog)},
          {true, sip_response(200, tagged)},
          {false, sip_request("ACK", tagged)},
          {false, sip_request("BYE", bye)},
          {true, sip_response(200, bye)}},
         200},
        {"an ACK alone", {{false, sip_request("ACK", tagged)}}, 0},
        {"a stray ACK opens a session", {{false, sip_request("ACK", dialog)}}, 1800},
        {"REGISTER through the proxy", {{false, sip_request("REGISTER", dialog)}}, 1800},
        {"OPTIONS answered", {{false, sip_request("OPTIONS", dialog)}, {true, sip_response(200, options)}}, 1800},
    };
    for (const auto& row : cases) {
        for (const Step& step : row.steps) step.from_server ? from_server(step.text) : from_client(0, step.text);
        const auto has_session = [] { return contains(report("proxy_signal detail"), "(session 0)"); };
        if (row.lasts == 0) {
            EXPECT_FALSE(has_session()) << row.what;
            continue;
        }
        // The pass that finds the timer just run out keeps the session.
        pass_time(row.lasts);
        EXPECT_TRUE(has_session()) << row.what;
        pass_time(1);
        EXPECT_FALSE(has_session()) << row.what;
    }
    // A REGISTER dialog counted nothing, and every session that did has given its count back.
    EXPECT_EQ(loads()[0], "max_ch=9, act_ch=0, peak_ch=1, RUN, serviced=9, answered=2");
}

TEST_F(SipProxy, ARingingCallHasNoTimerAndAReInviteSetsNone) {
    must(IOCTL_PRX_SIGSVR, sip_server());
    register_client(0, 9);
    const SipHeaders dialog{.call_id = "r@c", .from_tag = "c"};
    SipHeaders tagged = dialog;
    tagged.to_tag = "s";
    from_client(0, sip_request("INVITE", dialog));
    from_server(sip_response(180, tagged));
    from_server(sip_response(200, tagged));
    from_client(0, sip_request("ACK", tagged));
    tagged.cseq = 2;
    from_client(0, sip_request("INVITE", tagged));
    EXPECT_TRUE(contains(report("proxy_signal detail"), "      tmr=NULL\n\r"));
    pass_time(100000);
    EXPECT_TRUE(contains(report("proxy_signal detail"), "(session 0)"));
}

TEST_F(SipProxy, AnInviteThatTheServerLoopsBackGainsASlave) {
    must(IOCTL_PRX_SIGSVR, sip_server());
    register_client(0, 4);
    register_client(1, 4);

    const SipHeaders call{.call_id = "loop@c0", .from_tag = "c0"};
    from_client(0, sip_request("INVITE", call));
    from_server(sip_request("INVITE", call));
    EXPECT_EQ(receiver(), 1U) << "the caller sent it, so another client is called";

    // The called client answers, and the answer reaches the caller.
    SipHeaders answer = call;
    answer.to_tag = "c1";
    from_client(1, sip_response(180, answer));
    EXPECT_EQ(lan.size(), 1U);
    from_server(sip_response(180, answer));
    EXPECT_EQ(receiver(), 0U);

    EXPECT_EQ(loads(), (std::vector<std::string>{"max_ch=4, act_ch=1, peak_ch=1, RUN, serviced=1, answered=0",
                                                 "max_ch=4, act_ch=1, peak_ch=1, RUN, serviced=1, answered=0"}));
    const std::string detail = report("proxy_signal detail");
    EXPECT_TRUE(contains(detail, "      ip=10.10.10.71, port=5060\n\r      ip=10.10.10.72, port=5060\n\r")) << detail;
    EXPECT_TRUE(contains(detail, "      sl sent msg:\n\r         (0) resp_180(1), number=1, method=INVITE\n\r"))
        << detail;
}

TEST_F(SipProxy, ARegistrationAgainEndsTheClientsSessions) {
    must(IOCTL_PRX_SIGSVR, sip_server());
    register_client(0, 4);
    register_client(1, 1);
    from_client(0, sip_request("INVITE", {.call_id = "x@c0", .from_tag = "c0"}));
    server_calls("y@s");  // to client 1
    server_calls("z@s");  // to client 0
    from_client(1, sip_request("REGISTER", {.call_id = "reg@c1", .from_tag = "r"}));

    register_client(0, 2, "rx", 3);
    EXPECT_TRUE(lan.empty() && stack.empty()) << "a known client's registration is spent";
    EXPECT_EQ(loads(), (std::vector<std::string>{"max_ch=2, act_ch=0, peak_ch=2, RUN, serviced=2, answered=0",
                                                 "max_ch=1, act_ch=1, peak_ch=1, RUN, serviced=1, answered=0"}));
    const std::string text = report("proxy_signal detail");
    EXPECT_FALSE(contains(text, "cid=x@c0") || contains(text, "cid=z@s")) << text;
    EXPECT_TRUE(contains(text, "cid=y@s") && contains(text, "cid=reg@c1")) << text;
    EXPECT_TRUE(contains(text, "order=3")) << text;

    // Its statistics stay.
    EXPECT_TRUE(contains(text, "        sent INVITE=1\n\r")) << text;

    // A new order takes the client to its place in the list.
    register_client(1, 1, "txrx", 1);
    const std::string sorted = report("proxy_signal");
    ASSERT_TRUE(contains(sorted, "order=1") && contains(sorted, "order=3")) << sorted;
    EXPECT_LT(sorted.find("order=1"), sorted.find("order=3")) << sorted;
}

TEST_F(SipProxy, DeclinesPacketsThatAreNotItsOwn) {
    must(IOCTL_PRX_SIGSVR, sip_server());
    register_client(0, 4);

    const struct {
        const char* what;
        Place from;
        Place to;
        std::string text;
        bool swallowed;
    } cases[] = {
        {"no registration: the count is 0", client_place(2), kSipServer, sip_registration(0), true},
        {"known client, nothing of a dialog", client_place(0), kSipServer, "OPTIONS x\r\n\r\n", false},
        {"5060 to 5060 concerning no server", client_place(2), {ipv4(10, 10, 10, 9), 5060}, "hello", true},
        {"other ports concerning no server", {kPeerAddress, 5061}, {ipv4(10, 10, 10, 9), 5060}, "hello", false},
        {"server message without a Call-ID", kSipServer, kProxy, "INVITE x SIP/2.0\r\nCSeq: 1 INVITE\r\n\r\n", false},
        {"server message with an unknown To tag", kSipServer, kProxy,
         sip_request("BYE", {.call_id = "q", .to_tag = "t"}), false},
        {"a Call-ID too long to keep", kSipServer, kProxy, sip_request("INVITE", {.call_id = std::string(260, 'c')}),
         false},
        {"source port 0 is no server", {kSipServer.address, 0}, kProxy, sip_request("INVITE", {}), false},
    };
    for (const auto& row : cases) {
        from_host(row.from, kPeerMac, row.to, bytes_of(row.text));
        EXPECT_TRUE(lan.empty()) << row.what;
        EXPECT_EQ(stack.size(), row.swallowed ? 0U : 1U) << row.what;
    }
    EXPECT_EQ(loads(), std::vector<std::string>{"max_ch=4, act_ch=0, peak_ch=0, RUN, serviced=0, answered=0"});

    // A Call-ID of 259 characters fits.
    from_server(sip_request("INVITE", {.call_id = std::string(259, 'c')}));
    EXPECT_EQ(receiver(), 0U);
}

TEST_F(SipProxy, AClientAtTheProxysOwnAddressGetsItsPacketsUnchanged) {
    must(IOCTL_PRX_SIGSVR, sip_server());
    from_host(kProxy, kBoardMac, kSipServer, bytes_of(sip_registration(2)));
    from_server(sip_request("INVITE", {.call_id = "own"}));
    EXPECT_TRUE(lan.empty());
    ASSERT_EQ(stack.size(), 1U);
    EXPECT_EQ(stack[0].payload(), bytes_of(sip_request("INVITE", {.call_id = "own"})));
}

TEST_F(SipProxy, StoppedItTouchesNothing) {
    must(IOCTL_PRX_SIGSVR, sip_server());
    register_client(0, 4);
    must(IOCTL_PRX_SIGNAL, prx_signal_req{kProxyStop});
    server_calls("after-stop");
    EXPECT_TRUE(lan.empty());
    EXPECT_EQ(stack.size(), 1U);
    EXPECT_EQ(report("proxy_signal"), "");
}

}  // namespace
}  // namespace gw::test
