// The little that the link must know of the GWLNK messages it carries. Call control owns the format.
#pragma once

#include "common/bytes.h"

namespace gw::syslink {

// The message at the start of some bytes. Fields that the bytes do not reach are 0.
struct GwlnkView {
    static constexpr size_t kHeaderSize = 9;
    static constexpr uint8_t kMarker = 2;
    static constexpr uint8_t kBatch = 28;
    static constexpr uint8_t kCallIdSet = 31;
    static constexpr uint8_t kMacElement = 1;

    explicit GwlnkView(Bytes bytes) {
        ByteReader in{bytes};
        in.skip(5);  // call id and slot
        marker = in.u8();
        code = in.u8();
        const size_t body_length = in.be16();
        announced_size = kHeaderSize + body_length;
        body = body_length < in.remaining() ? in.bytes(body_length) : in.rest();
    }

    uint8_t marker;
    uint8_t code;
    size_t announced_size;  // with the header
    Bytes body;             // as much of it as is there
};

}  // namespace gw::syslink
