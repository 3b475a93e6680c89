// What netfwd must compute with either binding of the crypto engine, judged by the standards' vectors and by OpenSSL.
#pragma once

#include <gtest/gtest.h>

#include "sim/models/far_party/openssl.h"
#include "tests/support/security_records.h"

namespace gw::test {

namespace openssl = sim::far_party::openssl;

// A loaded module that relays one stream between the DSP and a far party.
struct SecuredStream {
    // Gets the record as mutable bytes because the answer comes back in it. The checks below take
    // 0 for success.
    std::function<long(unsigned number, MutableBytes record)> control;
    abi::SocketAddress board;
    abi::SocketAddress far_party;

    // UDP payloads, in and out; empty when nothing comes out.
    std::function<Buffer(const Buffer&)> from_dsp;
    // The reverse of from_dsp: protected bytes go in and plain ones come out.
    std::function<Buffer(const Buffer&)> from_far_party;

    // Takes a temporary, such as a delete request, as well as a named record. A named one is
    // passed in place, so the caller reads the result from it afterwards.
    template <typename Record>
    long command(unsigned number, Record&& record) const {
        return control(number, mutable_bytes_of(record));
    }
};

// 172 bytes. The marker is set, as it would be anyway in a context's first packet.
inline Buffer voice_packet(uint16_t sequence, uint32_t ssrc = 0x11223344) {
    // The first 12 bytes are then overwritten by the RTP header, which leaves 160 bytes of payload
    // that start at 12. The timestamp moves by 160 a packet to match: sequence 2 has 320.
    Buffer packet = counting(172);
    ByteWriter{packet}.u8(0x80).u8(0x88).be16(sequence).be32(sequence * 160).be32(ssrc);
    return packet;
}

// The length field counts 32-bit words less one: 6 stands for 28 bytes, the 8 written out and the
// 20 counted.
inline Buffer sender_report() { return hex("80 C8 0006 11223344") + counting(20); }

// The caller must see to it that count does not exceed the size; nothing is checked here.
inline Buffer head_of(Bytes bytes, size_t count) { return {bytes.begin(), bytes.begin() + count}; }

// Key, IV and data are copied into the request's own arrays, so the arguments need not outlive the
// call.
inline abi::CipherRequest cipher_request(uint32_t direction, uint32_t algorithm, Bytes key, Bytes iv, Bytes data) {
    abi::CipherRequest request{.operation = abi::kCryptoCipher | direction, .algorithm = algorithm};
    request.key_length = static_cast<int32_t>(copy_bytes(request.key, key));
    request.iv_length = static_cast<int32_t>(copy_bytes(request.iv, iv));
    request.data_length = static_cast<int32_t>(copy_bytes(request.data, data));
    return request;
}

// Record may be any request that begins with a CipherRequest and calls it cipher, which lets one
// table serve both commands.
template <typename Record>
void check_block_ciphers(const SecuredStream& stream, unsigned number) {
    using namespace abi;
    // Triple DES with one key three times over equals single DES, since the middle step undoes the
    // first. The DES rows are judged that way.
    const Buffer des = counting(8, 0x40);
    const Buffer weak(8, 1);
    const struct {
        uint32_t algorithm;
        Buffer key;
        size_t iv_size;
        const char* judge;
        Buffer judges_key;
    } kCases[]{
        {kAlgorithmDes | kAlgorithmCbc, des, 8, "des-ede3-cbc", des + des + des},
        {kAlgorithmDes, weak, 0, "des-ede3-ecb", weak + weak + weak},
        {kAlgorithm3Des | kAlgorithmCbc, counting(16), 8, "des-ede-cbc", counting(16)},
        {kAlgorithm3Des | kAlgorithmCbc, counting(24), 8, "des-ede3-cbc", counting(24)},
        {kAlgorithm3Des | kAlgorithmCbc, des + des + weak, 8, "des-ede3-cbc", des + des + weak},
        {kAlgorithmAes, counting(16), 0, "aes-128-ecb", counting(16)},
        {kAlgorithmAes | kAlgorithmCbc, counting(16), 8, "aes-128-cbc", counting(16)},
        {kAlgorithmAes | kAlgorithmCbc, counting(24), 16, "aes-192-cbc", counting(24)},
        {kAlgorithmAes | kAlgorithmCbc, counting(32), 16, "aes-256-cbc", counting(32)},
    };
    // The same plain text, kCryptoDataSize bytes long, serves each row.
    const Buffer plain = counting(kCryptoDataSize, 7);
    for (const auto& row : kCases) {
        SCOPED_TRACE(std::to_string(number) + " " + row.judge);
        const Buffer iv = counting(row.iv_size, 0xA0);
        // The zeros fill up an IV shorter than the cipher's block. The AES row with 8 bytes is
        // thus judged with A0 to A7 and eight zeros.
        const Buffer enciphered = openssl::encrypt(row.judge, row.judges_key, iv + Buffer(16), plain);
        const size_t block = (row.algorithm & kAlgorithmAes) != 0 ? 16 : 8;

        // Decryption starts from the judge's cipher text and not from the module's, so that two
        // matching errors cannot cancel out.
        for (const uint32_t direction : {kCryptoEncrypt, kCryptoDecrypt}) {
            const bool encrypting = direction == kCryptoEncrypt;
            Record record{cipher_request(direction, row.algorithm, row.key, iv, encrypting ? plain : enciphered)};
            ASSERT_EQ(stream.command(number, record), 0);
            EXPECT_EQ(head_of(record.cipher.result, plain.size()), encrypting ? enciphered : plain);
            // In both directions the record must come back with the last cipher text block as its
            // IV, cut to the IV's length, so that a next command could carry on the chain. For ECB
            // this compares nothing with nothing.
            EXPECT_EQ(head_of(record.cipher.iv, iv.size()), head_of(Bytes{enciphered}.last(block), iv.size()));
        }
    }
}

// Runs the block ciphers through both commands, then counter mode and the keyed hashes through the
// second alone, whose record has the fields for them.
inline void check_one_shot_commands(const SecuredStream& stream) {
    using namespace abi;
    check_block_ciphers<crypto_data_req>(stream, IOCTL_CRYPTO_DATA);
    check_block_ciphers<crypto_data2_req>(stream, IOCTL_CRYPTO_DATA2);

    // The counter travels in a field of its own and the IV stays empty. The lambda returns a
    // value, so it can use EXPECT_EQ but not ASSERT_EQ, which returns nothing.
    const auto counter_mode = [&](const Buffer& key, const Buffer& counter, const Buffer& data) {
        crypto_data2_req record{cipher_request(kCryptoEncrypt, kAlgorithmAes | kAlgorithmCounter, key, {}, data)};
        record.counter_length = static_cast<int32_t>(copy_bytes(record.counter, counter));
        EXPECT_EQ(stream.command(IOCTL_CRYPTO_DATA2, record), 0);
        return head_of(record.cipher.result, data.size());
    };
    // RFC 3711 appendix B.2.
    EXPECT_EQ(
        counter_mode(hex("2B7E151628AED2A6ABF7158809CF4F3C"), hex("F0F1F2F3F4F5F6F7F8F9FAFBFCFD0000"), Buffer(32)),
        hex("E03EAD0935C95E80E166B16DD92B4EB4 D23513162B02D0F72A43A2FE4A5F97AB"));
    // The low half overflows at the third block, so the carry must reach the high half, from 1 to
    // 2. The 601 bytes are 37 blocks and 9 bytes over, which tries a broken last block too.
    const Buffer carrying = hex("0000000000000001 FFFFFFFFFFFFFFFE");
    EXPECT_EQ(counter_mode(counting(32), carrying, counting(601)),
              openssl::encrypt("aes-256-ctr", counting(32), carrying, counting(601)));

    const std::pair<uint32_t, const char*> kHashes[]{
        {kAlgorithmMd5, "md5"}, {kAlgorithmSha1, "sha1"}, {kAlgorithmSha256, "sha256"}};
    for (const auto& [algorithm, judge] : kHashes) {
        for (const size_t key_size : {1, 20, 32}) {
            crypto_data2_req record{{.operation = kCryptoHash | kCryptoHmacKey, .algorithm = algorithm}};
            // Gives 64, 1280 and 2048 bytes, whole 64-byte blocks of the hashes.
            const Buffer data = counting(key_size * 64);
            record.hmac_key_length = static_cast<int32_t>(copy_bytes(record.hmac_key, counting(key_size, 9)));
            record.hash_data_length = static_cast<int32_t>(copy_bytes(record.hash_data, data));
            ASSERT_EQ(stream.command(IOCTL_CRYPTO_DATA2, record), 0);
            const Buffer digest = openssl::hmac(judge, counting(key_size, 9), data);
            EXPECT_EQ(head_of(record.digest, digest.size()), digest) << judge << " " << key_size;
        }
    }
}

// Empties each list before it adds the new context, so no state from earlier keys remains. List 0
// is for what reaches the board, kSrtpTransmit for what goes to the far party. A failed ASSERT_EQ
// leaves only this function; the caller goes on.
inline void replace_srtp(const SecuredStream& stream, const SrtpKeys& keys, uint32_t flags = 0) {
    for (const uint32_t list : {0U, abi::kSrtpTransmit}) {
        ASSERT_EQ(stream.command(abi::IOCTL_DEL_SRTP, abi::srtp_del_req{list}), 0);
        auto record = srtp_record(flags | list, list == 0 ? stream.board : stream.far_party, keys);
        ASSERT_EQ(stream.command(abi::IOCTL_SET_SRTP, record), 0);
    }
}

// The packet is put together from the session keys of RFC 3711 appendix B.3.
inline void check_key_derivation(const SecuredStream& stream) {
    replace_srtp(stream, standard_keys());
    // These values touch one byte each of the counter below: SSRC 01000000 turns the salt's
    // 863D8C85 into 873D8C85, and sequence 0100 turns 9AE1 into 9BE1.
    const Buffer plain = voice_packet(0x0100, 0x01000000);
    const Buffer counter = hex("30CBBC08 873D8C85 D49DB34A 9BE1 0000");  // the salt, with that SSRC and index
    const Buffer body = head_of(plain, 12) + openssl::encrypt("aes-128-ctr", hex("C61E7A93744F39EE10734AFE3FF7A087"),
                                                              counter, Bytes{plain}.subspan(12));
    // The four zeros are the rollover counter, which is authenticated but not sent. Of the 20-byte
    // digest the packet carries the first 10.
    const Buffer digest = openssl::hmac("sha1", hex("CEBE321F6FF7716B6FD4AB49AF256A156D38BAA4"), body + Buffer(4));

    EXPECT_EQ(stream.from_dsp(plain), body + head_of(digest, 10));
    EXPECT_EQ(stream.from_far_party(body + head_of(digest, 10)), plain);
}

inline void check_srtp_suites(const SecuredStream& stream) {
    const Buffer salt = counting(14, 0x70);
    // The suites cover three key sizes for each cipher family, with two of them changing the tag
    // length and adding an MKI.
    const SrtpKeys kSuites[]{{counting(16), salt},         {counting(24), salt, "aes", 4, hex("C0DE")},
                             {counting(32), salt},         {counting(16), salt, "aria"},
                             {counting(24), salt, "aria"}, {counting(32), salt, "aria", 20, counting(15)}};
    for (const SrtpKeys& keys : kSuites) {
        SCOPED_TRACE(keys.family + std::to_string(keys.master_key.size() * 8));
        // One model for each direction, made anew for each suite, so that their counters start
        // along with the module's fresh contexts.
        sim::far_party::Srtp sender{keys};
        sim::far_party::Srtp receiver{keys};

        replace_srtp(stream, keys);
        // The numbers wrap from 65535 to 0, and then 65534 comes late: it belongs to the rollover
        // count before the wrap. Number 1 is late as well, but without a wrap between.
        for (const uint16_t sequence : {65533, 65535, 0, 65534, 2, 1, 3}) {
            Buffer plain = voice_packet(sequence);
            // Two CSRCs and an extension of two words make the header 32 bytes long, so encryption
            // must begin there and not at byte 12. The 33 bytes of payload end in a broken block.
            if (sequence == 2)
                plain = hex("92 08 0002 00000000 11223344 00000001 00000002 BEDE 0002") + counting(8 + 33);
            // A bare header: there is nothing to encrypt, yet the packet must still pass
            // authentication.
            if (sequence == 3) plain.resize(12);
            EXPECT_EQ(receiver.unprotect(stream.from_dsp(plain)), plain) << sequence;
            EXPECT_EQ(stream.from_far_party(sender.protect(plain).value()), plain) << sequence;
        }

        replace_srtp(stream, keys, abi::kSrtpRtcp);
        std::vector<Buffer> reports;
        for (uint8_t index = 1; index <= 3; ++index) {
            const Buffer sent = stream.from_dsp(sender_report());
            ASSERT_EQ(receiver.unprotect_rtcp(sent), sender_report());
            // The word after the report holds the encryption bit at the top and the index below
            // it, so the first report shows 80000001.
            EXPECT_EQ(load_be32(&sent[sender_report().size()]), 0x80000000 + index);
            reports.push_back(sender.protect_rtcp(sender_report()).value());
        }
        // The second report arrives after the third and must still be let through.
        for (const int index : {0, 2, 1}) EXPECT_EQ(stream.from_far_party(reports[index]), sender_report());
    }
}

inline void check_esp(const SecuredStream& stream) {
    // The second number is how much a 164-byte payload grows. Sequence and SPI take 8, the IV 8 or
    // 16, the inner UDP header 8, padding and trailer 4, which makes 28 or 36.
    const std::pair<EspKeys, size_t> kCases[]{{{0x1001, counting(24)}, 28},
                                              {{0x1002, counting(32), "aes-256-cbc", 16}, 36}};
    for (const auto& [keys, growth] : kCases) {
        SCOPED_TRACE(keys.cipher);
        for (const uint32_t list : {0U, abi::kEspTransmit}) {
            ASSERT_EQ(stream.command(abi::IOCTL_DEL_ESP, abi::esp_del_req{list}), 0);
            auto record = esp_record(list, list == 0 ? stream.board : stream.far_party, keys);
            ASSERT_EQ(stream.command(abi::IOCTL_SET_ESP, record), 0);
        }
        const auto seal = esp_sender(keys, stream.far_party.port, stream.board.port);
        const auto open = esp_receiver(keys);

        // Every length of padding.
        Buffer previous;
        // Sixteen sizes in a row meet each remainder of a 16-byte block once, and of an 8-byte
        // block twice.
        for (size_t size = 164; size < 180; ++size) {
            const Buffer plain = counting(size);
            const Buffer sent = stream.from_dsp(plain);
            ASSERT_EQ(open(sent), plain) << size;
            // Sequence numbers start at 1 with a new association, which is the packet of 164
            // bytes.
            EXPECT_EQ(load_be32(&sent[4]), size - 163);
            if (previous.empty()) {
                EXPECT_EQ(sent.size(), size + growth);
                // The first packet has no forerunner to take an IV from; its first two IV words
                // must be each other's complement.
                EXPECT_EQ(load_be32(&sent[8]), ~load_be32(&sent[12]));
            } else {
                // From the second packet on, the IV is the last cipher text block of the packet
                // before.
                EXPECT_EQ(to_hex(Bytes{sent}.subspan(8, keys.block_size)),
                          to_hex(Bytes{previous}.last(keys.block_size)));
            }
            previous = sent;
            EXPECT_EQ(stream.from_far_party(seal(plain).value()), plain) << size;
        }
    }
}

}  // namespace gw::test
