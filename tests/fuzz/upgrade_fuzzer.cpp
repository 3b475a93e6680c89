// What an upgrade reads: a merge file behind a good signature, a pack, TFTP packets and FTP replies.
#include <filesystem>
#include <tuple>

#include "app/core/settings.h"
#include "app/core/text.h"
#include "app/web/ftpcli/replies.h"
#include "app/web/image/installer.h"
#include "app/web/image/packs.h"
#include "app/web/tftp/client.h"
#include "sim/clock/clock.h"
#include "tests/fuzz/finding.h"
#include "tests/support/upgrade_servers.h"

// Scripts and archives are not run.
extern "C" int system(const char* /*command*/) { return 0; }

namespace gw::web {
namespace {
using test::require;

namespace fs = std::filesystem;

// Both trees are deleted and rebuilt, so that one input's files cannot sway the next. Afterwards
// /nand1/ppt holds the single entry "1", on which the count in fuzz_pack rests.
void start_afresh() {
    for (const char* folder : {"/home", "/nand1"}) fs::remove_all(folder);
    for (const char* folder : {"/home/http", "/nand1/ppt/1"}) fs::create_directories(folder);
}

void fuzz_image(const packer::SigningKey& key, ByteReader in) {
    start_afresh();
    const uint8_t count = in.u8() % 8;
    // Sealing with the trusted key lets the mutated text get past the signature to the merging
    // itself. The unnamed stream closes at the end of the statement, so the file is complete
    // before DeMergeFile opens it.
    std::ofstream{"/tmp/image"} << packer::seal_image(std::string{core::as_text(in.rest())}, count, 1, key);
    std::ignore = DeMergeFile("/home/http", "/tmp/image", true);
}

void fuzz_pack(Bytes pack) {
    start_afresh();
    std::ofstream{"/tmp/pack"} << core::as_text(pack);
    std::ignore = PMFPromptProcess(1, "/tmp/pack");
    // Whether the pack is taken or refused, one folder must remain: none lost, and none left over.
    require(std::distance(fs::directory_iterator{"/nand1/ppt"}, {}) == 1);
}

// Each packet is a length, in fours of bytes, and its bytes. An ERROR behind them spares the time-out.
void fuzz_tftp(ByteReader in) {
    // The server is bound before TftpOpen, so the request has somewhere to go. Its receive has to
    // come before connect, which needs the sender's address.
    test::ScriptedSocket server{SOCK_DGRAM, "127.0.0.1", 69};
    auto transfer = TftpOpen(INADDR_LOOPBACK, "K1T");
    server.receive();
    server.connect(server.sender);

    const auto read = in.u8() % 2 == 0 ? TftpRead : TftpReadWithCRC;
    for (int packets = 0; packets < 20 && !in.empty(); ++packets) {
        // A length byte of 200 asks for 800 bytes, cut to what the input still has. Packets can
        // thus be longer than a 512-byte block allows.
        const size_t length = 4 * size_t{in.u8()};
        server.send(core::as_text(in.bytes(std::min(length, in.remaining()))));
    }
    server.send(test::big_endian(5, 2) + "the end");

    // The block has room for more than 512 bytes, so that the check below can see a longer read.
    std::array<uint8_t, 2048> block{};
    while (const size_t length = read(*transfer, block)) require(length <= 512);
}

void fuzz_ftp(Bytes replies) {
    std::string received{core::as_text(replies)};
    while (const auto reply = take_reply(received)) {
        require(reply->line.size() <= kLongestFtpReply);
        std::ignore = _FTPGetDataServInfo(reply->text);
    }
    // What is left holds no further reply and must stay under the limit, or a line without an end
    // could grow the buffer without bound.
    require(received.size() < kLongestFtpReply);
}

}  // namespace
}  // namespace gw::web

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace gw;
    // Done on the first input and kept for the later ones.
    static const packer::SigningKey key = [] {
        sim::clock::freeze();
        const packer::SigningKey trusted = test::trust_new_key();
        core::load_settings();
        return trusted;
    }();

    ByteReader in{{data, size}};
    switch (in.u8() % 4) {
        case 0: web::fuzz_image(key, in); break;
        case 1: web::fuzz_pack(in.rest()); break;
        case 2: web::fuzz_tftp(in); break;
        default: web::fuzz_ftp(in.rest());
    }
    return 0;
}
