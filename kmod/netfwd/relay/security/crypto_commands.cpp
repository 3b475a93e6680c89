#include "kmod/netfwd/relay/security/crypto_commands.h"

#include "kmod/netfwd/relay/security/esp_associations.h"
#include "kmod/netfwd/relay/security/srtp_commands.h"

namespace gw::relay {
namespace {

using namespace abi;

enum LengthRefusal : int {
    kKeyTooLong = -510,
    kDataTooLong = -511,
    kIvTooLong = -512,
    kHmacKeyTooLong = -513,
    kHashFieldTooLong = -514,
};

constexpr int32_t kLongestDigest = 64;

// From kAlgorithmNull upwards, one for each bit.
constexpr const char* kCapabilityNames[]{"null",    "|md4",  "|md5",  "|sha1",     "|sha256",     "|sha384",
                                         "|sha512", "|des",  "|3des", "|blowfish", "|twofish",    "|serpent",
                                         "|aes",    "|cat5", "|cat6", "|arc4",     "|michael mic"};

const gwk_crypto_engine* crypto_dev = nullptr;

int check_lengths(const CipherRequest& request) {
    if (request.key_length > std::ssize(request.key)) return kKeyTooLong;
    if (request.data_length > std::ssize(request.data)) return kDataTooLong;
    return request.iv_length > std::ssize(request.iv) ? kIvTooLong : 0;
}

bool is_null(const CipherRequest& request) { return (request.algorithm & ~0xFFU) == kAlgorithmNull; }
bool is_hash(const CipherRequest& request) { return (request.operation & kCryptoHash) != 0; }

uint32_t mode_of(const CipherRequest& request) {
    return crypto_mode(request.algorithm, used_part(request.key, request.key_length).size());
}

// Bytes behind the last whole block, which only counter mode can take, give no result.
int run_cipher(CipherRequest& request, MutableBytes iv) {
    const uint32_t mode = mode_of(request);
    Cipher cipher;
    if (!cipher.set_key(mode, used_part(request.key, request.key_length))) return kNoCryptoMemory;

    Bytes data = used_part(request.data, request.data_length);
    if ((mode & kModeCounter) == 0) data = data.first(data.size() - data.size() % crypto_get_blksize(mode));
    const MutableBytes result{request.result.data(), copy_bytes(request.result, data)};
    const Direction direction = (request.operation & kCryptoEncrypt) != 0 ? Direction::kEncrypt : Direction::kDecrypt;
    return cipher.run(direction, result, iv) ? 0 : kEngineFailed;
}

int run_hmac(crypto_data2_req& record) {
    Hmac hmac;
    if (!hmac.set_key(mode_of(record.cipher), used_part(record.hmac_key, record.hmac_key_length))) {
        return kNoCryptoMemory;
    }
    return hmac.compute(used_part(record.hash_data, record.hash_data_length), record.digest) ? 0 : kEngineFailed;
}

// This command runs no hash.
int crypto_data(crypto_data_req& record) {
    CipherRequest& request = record.cipher;
    if (const int refusal = check_lengths(request)) return refusal;
    if (record.hmac_key_length > std::ssize(record.hmac_key)) return kHmacKeyTooLong;
    if (record.digest_length > kLongestDigest) return kHashFieldTooLong;

    if (is_null(request) || is_hash(request)) return 0;
    return run_cipher(request, used_part(request.iv, request.iv_length));
}

int crypto_data2(crypto_data2_req& record) {
    CipherRequest& request = record.cipher;
    if (const int refusal = check_lengths(request)) return refusal;
    if (record.hmac_key_length > std::ssize(record.hmac_key)) return kHmacKeyTooLong;
    if (record.hash_data_length > std::ssize(record.hash_data)) return kHashFieldTooLong;

    if (is_null(request)) return 0;
    if (is_hash(request)) return (request.operation & kCryptoHmacKey) != 0 ? run_hmac(record) : 0;

    // Only chaining changes the caller's IV, and nothing its counter block.
    const uint32_t mode = mode_of(request);
    Block counter = record.counter;
    const bool chained = (mode & (kModeCbc | kModeCounter)) == kModeCbc;
    return run_cipher(request, chained ? used_part(request.iv, request.iv_length) : MutableBytes{counter});
}

// run_query() for a record that is too large for the stack.
template <typename Record>
int run_one_shot(int (*operation)(Record&), uintptr_t argument) {
    auto* const record = kernel::create<Secret<Record>>();
    if (record == nullptr) return kNoCryptoMemory;

    record->read_user(argument);
    int result = 0;
    {
        const kernel::PacketLock lock;
        result = operation(*record);
    }
    if (result == 0) kernel::write_user<Record>(argument, *record);
    kernel::destroy(record);
    return result;
}

}  // namespace

bool crypto_init() {
    crypto_dev = gwk_crypto_query(kAlgorithmDes | kAlgorithm3Des | kAlgorithmAes);
    if (crypto_dev == nullptr) gwk_printk("%s:crypto query fail!\n", kDeviceName);
    return crypto_dev != nullptr;
}

void crypto_exit() {
    {
        const kernel::PacketLock lock;
        srtp_close();
        crypto_close();
    }
    gwk_crypto_release();
    crypto_dev = nullptr;
}

std::array<char, 192> crypto_info() {
    std::array<char, 192> text{};
    size_t length = gwk_snprintf(text.data(), text.size(), "name=%s, capability=", crypto_dev->name);
    uint32_t bit = kAlgorithmNull;
    for (const char* name : kCapabilityNames) {
        if ((crypto_dev->capabilities & bit) != 0)
            length += gwk_snprintf(&text[length], text.size() - length, "%s", name);
        bit <<= 1;
    }
    return text;
}

void crypto_close() {
    esp_head_rx.clear();
    esp_head_tx.clear();
}

int crypto_ioctl(unsigned command, uintptr_t argument) {
    if (command >= kFirstSrtpCommand) return srtp_ioctl(command, argument);
    switch (command) {
        case IOCTL_CRYPTO_DATA: return run_one_shot(crypto_data, argument);
        case IOCTL_SET_ESP: return run_keyed_command(set_esp, argument);
        case IOCTL_CRYPTO_NOP: return 0;
        case IOCTL_DEL_ESP: return run_command(delete_esp, argument);
        case IOCTL_CRYPTO_DATA2: return run_one_shot(crypto_data2, argument);
        case IOCTL_SET_ESP2: return run_keyed_command(set_esp_with_remote, argument);
        default: return kUnknownCryptoCommand;
    }
}

}  // namespace gw::relay
