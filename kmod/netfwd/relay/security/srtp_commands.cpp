/*
 * Creates, rekeys, finds, describes and deletes SRTP contexts on the orders of srtp_ioctl, which
 * picks a handler by command number. A handler turns its record into an Address, which chooses the
 * receive or the transmit list and the context on it, and gives 0 or a negative code. New contexts
 * and new key sets are filled apart and only then joined to the list or the context, so a failed
 * derivation leaves the existing ones as they were. The handlers take no lock themselves, and
 * share the two lists and the replay flag.
 */
#include "kmod/netfwd/relay/security/srtp_commands.h"

#include <utility>

#include "common/abi/netfwd_srtp.h"
#include "kmod/netfwd/relay/local_time.h"
#include "kmod/netfwd/relay/security/crypto_commands.h"
#include "kmod/netfwd/relay/security/srtp_contexts.h"

namespace gw::relay {
namespace {

using namespace abi;

constexpr uint32_t kSrtpVersion = 3;

// The word of IOCTL_SRTP_REPLAY.
constexpr uint32_t kReplaySet = 0x1;
// In a request with kReplaySet this is the value wanted; in the reply it is the value in force.
constexpr uint32_t kReplayOn = 0x2;

// Each command has its own codes for the same faults.
struct Refusals {
    int no_destination;
    int no_ssrc;
    int no_context;
    int key_too_long;
    int salt_too_long;
};
constexpr Refusals kSetRefusals{-600, -601, -603, -606, -607};
constexpr Refusals kRekeyRefusals{-620, -621, -622, -624, -625};
// The two length codes are left out and so are 0, which reads as success; check_lengths must not
// be given this set.
constexpr Refusals kQueryRefusals{-630, -631, -632};
// For a record whose SSRC flag disagrees with the binding of the selector's first context, so that
// bound and unbound ones do not mix.
constexpr int kMixedBinding = -602;
constexpr int kContextExists = -604;

bool replay_protection_on = false;

// What a record says of the context that it means.
struct Address {
    uint32_t flags;
    Selector selector;
    uint32_t ssrc;

    [[nodiscard]] bool has(uint32_t flag) const { return (flags & flag) != 0; }
    [[nodiscard]] SrtpList& list() const { return has(kSrtpTransmit) ? srtp_head_tx : srtp_head_rx; }
    // Without the flag the SSRC passed is 0, so the selector's first context is taken whatever
    // number the record holds.
    [[nodiscard]] srtp_ctx* find() const { return srtp_head_target(list(), selector, has(kSrtpSsrcGiven) ? ssrc : 0); }

    [[nodiscard]] int check(const Refusals& refusals) const {
        if (!selector.destination.complete()) return refusals.no_destination;
        // A given SSRC of 0 would match any context in srtp_head_target, so it is refused here.
        return has(kSrtpSsrcGiven) && ssrc == 0 ? refusals.no_ssrc : 0;
    }
};

// Must pass before read_master_key, which cuts the key and the salt to these lengths with first();
// a length beyond the array is undefined there.
int check_lengths(const SrtpContext& record, const Refusals& refusals) {
    if (record.key_length > record.key.size()) return refusals.key_too_long;
    return record.salt_length > record.salt.size() ? refusals.salt_too_long : 0;
}

// The row is the family and the column the cipher: family 1 with cipher 1 gives kAriaCounter. A
// record without the marker is read as AES, whatever its family field holds. Values outside the
// table give kUnknown, not a refusal.
SrtpCipher srtp_crypt_mode(const SrtpContext& record) {
    using enum SrtpCipher;
    constexpr SrtpCipher kByFamily[2][3]{{kNull, kAesCounter, kAesF8}, {kNull, kAriaCounter, kAriaF8}};
    const unsigned family = record.family_marker == kSrtpFamilyMarker ? record.family : kSrtpFamilyAes;
    return family <= kSrtpFamilyAria && record.cipher <= kSrtpCipherF8 ? kByFamily[family][record.cipher] : kUnknown;
}

// All but the roll-over rate, which is the context's for life.
void read_master_key(const SrtpContext& record, bool index_given, MasterKey& master) {
    master.cipher = srtp_crypt_mode(record);
    master.authentication = static_cast<SrtpAuthentication>(record.authentication);
    master.tag_length = record.tag_length;
    master.prefix_length = record.prefix_length;
    master.lifetime = record.lifetime;
    master.mki_length = copy_bytes(master.mki_field, Bytes{record.mki}.first(record.mki_length));
    master.key_length = copy_bytes(master.key, Bytes{record.key}.first(record.key_length));
    master.salt_length = copy_bytes(master.salt, Bytes{record.salt}.first(record.salt_length));
    // Without an index the start stays 0 and enters the derivation as 0. The choice comes from the
    // context, so the index in a rekey record counts only if the context was set up with one.
    if (index_given) master.start = {record.rollover_counter, record.sequence};
}

// Fills a key set that is new, but for its roll-over rate.
int srtp_init_session(const srtp_ctx& context, const SrtpContext& record, KeySet& keys) {
    read_master_key(record, context.index_given, keys.master);
    const int result = derive_session_keys(keys.master, context.kind, keys.master.start, keys.session);
    // A set whose derivation failed must not look usable to srtp_copy_session.
    keys.valid = result == 0;
    return result;
}

// Builds the context off the list and appends it last, so a failure has only the new object to
// free.
int add_context(const Address& address, const SrtpContext& record) {
    if (const int refusal = check_lengths(record, kSetRefusals)) return refusal;
    auto* const context = kernel::create<srtp_ctx>();
    if (context == nullptr) return kNoSrtpMemory;

    const bool rtp = !address.has(kSrtpRtcp);
    context->selector = address.selector;
    context->kind = rtp ? SrtpKind::kRtp : SrtpKind::kRtcp;
    context->bound = address.has(kSrtpSsrcGiven);
    // An SRTCP context takes neither a start index nor a roll-over rate, even if the flags offer
    // them.
    context->index_given = rtp && address.has(kSrtpIndexGiven);
    context->ssrc = record.ssrc;
    context->created = local_time().seconds;
    if (rtp && address.has(kSrtpRolloverRateGiven)) {
        // In MasterKey a rate of 0 means never, so a given 0 is raised to 1.
        context->keys.master.rollover_rate = record.rollover_rate == 0 ? 1 : record.rollover_rate;
    }
    if (const int failure = srtp_init_session(*context, record, context->keys)) {
        kernel::destroy(context);
        return failure;
    }

    // The index runs on from the start that entered the derivation. A window of 0 asks for the
    // default.
    context->index = {.rtp = context->keys.master.start,
                      .window = rp_init(record.window == 0 ? kDefaultWindow : record.window)};
    address.list().append(context);
    return 0;
}

int change_context(uint32_t flags, Endpoint source, const SrtpContext& record) {
    const Address address{flags, {endpoint_of(record.destination), source}, record.ssrc};
    if (const int refusal = address.check(kSetRefusals)) return refusal;

    // Any context of the selector serves for the binding test. It comes before both cases below,
    // so a delete whose flag disagrees gets -602 too.
    const srtp_ctx* const first = srtp_head_target(address.list(), address.selector);
    if (first != nullptr && first->bound != address.has(kSrtpSsrcGiven)) return kMixedBinding;

    // Here the record's SSRC counts even without its flag.
    srtp_ctx* const same = srtp_head_target(address.list(), address.selector, record.ssrc);
    // As 0 stands for any, an unbound add with SSRC 0 gets -604 once the selector has a context,
    // while unbound adds with 5 and then 6 are both let through.
    if (record.add == 0) return address.list().erase(same) ? 0 : kSetRefusals.no_context;
    return same != nullptr ? kContextExists : add_context(address, record);
}

int set_srtp(const srtp_sa_req& request) { return change_context(request.flags, {}, request.context); }

int set_srtp_with_source(const srtp_sa2_req& request) {
    return change_context(request.flags, endpoint_of(request.source), request.context);
}

// The new set waits in next_keys while the current one is valid, and replaces any set already
// waiting there.
int rekey(const srtp_sa_req& request) {
    const SrtpContext& record = request.context;
    const Address address{request.flags, {endpoint_of(record.destination)}, record.ssrc};
    if (const int refusal = address.check(kRekeyRefusals)) return refusal;
    srtp_ctx* const context = address.find();
    if (context == nullptr) return kRekeyRefusals.no_context;
    if (const int refusal = check_lengths(record, kRekeyRefusals)) return refusal;

    // Built in a local set, so that a failure leaves both of the context's sets alone. The
    // roll-over rate is copied over because read_master_key does not fill it.
    KeySet keys;
    keys.master.rollover_rate = context->keys.master.rollover_rate;
    if (const int failure = srtp_init_session(*context, record, keys)) return failure;
    context->next_keys = std::move(keys);
    // Puts the new set straight into use if the current one is no longer valid.
    srtp_copy_session(*context);
    return 0;
}

int get_state(srtp_state_req& state) {
    const Address address{state.flags, {endpoint_of(state.destination)}, state.ssrc};
    if (const int refusal = address.check(kQueryRefusals)) return refusal;
    const srtp_ctx* const context = address.find();
    if (context == nullptr) return kQueryRefusals.no_context;

    // After a rekey with live keys this is 0x3; if the old keys had expired it is 0x1, as the new
    // set has moved up. The next_ fields count only with 0x2, since old numbers may remain in
    // them.
    state.valid = (context->keys.valid ? 0x1 : 0) | (context->next_keys.valid ? 0x2 : 0);
    state.lifetime = context->keys.master.lifetime;
    state.packets = context->keys.packets;
    state.next_lifetime = context->next_keys.master.lifetime;
    state.next_packets = context->next_keys.packets;
    return 0;
}

int find_context_with_source(const srtp_find2_req& request) {
    const Address address{request.flags, {endpoint_of(request.destination), endpoint_of(request.source)}, 0};
    // No SSRC is asked for, so any context of the selector will do. An incomplete destination
    // gives -600 and a missing context -632.
    if (!address.selector.destination.complete()) return kSetRefusals.no_destination;
    return address.find() != nullptr ? 0 : kQueryRefusals.no_context;
}

int find_context(const srtp_find_req& request) {
    return find_context_with_source({.flags = request.flags, .destination = request.destination});
}

int delete_contexts(const srtp_del_req& request) {
    const Address address{request.flags, {endpoint_of(request.destination)}, request.ssrc};
    // An SSRC or a complete destination narrows the deletion to the first match. With neither, the
    // whole list of the chosen direction is freed and the other is untouched. The result is 0 even
    // if nothing matched.
    if (address.has(kSrtpSsrcGiven) || address.selector.destination.complete()) {
        address.list().erase(address.find());
    } else {
        address.list().clear();
    }
    return 0;
}

// The word is both request and reply: 0x3 turns the flag on and 0x1 off, while 0 only asks, and
// comes back as 0x2 if the flag is on.
int access_replay_flag(uint32_t& word) {
    if ((word & kReplaySet) != 0) replay_protection_on = (word & kReplayOn) != 0;
    word = replay_protection_on ? word | kReplayOn : word & ~kReplayOn;
    return 0;
}

}  // namespace

void srtp_close() {
    srtp_head_rx.clear();
    srtp_head_tx.clear();
    replay_protection_on = false;
}

bool replay_protection() { return replay_protection_on; }

// The version and no-op commands use no shared state, so they bypass the run_ helpers.
int srtp_ioctl(unsigned command, uintptr_t argument) {
    switch (command) {
        case IOCTL_SRTP_VERSION: kernel::write_user(argument, kSrtpVersion); return 0;
        case IOCTL_SET_SRTP: return run_keyed_command(set_srtp, argument);
        case IOCTL_REKEY_SRTP: return run_keyed_command(rekey, argument, kSrtpRekeySize);
        case IOCTL_GET_SRTP: return run_query(get_state, argument);
        case IOCTL_SRTP_REPLAY: return run_query(access_replay_flag, argument);
        case IOCTL_FIND_SRTP: return run_command(find_context, argument);
        case IOCTL_SET_SRTP2: return run_keyed_command(set_srtp_with_source, argument);
        case IOCTL_FIND_SRTP2: return run_command(find_context_with_source, argument);
        case IOCTL_SRTP_NOP: return 0;
        case IOCTL_DEL_SRTP: return run_command(delete_contexts, argument);
        default: return kUnknownCryptoCommand;
    }
}

}  // namespace gw::relay
