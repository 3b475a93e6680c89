/*
 * Adds and removes ESP associations on two lists, one for each direction, as commands ask. Both
 * setting commands go through change_association, which checks the record before it touches a
 * list, and removes an association when the record has no cipher bit. A new one gets its key and
 * first IV before it is appended, so the lists hold no half-built entry. Nothing here takes the
 * packet lock, so the caller must hold it.
 */
#include "kmod/netfwd/relay/security/esp_associations.h"

namespace gw::relay {

constinit EspList esp_head_rx;
constinit EspList esp_head_tx;

namespace {

enum EspRefusal : int {
    kNoAddress = -520,
    kNoSpi = -521,
    kNoMode = -522,
    kKeyTooLong = -523,
    kAuthenticationKeyTooLong = -524,
    kOtherSpi = -526,
    kNothingOnAddress = -527,
    kAddressTaken = -528,
    kUnknownSpi = -550,
};

constexpr uint32_t kCiphers = abi::kAlgorithmDes | abi::kAlgorithm3Des | abi::kAlgorithmAes;

bool is_transmit(uint32_t flags) { return (flags & abi::kEspTransmit) != 0; }
EspList& list_of(uint32_t flags) { return is_transmit(flags) ? esp_head_tx : esp_head_rx; }

// The IV of the first packet.
void crypto_gen_iv(MutableBytes iv, uint32_t seed) {
    Block block{};
    // A seed of 0x01020304 gives the bytes 01020304 FEFDFCFB 04030201 FBFCFDFE.
    ByteWriter{block}.be32(seed).be32(~seed).le32(seed).le32(~seed);
    copy_bytes(iv, block);
}

int add_association(uint32_t flags, const Selector& selector, const abi::EspAssociation& record) {
    auto* const sa = kernel::create<esp_sa>();
    if (sa == nullptr) return kNoCryptoMemory;

    const Bytes key = used_part(record.key, record.key_length);
    sa->mode = crypto_mode(record.algorithm, key.size());
    if (!sa->cipher.set_key(sa->mode, key)) {
        kernel::destroy(sa);
        return kNoCryptoMemory;
    }

    sa->selector = selector;
    sa->spi = record.spi;
    sa->in_udp = (flags & abi::kEspInUdp) != 0;
    sa->nat = (flags & abi::kEspNat) != 0;
    // Sending keeps the next number, hence 1; receiving keeps the last accepted one, and there is
    // none yet.
    sa->sequence = is_transmit(flags) ? 1 : 0;

    uint32_t seed = 0;
    gwk_random_bytes(&seed, sizeof seed);
    sa->iv_length = used_part(sa->iv_field, record.iv_length).size();
    // iv() spans iv_length bytes, so the length has to be set first.
    crypto_gen_iv(sa->iv(), seed);

    list_of(flags).append(sa);
    return 0;
}

// Associations are looked for with one source, and a new one gets the other.
int change_association(uint32_t flags, const abi::EspAssociation& record, Endpoint sought, Endpoint stored) {
    const Selector selector{endpoint_of(record.local), sought};
    const bool add = (record.algorithm & kCiphers) != 0;
    if (!selector.destination.complete()) return kNoAddress;
    if (record.spi == 0) return kNoSpi;
    if (add && (record.algorithm & abi::kAlgorithmModeMask) == 0) return kNoMode;
    if (record.key_length > std::ssize(record.key)) return kKeyTooLong;
    if (record.authentication_key_length > std::ssize(record.authentication_key)) return kAuthenticationKeyTooLong;

    EspList& list = list_of(flags);
    // Looked up without an SPI: a second association for a matching selector is refused even if
    // its SPI differs, until the first is removed.
    const bool taken = esp_head_target(list, selector) != nullptr;
    if (add) return taken ? kAddressTaken : add_association(flags, {selector.destination, stored}, record);
    // Removal needs the SPI to agree too. The result then tells a wrong SPI from a selector with
    // no association.
    if (list.erase(esp_head_target(list, selector, record.spi))) return 0;
    return taken ? kOtherSpi : kNothingOnAddress;
}

}  // namespace

int set_esp(const abi::esp_sa_req& request) {
    // The search is made with an empty source, which matches any, so the destination alone decides
    // whether it is taken.
    const Endpoint source = is_transmit(request.flags) ? Endpoint{} : endpoint_of(request.association.local);
    return change_association(request.flags, request.association, {}, source);
}

int set_esp_with_remote(const abi::esp_sa2_req& request) {
    const Endpoint remote = endpoint_of(request.remote);
    return change_association(request.flags, request.association, remote, remote);
}

int delete_esp(const abi::esp_del_req& request) {
    EspList& list = list_of(request.flags);
    // An SPI of 0 empties the whole list of that direction.
    if (request.spi == 0) {
        list.clear();
        return 0;
    }
    return list.erase(list.find([&](const esp_sa& sa) { return sa.spi == request.spi; })) ? 0 : kUnknownSpi;
}

}  // namespace gw::relay
