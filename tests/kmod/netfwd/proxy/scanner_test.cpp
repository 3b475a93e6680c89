#include <gtest/gtest.h>

#include "kmod/netfwd/proxy/sip/scanner.h"

namespace gw::proxy {
namespace {

TEST(SipScanner, ReadsWhatIdentifiesADialog) {
    const std::string refer_to(300, 'r');
    const struct {
        const char* what;
        std::string text;
        SipMessage expected;
    } cases[] = {
        {"an INVITE",
         "INVITE sip:a@b SIP/2.0\r\nFrom: <sip:x>;tag=abc;x=1\r\nTo: <sip:y>\r\nCall-ID: id@h;p\r\n"
         "CSeq: 12 INVITE\r\n\r\n",
         {kInvite, "id@h", "abc", "", {12, kInvite}}},
        {"a response with compact names and leading blanks",
         "  SIP/2.0 180 Ringing\r\nf: <x>;tag=9\r\nt: <y>;tag=t7\r\n",
         {180, "", "9", "t7", {}}},
        {"names inside other headers",
         "BYE x\r\nContact: <sip:c>;tag=no\r\nRefer-To: <sip:r>;tag=no\r\n"
         "Call-Info: <i>\r\nCall-ID: real\r\nCSeq: 2 BYE\r\n",
         {kBye, "real", "", "", {2, kBye}}},
        {"a method matched by its start", "INFOX z\r\nCSeq: 3 SUBSCRIBEX\r\n", {kInfo, "", "", "", {3, kSubscribe}}},
        {"an unknown CSeq method", "ACK x\r\nCSeq: 4 PUBLISH\r\n", {kAck, "", "", "", {4, 0}}},
        {"neither a request nor a response", "HELLO x\r\nCall-ID: c\r\n", {0, "", "", "", {}}},
        {"a status outside 100-699", "SIP/2.0 700 Odd\r\nCall-ID: c\r\n", {0, "", "", "", {}}},
        {"a status below 100", "SIP/2.0 99 Odd\r\nCall-ID: c\r\n", {0, "", "", "", {}}},
        {"the body is not read", "INVITE x\r\nCall-ID: c\r\n\r\nTo: <y>;tag=body\r\n", {kInvite, "c", "", "", {}}},
        {"a header without its line end", "INVITE x\r\nCall-ID: c\r\nFrom: <f>;tag=1", {kInvite, "c", "", "", {}}},
        {"the compact Call-ID is not read", "INVITE x\r\ni: c\r\n", {kInvite, "", "", "", {}}},
        {"a later header overwrites", "INVITE x\r\nFrom: <a>;tag=1\r\nFrom: <a>;tag=2\r\n", {kInvite, "", "2", "", {}}},
        {"the scan stops when all four are there",
         "INVITE x\r\nCall-ID: c\r\nCSeq: 1 INVITE\r\nFrom: <a>;tag=1\r\nTo: <b>\r\nTo: <b>;tag=late\r\n",
         {kInvite, "c", "1", "", {1, kInvite}}},
        {"a value of any length stays within the text",
         "INVITE x\r\nRefer-To: " + refer_to + "\r\nTo: <b>;tag=" + refer_to + "\r\n",
         {kInvite, "", "", refer_to, {}}},
        {"no line end at all", "INVITE sip:a@b SIP/2.0", {kInvite, "", "", "", {}}},
    };
    for (const auto& row : cases) {
        const SipMessage message = _sip_scan_code(row.text);
        const SipMessage& expected = row.expected;
        EXPECT_EQ(message.code, expected.code) << row.what;
        EXPECT_EQ(message.call_id, expected.call_id) << row.what;
        EXPECT_EQ(message.from_tag, expected.from_tag) << row.what;
        EXPECT_EQ(message.to_tag, expected.to_tag) << row.what;
        EXPECT_EQ(message.cseq, expected.cseq) << row.what;
    }
}

TEST(SipScanner, NamesAndHashes) {
    EXPECT_EQ(ELFHash("printf"), 0x077905A6U);
    EXPECT_EQ(ELFHash(""), 0U);
    EXPECT_EQ(ELFHash("\xFF"), 0xFFU) << "bytes are unsigned";
    EXPECT_EQ(std::string{_sip_string_req(486).data()}, "resp_486");
    EXPECT_EQ(std::string{_sip_string_req(kSubscribe).data()}, "SUBSCRIBE");
    EXPECT_EQ(_sip_req_string("REFER x"), kRefer);
    EXPECT_EQ(_sip_req_string("REGISTER x"), kRegister);
}

}  // namespace
}  // namespace gw::proxy
