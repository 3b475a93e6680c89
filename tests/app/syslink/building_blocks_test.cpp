// The parts of the link that work without a peer: seals, ciphers, queues, timers and buffers.
#include <openssl/evp.h>
#include <sys/msg.h>

#include <bit>
#include <deque>
#include <random>

#include "app/syslink/authenticator.h"
#include "app/syslink/des.h"
#include "app/syslink/duplicate_check.h"
#include "app/syslink/retransmission_buffers.h"
#include "app/syslink/timers.h"
#include "sim/clock/clock.h"
#include "tests/app/syslink/fixture.h"

namespace gw::test {
namespace {

using namespace syslink;
using namespace std::chrono_literals;

// Keeps the low eight bits of each draw. The tests seed the generator with a constant, so a
// failing round comes back on the next run.
Buffer random_bytes(std::mt19937& random, size_t count) {
    Buffer bytes(count);
    for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random());
    return bytes;
}

// Bytes 10 to 13 hold the checksum and the authenticator. They are overwritten first, so a match
// with the expected datagram can only come from the two calls below. The datagram needs at least
// 14 bytes.
Buffer resealed(Buffer datagram, uint32_t source) {
    std::fill_n(datagram.begin() + 10, 4, 0x55);
    ptPktTxSetChecksum(datagram);
    ptPktTxSetMAC(datagram, source);
    return datagram;
}

TEST(LinkSeal, BothCodecsGiveTheKnownDatagrams) {
    set_up_board();
    ASSERT_TRUE(load_link_constants());
    const std::pair<uint32_t, const char*> known[] = {
        {ipv4(10, 10, 10, 2), "12 21 21 04 00 09 00 01 FF FF 37 35 F0 FD AA BB CC DD 01 02 1D 00 00"},
        {ipv4(10, 10, 10, 253), "12 22 12 01 00 00 00 07 00 01 DB D4 09 B8"},
        {ipv4(10, 10, 10, 253), "12 22 22 84 00 0C 12 34 FF FF 1E D3 B0 C8 AA BB CC DD 01 02 1D 00 03 AA 01 01"},
        {ipv4(1, 2, 3, 4), "12 22 12 81 00 00 00 08 00 02 DB 52 0B B6"},  // keyed by the control key
    };
    for (const auto& [source, text] : known) {
        EXPECT_EQ(to_hex(resealed(hex(text), source)), text);
        EXPECT_TRUE(korb::decode(hex(text), source)->valid) << text;
    }
}

TEST(LinkSeal, BothCodecsAgreeOnRandomPacketsAndNoticeDamage) {
    set_up_board();
    ASSERT_TRUE(load_link_constants());
    std::mt19937 random{1};
    for (int round = 0; round < 4000; ++round) {
        // One draw supplies the whole header: bytes 0 to 3 become version, sender, type and flags,
        // 4 to 7 the two numbers, and 8 to 11 the source address.
        const Buffer fields = random_bytes(random, 12);
        const uint32_t source = load_be32(&fields[8]);
        korb::Packet packet{fields[0], fields[1], static_cast<uint8_t>(fields[2] % 0x60), fields[3]};
        packet.sequence = load_be16(&fields[4]);
        packet.reference = load_be16(&fields[6]);
        // Every eighth round allows up to 1006 bytes of payload, the others up to 23.
        packet.payload = random_bytes(random, random() % (round % 8 == 0 ? 1007 : 24));
        if (packet.is_nat_test()) continue;

        Buffer datagram = korb::encode(packet, source);
        ASSERT_EQ(to_hex(resealed(datagram, source)), to_hex(datagram));
        ASSERT_TRUE(ptPktRxCheckPktValidity({datagram, {source, 5588}}));
        // Flipping one bit is sure to change the datagram, wherever it lands. Writing a random
        // byte could by chance leave it as it was.
        datagram[random() % datagram.size()] ^= 1 << random() % 8;
        ASSERT_FALSE(ptPktRxCheckPktValidity({datagram, {source, 5588}})) << to_hex(datagram);
    }
}

TEST(LinkSeal, ProductsAreRightModulo65535And65534) {
    // The plain product is a sound reference because it cannot overflow: 65535 squared is
    // 4294836225, just below 2^32.
    for (uint32_t a = 0; a <= 0xFFFF; a += 51) {  // 65535 is a multiple of both steps
        for (uint32_t b = 0; b <= 0xFFFF; b += 257) {
            // The first two results are reduced once more before the comparison, so a function may
            // return either form of zero, such as 0 or 65535 for the first. Mul2A must equal Mul2
            // exactly, but only for b below 0x8000.
            const bool right = ptPktCmnMul1(a, b) % 65535U == a * b % 65535 &&
                               ptPktCmnMul2(a, b) % 65534U == a * b % 65534 &&
                               (b >= 0x8000 || ptPktCmnMul2A(a, b) == ptPktCmnMul2(a, b));
            if (!right) FAIL() << a << " x " << b;
        }
    }
}

// Works in place on its own copy. EVP_EncryptFinal is not called, so no padding is added and the
// result is as long as the input, which must be whole blocks of eight bytes. ECB ignores the iv.
Buffer openssl_encrypt(const EVP_CIPHER* cipher, const Buffer& key, const DesBlock& iv, Buffer data) {
    const std::unique_ptr<EVP_CIPHER_CTX, void (*)(EVP_CIPHER_CTX*)> context{EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free};
    int length = 0;
    EXPECT_EQ(EVP_EncryptInit(context.get(), cipher, key.data(), iv.data()), 1);
    EXPECT_EQ(EVP_EncryptUpdate(context.get(), data.data(), &length, data.data(), static_cast<int>(data.size())), 1);
    return data;
}

TEST(LinkDes, AgreesWithOpenSslAndRefusesBadKeys) {
    const auto block = [](Bytes bytes) { return ByteReader{bytes}.array<8>(); };
    std::mt19937 random{2};
    for (int round = 0; round < 20; ++round) {
        Buffer key = random_bytes(random, 24);
        // Each byte of a DES key has odd parity. The lowest bit is flipped where the number of
        // ones is even, so 0x03 becomes 0x02 and 0x02 stays. Otherwise the key schedule would
        // refuse the key and value() would throw.
        for (uint8_t& byte : key) byte ^= std::popcount(byte) % 2 == 0 ? 1 : 0;
        std::array<DesSchedule, 3> keys{};
        for (size_t i = 0; i < 3; ++i) keys[i] = des_key_schedule(block(Bytes{key}.subspan(8 * i))).value();
        const DesBlock iv = block(random_bytes(random, 8));
        const Buffer plain = random_bytes(random, 64);

        const auto check = [&](const EVP_CIPHER* cipher, const Buffer& cipher_key, auto crypt) {
            Buffer data = plain;
            crypt(DesDirection::kEncrypt, data);
            EXPECT_EQ(data, openssl_encrypt(cipher, cipher_key, iv, plain));
            crypt(DesDirection::kDecrypt, data);
            EXPECT_EQ(data, plain);
        };
        const Buffer first(key.begin(), key.begin() + 8);
        const Buffer single = first + first + first;  // triple DES under three equal keys is DES
        check(EVP_des_ede3_ecb(), single, [&](auto way, Buffer& data) { des_ecb(keys[0], way, data); });
        check(EVP_des_ede3_cbc(), single, [&](auto way, Buffer& data) { des_cbc(keys[0], iv, way, data); });
        check(EVP_des_ede3_cbc(), key, [&](auto way, Buffer& data) { des_ede3_cbc(keys, iv, way, data); });
    }
    // The first key fails on parity alone, since 0x00 has no bit set. The others have correct
    // parity: two are weak keys of DES and the last is semi-weak.
    for (const char* bad : {"0023456789ABCDEF", "0101010101010101", "1F1F1F1F0E0E0E0E", "01FE01FE01FE01FE"}) {
        EXPECT_FALSE(des_key_schedule(block(hex(bad)))) << bad;
    }
}

TEST(LinkElements, OneThatOverrunsOrHasTheWrongLengthIsAbsent) {
    // An element is a type byte, a length byte and that many bytes. In "09 09 07 02 D4 15" the
    // first one announces nine bytes where four remain, so the 07 behind it must not be found.
    const std::pair<const char*, bool> runs[] = {
        {"07 02 D4 15", true}, {"09 00 07 02 D4 15", true},  {"07 02 D4", false},
        {"07 01 D4", false},   {"09 09 07 02 D4 15", false}, {"07", false},
        {"", false},
    };
    for (const auto& [run, found] : runs) EXPECT_EQ(find_element(hex(run), 7, 2).has_value(), found) << run;
}

TEST(LinkQueues, HaveOneReceiverAndStartEmptyAndPrivate) {
    // Stands for a queue that an earlier process left behind, open to everybody and with a message
    // in it.
    const int left_behind = msgget(100, IPC_CREAT | 0666);
    const long stale[2] = {16, 0};
    ASSERT_EQ(msgsnd(left_behind, stale, 4, 0), 0);

    EXPECT_EQ(ptMsgQOpen(PT_MSGQ_OBJ_APP_MAIN, PT_MSGQ_MODE_SND), kNoQueue);
    ptMsgQInitialize();
    const PtMsgQHandle out = ptMsgQOpen(PT_MSGQ_OBJ_APP_MAIN, PT_MSGQ_MODE_SND);
    EXPECT_EQ(ptMsgQSendType0Msg(out, 0, PtMessage::GenCmd, {}), -1) << "no receiver yet";

    // The receiving end can be opened once; a second attempt fails with EINVAL. Opening for
    // sending again just gives the same handle.
    EXPECT_EQ(ptMsgQOpen(PT_MSGQ_OBJ_APP_MAIN, PT_MSGQ_MODE_RCV_NB), 0x00000001);
    EXPECT_EQ(ptMsgQOpen(PT_MSGQ_OBJ_APP_MAIN, PT_MSGQ_MODE_RCV), kNoQueue);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(ptMsgQOpen(PT_MSGQ_OBJ_APP_MAIN, PT_MSGQ_MODE_SND), out);
    EXPECT_EQ(ptMsgQOpen(PT_MSGQ_OBJ_APP_SUB3, PT_MSGQ_MODE_SND), kNoQueue);
    EXPECT_EQ(queue_room(out), 80U * 1024);

    // The old identifier still answers, so the queue was kept and emptied, with its mode narrowed
    // from 0666 to 0600.
    msqid_ds status{};
    ASSERT_EQ(msgctl(left_behind, IPC_STAT, &status), 0);
    EXPECT_EQ(status.msg_perm.mode & 0777, 0600U);

    // A sending handle cannot be closed, and the failed attempt leaves it usable.
    EXPECT_EQ(ptMsgQClose(out), -1);
    EXPECT_EQ(ptMsgQSendType0Msg(out, 0, PtMessage::GenCmd, {}), 0);
}

TEST(LinkQueues, CarryEachFormByPriorityAndWithinBounds) {
    ptMsgQInitialize();
    const PtMsgQHandle queue = ptMsgQOpen(PT_MSGQ_OBJ_APP_MAIN, PT_MSGQ_MODE_RCV);
    // A negative result from the receive call becomes an empty buffer.
    const auto next = [&](size_t room = 1024) {
        Buffer message(room);
        message.resize(std::max(ptMsgQReceive(queue, message), 0));
        return message;
    };

    ASSERT_EQ(ptMsgQSendType1Msg(queue, 1, PtMessage::GenEvt, 0x0102, hex("AB")), 0);
    ASSERT_EQ(ptMsgQSendType3Msg(queue, 5, PtMessage::MPPPCmd, 2, hex("11"), hex("22 33")), 0);
    ASSERT_EQ(ptMsgQSendType4Msg(queue, 6, PtMessage::GenRep, 3, 4, hex("CD")), 0);
    ASSERT_EQ(ptMsgQSendPrio(queue, hex("00 00 0002 EE FF"), 20), 0);
    // This message was sent last but overtakes the others by its priority. It has six bytes and
    // the reader offers five; the sixth is lost, not kept for the next read.
    EXPECT_EQ(to_hex(next(5)), "00 00 00 02 EE");
    // The length is big-endian and counts what follows it: 5 is the four-byte sub-message and one
    // byte of data. The sub-message has its low byte first, so 0x0102 reads 02 01 00 00.
    EXPECT_EQ(next(), hex("01 01 0005 02010000 AB"));
    // The length 0x0F is 4 for the sub-message, 5 for the first part and 6 for the second, as each
    // part has a four-byte head with its own length.
    EXPECT_EQ(next(), hex("05 04 000F 02000000 0000 0100 11 0000 0200 2233"));
    PtMsgQBuffer storage;
    const auto form4 = ptMsgQReadParamType4(next(), storage).value();
    EXPECT_EQ(std::tuple(form4.SubMsg, form4.Value, to_hex(form4.data)), std::tuple(3U, 4U, "CD"));
    EXPECT_TRUE(next().empty());

    EXPECT_EQ(ptMsgQSendPrio(queue, hex("00 00 0000"), 32), -1);
    EXPECT_EQ(ptMsgQSendType0Msg(queue, 7, PtMessage::GenCmd, {}), -1);
    EXPECT_EQ(ptMsgQSendMPPPEvtMC(queue, 0, Buffer(999)), -1);
    EXPECT_EQ(ptMsgQSendMPPPEvtMC(queue, 0, Buffer(998)), 0);
    EXPECT_FALSE(ptMsgQGetParamType3(next(1023)));
}

TEST(LinkTimers, FireInOrderToCallbacksAndQueues) {
    static std::vector<uint32_t> fired;
    // The callback kills its own timer while it runs, and that has to succeed.
    const PtTmrCallback note = [](PtTmrID id, uint32_t name, uintptr_t) {
        fired.push_back(name);
        EXPECT_TRUE(ptTmrKill(id));
    };
    sim::clock::freeze();
    ptMsgQInitialize();
    EXPECT_FALSE(ptTmrRegister({.callback = note}));
    ptTmrInitialize();
    EXPECT_FALSE(ptTmrRegister({.queue = PT_MSGQ_OBJ_APP_SUB2}));
    const PtMsgQHandle queue = ptMsgQOpen(PT_MSGQ_OBJ_APP_MAIN, PT_MSGQ_MODE_RCV);

    ASSERT_TRUE(ptTmrRegister({20, 1, 0, note}) && ptTmrRegister({10, 2, 0, note}) && ptTmrRegister({10, 3, 0, note}));
    EXPECT_TRUE(ptTmrKill(ptTmrRegister({5, 4, 0, note})->id));
    const PtTmrID posted = ptTmrRegister({19, 5, 6, nullptr, PT_MSGQ_OBJ_APP_MAIN})->id;
    // At 19 ms the timers of 10 and 19 ms are due and the one of 20 ms is not. Equal expiries fire
    // in order of registration, hence 2 before 3. Number 4, due at 5 ms, was killed.
    sim::clock::advance(19ms);
    ptTmrAppTimerProcess();
    EXPECT_EQ(fired, (std::vector<uint32_t>{2, 3}));

    PtMsgQBuffer message;
    ASSERT_EQ(ptMsgQReceive(queue, message), 16);
    EXPECT_EQ(ptMsgQGetParamType2(message), (PtMsgQParamType2{posted, 5, 6}));
}

TEST(LinkDuplicates, AreASendersLastPacketWithinThreeSeconds) {
    // The limit is exclusive: 2999 ms after the last copy is a repeat, 3000 ms is not. The last
    // row fails to match because sequence 6 has replaced sequence 5 as the sender's last packet.
    const struct {
        int after_ms;
        uint16_t port, sequence, checksum;
        bool duplicate;
    } arrivals[] = {
        {0, 1, 5, 50, false},    {2999, 1, 5, 50, true}, {2999, 1, 5, 50, true},  // a repeat renews the time
        {3000, 1, 5, 50, false}, {0, 2, 5, 50, false},   {0, 1, 5, 50, true},     // another port is another sender
        {0, 1, 5, 51, false},    {0, 1, 6, 60, false},   {0, 1, 5, 51, false},
    };
    sim::clock::freeze();
    ptPktRxInitDChk();
    for (const auto& row : arrivals) {
        sim::clock::advance(std::chrono::milliseconds{row.after_ms});
        EXPECT_EQ(ptPktRxCheckDupMsg({kKorb.address, row.port}, row.sequence, row.checksum), row.duplicate)
            << "row " << &row - arrivals;
    }
    // The first pass introduces twenty senders and the second must recognize them all, so none may
    // push another out of the table.
    for (const bool again : {false, true}) {
        for (uint32_t sender = 1; sender <= 20; ++sender) EXPECT_EQ(ptPktRxCheckDupMsg({sender, 1}, 1, 1), again);
    }
}

// Follows the required order: reserve, fill, register. The size must be one that can be reserved,
// as the result is used at once.
PtPktTxRBufNode* store(size_t payload, uint8_t fill) {
    PtPktTxRBufNode* record = ptPktTxRBufReserveSpace(payload);
    std::fill(record->datagram().begin(), record->datagram().end(), fill);
    ptPktTxRBufRegisterWithReservedSpace(*record);
    return record;
}

TEST(LinkBuffers, DrainOnlyFromTheOldestAndNeverOverlap) {
    ptPktTxInitRBuf();
    EXPECT_EQ(ptPktTxRBufReserveSpace(1025), nullptr);
    PtPktTxRBufNode* older = store(9, 1);
    PtPktTxRBufNode* newer = store(1006, 2);
    ptPktTxRBufCancelReservedSpace(*ptPktTxRBufReserveSpace(0));
    ptPktTxRBufRemoveNode(*newer);
    ptPktTxRBufRemoveNode(*newer);
    // A record takes 52 bytes plus its payload, rounded up to a multiple of four: 9 gives 61, then
    // 64, and 1006 gives 1058, then 1060. The cancelled record still counts with 52, because the
    // oldest one is in front of it.
    EXPECT_EQ(retransmission_buffer_use(), (BufferUse{64 + 1060 + 52, 0}));
    ptPktTxRBufRemoveNode(*older);
    EXPECT_EQ(retransmission_buffer_use(), BufferUse{});

    // Records come and go in any order, and each keeps its contents.
    std::mt19937 random{3};
    std::deque<std::pair<PtPktTxRBufNode*, uint8_t>> live;
    size_t most_on_heap = 0;
    // After 5000 steps nothing is added, and the loop goes on until the last record is removed.
    for (int step = 0; step < 5000 || !live.empty(); ++step) {
        if (step < 5000 && live.size() < random() % 70) {
            const auto fill = static_cast<uint8_t>(step % 255);
            live.emplace_back(store(random() % 1007, fill), fill);
        } else if (!live.empty()) {
            // Picks one of the four oldest, so removals are out of order but space at the front
            // still becomes free.
            const auto chosen = live.begin() + static_cast<int>(random() % std::min<size_t>(live.size(), 4));
            const Bytes datagram = chosen->first->datagram();
            ASSERT_EQ(Buffer(datagram.begin(), datagram.end()), Buffer(datagram.size(), chosen->second));
            ptPktTxRBufRemoveNode(*chosen->first);
            live.erase(chosen);
        }
        most_on_heap = std::max(most_on_heap, retransmission_buffer_use().heap_records);
    }
    // Makes sure the run was heavy enough to use the heap as well.
    EXPECT_GT(most_on_heap, 0U);
    EXPECT_EQ(retransmission_buffer_use(), BufferUse{});
}

}  // namespace
}  // namespace gw::test
