// What the core reads from outside: a configuration file, the fault log, and the answers to its probes.
#include <cstdlib>
#include <tuple>

#include "app/core/config_image.h"
#include "app/core/fault_log.h"
#include "app/core/net/probe_frames.h"
#include "app/core/net/probes.h"
#include "app/core/text.h"

namespace gw::core {
namespace {

// With its CRC mended. What is accepted must survive being written and read again.
void fuzz_configuration(Bytes input) {
    ConfigImage::File file{};
    const MutableBytes covered = MutableBytes{file}.subspan(2);
    copy_bytes(covered, input);
    store_le16(file.data(), EccCrc16(0, covered));

    const auto image = ConfigImage::parse(file);
    if (!image) return;
    const auto again = ConfigImage::parse(image->serialise());
    if (!again || again->serialise() != image->serialise()) std::abort();
}

void fuzz_answers(Bytes input) {
    const InterfaceInfo own{2, {2, 0, 0, 0, 0, 5}, ipv4(10, 10, 10, 253)};
    std::ignore = match_arp_reply(input, own, ipv4(10, 10, 10, 2), true);
    std::ignore = match_echo_reply(input, own, ipv4(10, 10, 10, 2), 1, nullptr);

    std::vector<DnsAddress> found;
    if (dns_parse_response(input, 7, "a", found, 3) > 3) std::abort();
}

}  // namespace
}  // namespace gw::core

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace gw::core;
    gw::ByteReader in{{data, size}};
    switch (in.u8() % 3) {
        case 0: fuzz_configuration(in.rest()); break;
        case 1: fuzz_answers(in.rest()); break;
        default:
            for (const std::string& record : flt_read(as_text(in.rest()), size % 2 == 0))
                std::ignore = flt_getpc(record);
    }
    return 0;
}
