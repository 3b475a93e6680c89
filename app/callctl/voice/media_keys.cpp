#include "app/callctl/voice/media_keys.h"

#include <memory>

#include "app/callctl/log.h"
#include "app/callctl/voice/relay_path.h"
#include "app/core/console/print.h"
#include "app/core/settings.h"
#include "app/core/text.h"
#include "common/abi/netfwd_crypto.h"

namespace gw::callctl {
namespace {

// GWS_IE_SECURITY.
constexpr uint8_t kEspModeMask = 0x03;
constexpr uint8_t kEspMode = 0x01;
constexpr uint8_t kNoEsp = 0x04;
constexpr uint8_t kUdpEncapsulation = 0x08;
constexpr uint8_t kSrtp = 0x10;

// The salt overlaps the key; peers expect that.
constexpr size_t kSaltOffset = 8;
constexpr size_t kSrtpMaterialSize = 22;

constexpr size_t kIvSize = 8;

std::optional<MediaKey> g_adwIPSecDefaultKey;  // unwraps the KORB's key material
std::optional<MediaKey> g_adwIPSecSharedKey;   // stands in for key material that the KORB leaves out

std::optional<MediaKey> key_setting(const char* name) {
    const auto text = core::setting(name);
    if (!text) return std::nullopt;

    MediaKey key{};
    if (text->size() != key.size()) {
        log_always("The setting %s must have %zu characters\n", name, key.size());
        return std::nullopt;
    }
    copy_bytes(key, text_bytes(*text));
    return key;
}

struct CipherInfo {
    uint32_t algorithm;
    uint8_t key_size;
    uint8_t block_size;
};

std::optional<CipherInfo> info_of(Cipher cipher) {
    switch (cipher) {
        case Cipher::kDes: return CipherInfo{abi::kAlgorithmDes, 8, 8};
        case Cipher::kTripleDes: return CipherInfo{abi::kAlgorithm3Des, 24, 8};
        case Cipher::kAes128: return CipherInfo{abi::kAlgorithmAes, 16, 16};
        case Cipher::kAes192: return CipherInfo{abi::kAlgorithmAes, 24, 16};
        case Cipher::kAes256: return CipherInfo{abi::kAlgorithmAes, 32, 16};
    }
    return std::nullopt;
}

std::nullopt_t no_key(const char* reason) {
    log_always("No media key: %s\n", reason);
    return std::nullopt;
}

// The KORB's key material, of which `needed` bytes will be used; the shared key stands in for none.
std::optional<MediaKey> key_material(Bytes wrapped, Cipher cipher, size_t needed) {
    if (wrapped.empty()) return g_adwIPSecSharedKey ? g_adwIPSecSharedKey : no_key("the shared key is not set");
    if (!g_adwIPSecDefaultKey) return no_key("the default key is not set");

    const auto info = info_of(cipher);
    if (!info) return no_key("unknown cipher");

    MediaKey material{};
    const size_t whole_blocks = wrapped.size() / info->block_size * info->block_size;
    if (wrapped.size() > material.size() || whole_blocks < needed) return no_key("key material of the wrong length");

    const MutableBytes blocks = MutableBytes{material}.first(whole_blocks);
    copy_bytes(blocks, wrapped);
    if (!vm_VpnMakeKey(blocks, *g_adwIPSecDefaultKey, *g_adwIPSecDefaultKey, cipher, CipherDirection::kDecrypt)) {
        return no_key("the key material cannot be unwrapped");
    }
    return material;
}

using KeyTable = std::array<std::array<uint8_t, 16>, 11>;

// The setting is the table's rows in hexadecimal, without separators.
std::optional<KeyTable> SRTP128bitKeys() {
    KeyTable table{};
    const MutableBytes bytes = mutable_bytes_of(table);
    const auto text = core::setting("media_srtp_key_table");
    if (!text || text->size() != 2 * bytes.size()) return no_key("the SRTP key table is not set");

    for (size_t at = 0; at < bytes.size(); ++at) {
        const auto byte = core::parse_number(std::string_view{*text}.substr(2 * at, 2), 16);
        if (!byte) return no_key("the SRTP key table is not hexadecimal");
        bytes[at] = static_cast<uint8_t>(*byte);
    }
    return table;
}

SrtpKey srtp_key(Bytes key, Bytes salt) {
    SrtpKey result;
    copy_bytes(result.master_key, key);
    copy_bytes(result.master_salt, salt);
    return result;
}

Protection choose_srtp(IeList ies, uint32_t far_address) {
    if (const auto wrapped = SearchIE(ies, GWS_IE_KEY)) {
        const auto material = key_material(*wrapped, Cipher::kTripleDes, kSrtpMaterialSize);
        if (!material) return MissingKey{};
        return srtp_key(*material, Bytes{*material}.subspan(kSaltOffset));
    }

    // Both ends know both addresses, and so pick the same rows.
    const auto table = SRTP128bitKeys();
    if (!table) return MissingKey{};
    const uint32_t sum = board_address() + far_address;
    const size_t row = sum % (table->size() - 1);
    return srtp_key((*table)[row], (*table)[row + 1]);
}

Protection choose_esp(IeList ies, uint8_t flags, uint32_t spi) {
    const auto selector = ies.u8(GWS_IE_CIPHER);
    if (!selector || (flags & kNoEsp) != 0 || (flags & kEspModeMask) != kEspMode) return Unprotected{};

    const Cipher cipher{*selector};
    const bool triple_des = cipher == Cipher::kTripleDes;
    const auto material = key_material(SearchIE(ies, GWS_IE_KEY).value_or(Bytes{}), cipher, triple_des ? 24 : 8);
    if (!material) return MissingKey{};
    return EspKey{spi, (flags & kUdpEncapsulation) != 0, triple_des, *material};
}

}  // namespace

void load_media_keys() {
    g_adwIPSecDefaultKey = key_setting("media_default_key");
    g_adwIPSecSharedKey = key_setting("media_shared_key");
}

Protection choose_protection(IeList ies, uint32_t far_address) {
    const auto flags = ies.u8(GWS_IE_SECURITY);
    if (!flags) return Unprotected{};
    core::mt_printf("SRTP SET 1>>>> key=%x\r\n", *flags);

    // SRTP has no use for the SPI's value, but the KORB withdraws either protection by leaving the IE out.
    if (!ies.has(GWS_IE_SPI)) return Unprotected{};
    if ((*flags & kSrtp) != 0) return choose_srtp(ies, far_address);

    const auto spi = ies.be32(GWS_IE_SPI);
    return spi ? choose_esp(ies, *flags, *spi) : MissingKey{};
}

bool vm_VpnMakeKey(MutableBytes data, Bytes key, Bytes iv, Cipher cipher, CipherDirection direction) {
    const auto info = info_of(cipher);
    if (!info || data.size() > abi::kCryptoDataSize) return false;

    const auto request = std::make_unique<abi::crypto_data_req>();
    abi::CipherRequest& job = request->cipher;
    job.operation =
        abi::kCryptoCipher | (direction == CipherDirection::kDecrypt ? abi::kCryptoDecrypt : abi::kCryptoEncrypt);
    job.algorithm = info->algorithm | abi::kAlgorithmCbc;
    job.data_length = static_cast<int32_t>(copy_bytes(job.data, data));
    job.key_length = info->key_size;
    job.iv_length = kIvSize;
    copy_bytes(MutableBytes{job.key}.first(info->key_size), key);
    copy_bytes(MutableBytes{job.iv}.first(kIvSize), iv);

    if (relay_command(abi::IOCTL_CRYPTO_DATA, *request) != 0) return false;

    copy_bytes(data, job.result);
    return true;
}

}  // namespace gw::callctl
