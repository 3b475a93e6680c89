// Between a message and the socket's buffers.
#include "app/dspctl/transport/records.h"

#include <gtest/gtest.h>

#include "tests/support/bytes.h"

namespace gw::dspctl {
namespace {

using platform::CsmeCmdRecord;
using test::hex;
using test::to_hex;

// Converts a body into records and returns the first `shown` bytes of each record used, as hex. An
// empty result means that the message was refused.
std::vector<std::string> records_of(uint16_t msg_id, const test::Buffer& body, size_t shown) {
    std::array<CsmeCmdRecord, platform::kCsmeMaxRecords> records;
    // The filling makes untouched bytes visible: where zeros are expected, the conversion must
    // have written them.
    for (CsmeCmdRecord& record : records) record.fill(0xEE);
    std::vector<std::string> texts;
    for (const auto& record : std::span{records}.first(to_records(make_message(msg_id, 0, body), records))) {
        texts.push_back(to_hex(Bytes{record}.first(shown)));
    }
    return texts;
}

TEST(Records, EachCommandGetsABufferWithItsPadWord) {
    // The second command is not padded, and the end word of a longer body ends the walk.
    const auto body = hex("0E07 0002 0180 0000 3B14 007C 0400 2211  0A00 0002 2680 0000 0A00");
    // The first bytes are swapped in pairs, so 0E07 becomes 07 0E. The word count after the
    // function is (length - 4) / 2: 14 bytes give 05 and 10 give 03. The pad word 2211 is copied
    // although the length excludes it; where the body has none, zeros stand.
    const std::vector<std::string> expected{"07 0E 02 00 01 80 05 00 00 00 3B 14 00 7C 04 00 22 11 00 00",
                                            "00 0A 02 00 26 80 03 00 00 00 0A 00 00 00 00 00 00 00 00 00"};
    EXPECT_EQ(records_of(kLibraryMessage, body, 20), expected);
    // The 0000 is the second command's pad word and the next four bytes are the end word. The
    // valid command behind them must not produce a third record.
    EXPECT_EQ(records_of(kLibraryMessage, test::operator+(body, hex("0000 00000000 0800 0002 0192 0000")), 20),
              expected);
}

TEST(Records, TheBootLoadersWordsAreSwapped) {
    // Here the parameters are swapped, 1122 to 2211, while the first bytes keep their order. The
    // count, 02, covers the parameters alone.
    EXPECT_EQ(records_of(kCommandChannel, hex("0900 041B 0000 1122 3344"), 12),
              std::vector<std::string>{"09 00 04 1B 00 00 02 00 22 11 44 33"});
}

TEST(Records, AMessageThatDoesNotFitIsNotSent) {
    std::string twelve;
    // Each command is valid by itself, so the refusal comes from their number. The two cases below
    // fail on a length beyond the body and on one shorter than the header.
    for (int i = 0; i < 12; ++i) twelve += "0800 0002 0192 0000";
    EXPECT_TRUE(records_of(kLibraryMessage, hex(twelve), 0).empty());
    EXPECT_TRUE(records_of(kLibraryMessage, hex("2000 0002 0192 0000"), 0).empty());
    EXPECT_TRUE(records_of(kLibraryMessage, hex("0400 0002 0192 0000"), 0).empty());
}

TEST(Records, WhatIsReceivedIsCheckedAndBounded) {
    // The length decides how much is taken: surplus words are cut off, and missing ones are read
    // as zeros, not as the 1111 2222 that lies in the buffer. EF02 is 0x02EF, or 751, a count that
    // is refused for both kinds of record.
    const struct {
        const char* what;
        std::vector<const char*> records;
        const char* body;  // null: dropped
    } rows[] = {
        {"one", {"07 0A 02 02 0080 0300 0000 1200 0000"}, "0A07 0202 0080 0000 1200 0000"},
        {"two, and the end word",
         {"07 08 02 02 0080 0100 0000", "00 08 06 04 2200 0100 0000"},
         "0807 0202 0080 0000 0800 0406 2200 0000 00000000"},
        {"more words than the Length", {"07 08 02 02 0080 0300 0000 1111 2222"}, "0807 0202 0080 0000"},
        {"fewer words", {"07 0C 02 02 0080 0100 0000 1111 2222"}, "0C07 0202 0080 0000 0000 0000"},
        {"the boot loader's", {"07 00 04 14 0000 0200 1122 3344"}, "0700 0414 0000 1122 3344"},
        {"an odd Length", {"07 09 02 02 0080 0300"}, nullptr},
        {"a Length of 4", {"07 04 02 02 0080 0100"}, nullptr},
        {"a bad second record", {"07 08 02 02 0080 0100", "00 00 02 02 0080 0100"}, nullptr},
        {"751 words", {"07 0A 02 02 0080 EF02"}, nullptr},
        {"751 words of the boot loader", {"07 00 04 14 0000 EF02"}, nullptr},
    };
    for (const auto& row : rows) {
        std::vector<CsmeCmdRecord> records(row.records.size());
        for (size_t i = 0; i < records.size(); ++i) copy_bytes(records[i], hex(row.records[i]));
        // The first record decides for the whole message whether the parameters are swapped.
        const auto body = to_body(records, !from_boot_loader(records[0]));
        EXPECT_EQ(body ? to_hex(*body) : "dropped", row.body != nullptr ? to_hex(hex(row.body)) : "dropped")
            << row.what;
    }
}

}  // namespace
}  // namespace gw::dspctl
