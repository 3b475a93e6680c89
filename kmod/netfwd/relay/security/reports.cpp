/*
 * Prints the ESP associations and SRTP contexts through two proc files. Each read takes the packet
 * lock and walks the receive list and then the transmit list, with show_list framing the records
 * and a function for each record type filling them in. A write to the SRTP file sets a flag that
 * later reads of it obey. Both files are created together or not at all.
 */
#include "kmod/netfwd/relay/security/reports.h"

#include <string_view>

#include "kmod/netfwd/relay/address_text.h"
#include "kmod/netfwd/relay/local_time.h"
#include "kmod/netfwd/relay/security/esp_associations.h"
#include "kmod/netfwd/relay/security/srtp_commands.h"
#include "kmod/netfwd/relay/security/srtp_contexts.h"

namespace gw::relay {
namespace {

constexpr char kEspName[] = "relay_crypt";
constexpr char kSrtpName[] = "relay_srtp";
// Text beyond this many bytes of a write is not searched.
constexpr size_t kLongestWrite = 512;

// Written and read under the packet lock, except at creation, where it is reset before the files
// exist.
bool _srtp_show_mode = false;

// The index is the record's place in its list at this moment, so it shifts when an earlier record
// is removed. The end line appears for an empty list too.
template <typename Record>
void show_list(gwk_report* report, const char* name, const List<Record>& list,
               void (*show)(gwk_report*, const Record&)) {
    int index = 0;
    for (const Record& record : list) {
        gwk_report_printf(report, " [%s INFO(index=%d)]\n\r", name, index++);
        show(report, record);
    }
    gwk_report_printf(report, " [%s INFO(end)]\n\r", name);
}

// The selector's source is printed as local and its destination as target, whichever list the
// record is on.
void show_selector(gwk_report* report, const Selector& selector) {
    gwk_report_printf(report, "\tlocal: %s:%d\n\r", _inet_htoa(selector.source.address).data(), selector.source.port);
    gwk_report_printf(report, "\ttarget: %s:%d\n\r", _inet_htoa(selector.destination.address).data(),
                      selector.destination.port);
}

// ---- ESP

// Single DES has no name here.
const char* esp_cipher_name(uint32_t mode) {
    // The names are four characters wide, so that the columns line up.
    if ((mode & kMode3Des) != 0) return "TDES";
    return (mode & kModeAes) != 0 ? " AES" : "NONE";
}

void show_association(gwk_report* report, const esp_sa& sa) {
    gwk_report_printf(report, "%08x %s %s %s\n\r", sa.spi, esp_cipher_name(sa.mode), sa.in_udp ? "UDPENCAP" : "    ESP",
                      sa.nat ? "NA(P)T" : " FIXED");
    show_selector(report, sa.selector);
    if (sa.nat) {
        // An association keeps no inner address, so a zero address stands in front of the inner
        // port.
        gwk_report_printf(report, "\tremote: %s:%d/%s:%d\n\r", _inet_htoa(sa.remote.address).data(), sa.remote.port,
                          _inet_htoa(0).data(), sa.inner_port);
    }

    const EspCounters& count = sa.counters;
    // On the TX list this is the next number to be sent, on the RX list the last accepted.
    gwk_report_printf(report, "\t  sequence: %u\n\r", sa.sequence);
    gwk_report_printf(report, "\t  pkd i=%u\n\r", count.packets);
    gwk_report_printf(report, "\t  pkd e_win=%u e_rp=%u\n\r", count.e_win, count.e_rp);
    gwk_report_printf(report, "\t  pkd e_udp=%u e_spi=%u\n\r", count.e_udp, count.e_spi);
    gwk_report_printf(report, "\t  pkd e_hcr=%u e_etc=%u\n\r", count.e_hcr, count.e_etc);
    gwk_report_printf(report, "\t  pkd window=%u\n\r", sa.window.size);
}

void crypto_show(gwk_report* report) {
    // Held across both lists, so that they show one moment and no command can remove a record
    // during the walk.
    const kernel::PacketLock lock;
    show_list(report, "RX", esp_head_rx, show_association);
    show_list(report, "TX", esp_head_tx, show_association);
}

// ---- SRTP

// For a "%llu".
unsigned long long wide(uint64_t number) { return number; }

const char* name_of(SrtpCipher cipher) {
    switch (cipher) {
        case SrtpCipher::kAesCounter: return "aes-ctr";
        case SrtpCipher::kAriaCounter: return "aria-ctr";
        case SrtpCipher::kAesF8: return "aes-f8";
        case SrtpCipher::kAriaF8: return "aria-f8";
        default: return "null";
    }
}

// Whatever is neither HMAC-SHA1 nor null goes by the last name.
const char* name_of(SrtpAuthentication authentication) {
    if (authentication == SrtpAuthentication::kHmacSha1) return "hmac-sha1";
    return authentication == SrtpAuthentication::kNull ? "null" : "universal";
}

void show_key_lengths(gwk_report* report, const MasterKey& master) {
    const auto show = [report](const char* name, size_t length) {
        gwk_report_printf(report, "\t %-7s %zu, \n\r", name, length);
    };
    gwk_report_printf(report, "\tmaster key -\n\r");
    show("master", master.key_length);
    show("salt", master.salt_length);
    gwk_report_printf(report, "\tsession key -\n\r");
    // The session cipher key is as long as the master key, while the other two session lengths are
    // constants.
    show("encrypt", master.key_length);
    show("auth.", kSessionAuthenticationKeySize);
    show("salt", kSessionSaltSize);
}

void show_keys(gwk_report* report, const srtp_ctx& context) {
    const MasterKey& master = context.keys.master;
    // Of the next key set just its validity is shown; all the rest describes the current one.
    gwk_report_printf(report, "\tms=%d next-ms=%d\n\r", context.keys.valid, context.next_keys.valid);
    gwk_report_printf(report, "\tms_auth=%s\n\r", name_of(master.authentication));
    // Lengths are kept in bytes and shown here in bits: a 16-byte key with AES in counter mode
    // reads "aes-ctr-128".
    gwk_report_printf(report, "\tms_mode=%s-%d\n\r", name_of(master.cipher), master.key_length * 8);
    if (_srtp_show_mode) show_key_lengths(report, master);
    gwk_report_printf(report, "\tmk=%d msk=%d ms_tag=%d mki=%d prefix=%d life=%llu\n\r", master.key_length,
                      master.salt_length, master.tag_length, master.mki_length, master.prefix_length,
                      wide(master.lifetime));
    // Master and session keys share the one flag of their key set, so this repeats the values of
    // the "ms" line.
    gwk_report_printf(report, "\tss=%d next-ss=%d\n\r", context.keys.valid, context.next_keys.valid);
    // Here "life" is the number of packets handled under these keys. On the "mk" line above it is
    // the limit that number is held against, where 0 means none.
    gwk_report_printf(report, "\tss ek=%u ak=%zu sk=%zu life=%llu\n\r", master.key_length,
                      kSessionAuthenticationKeySize, kSessionSaltSize, wide(context.keys.packets));
}

void show_progress(gwk_report* report, const srtp_ctx& context) {
    const SrtpCounters& count = context.counters;
    gwk_report_printf(report, "\tpkd i=%llu\n\r", wide(count.packets));
    gwk_report_printf(report, "\tpkd e_ssrc=%llu e_win=%llu e_rp=%llu\n\r", wide(count.e_ssrc), wide(count.e_win),
                      wide(count.e_rp));
    gwk_report_printf(report, "\tpkd e_mki=%llu e_expr=%llu e_auth=%llu\n\r", wide(count.e_mki), wide(count.e_expr),
                      wide(count.e_auth));
    gwk_report_printf(report, "\tpkd e_hwau=%llu e_hwcr=%llu e_etc=%llu\n\r", wide(count.e_hwau), wide(count.e_hwcr),
                      wide(count.e_etc));

    const IndexState& index = context.index;
    // The kind tells which of the two indices is in use. An RTP index of 0x20005 shows as roc=2
    // s_l=5.
    if (context.kind == SrtpKind::kRtcp) {
        gwk_report_printf(report, "\tpkd window=%u index=%u\n\r", index.window.size, index.rtcp);
    } else {
        gwk_report_printf(report, "\tpkd window=%u roc=%u s_l=%d\n\r", index.window.size, index.rtp.rollover(),
                          index.rtp.sequence());
    }
}

void show_context(gwk_report* report, const srtp_ctx& context) {
    const MasterKey& master = context.keys.master;
    gwk_report_printf(report, "\ts_start:  %s\n\r", calendar_text(calendar_time(context.created)).data());
    // The clock at the time of the read, so the difference from the line above is the age of the
    // context.
    gwk_report_printf(report, "\ts_current: %s\n\r", calendar_text(calendar_time(local_time().seconds)).data());
    // "f_ssrc" marks a context bound to its SSRC, "f_first" one that takes it from the packets.
    // s_roc is the roll-over counter the master key starts with; the current one is the roc
    // printed by show_progress.
    gwk_report_printf(report, " %08x %s %s s_roc=%u roc_tr=%u\n\r", context.ssrc,
                      context.kind == SrtpKind::kRtcp ? "rtcp" : "rtp", context.bound ? "f_ssrc" : "f_first",
                      master.start.rollover(), master.rollover_rate);
    show_selector(report, context.selector);
    show_keys(report, context);
    show_progress(report, context);
}

void srtp_show(gwk_report* report) {
    const kernel::PacketLock lock;
    gwk_report_printf(report, "-replay-protection: %s\n\r", replay_protection() ? "enabled" : "disabled");
    show_list(report, "RX", srtp_head_rx, show_context);
    show_list(report, "TX", srtp_head_tx, show_context);
}

int if_proc_write_srtp(const char* written, size_t length) {
    const std::string_view text{written, length < kLongestWrite ? length : kLongestWrite};
    const kernel::PacketLock lock;
    // A text with both commands switches the lengths on, as this is tested first. One with neither
    // changes nothing, and the write still succeeds.
    if (text.find("disp_key: on") != std::string_view::npos) {
        _srtp_show_mode = true;
    } else if (text.find("disp_key: off") != std::string_view::npos) {
        _srtp_show_mode = false;
    }
    return 0;
}

// The ESP file has no write handler.
constexpr gwk_proc_operations kEspFile{crypto_show, nullptr};
constexpr gwk_proc_operations kSrtpFile{srtp_show, if_proc_write_srtp};

}  // namespace

bool create_security_reports() {
    _srtp_show_mode = false;
    if (gwk_create_proc_file(kEspName, &kEspFile) != 0) return false;
    if (gwk_create_proc_file(kSrtpName, &kSrtpFile) == 0) return true;

    // Undone here, so that after a false result there is nothing for the caller to remove.
    gwk_remove_proc_file(kEspName);
    return false;
}

void remove_security_reports() {
    gwk_remove_proc_file(kSrtpName);
    gwk_remove_proc_file(kEspName);
}

}  // namespace gw::relay
