/*
 * Prepares the directory that holds a board's files. The first time, it copies in the root file
 * system found beside the program's directory, adds the prompt directories and appends fresh keys
 * to gateway.conf. That file marks the work as done: where it exists, the content is left alone
 * and the board keeps its keys.
 */
#include "sim/world/state_directory.h"

#include <sodium.h>

#include <fstream>

#include "sim/host/check.h"
#include "tools/packer/signing_key.h"

namespace gw::sim {
namespace {

namespace fs = std::filesystem;

std::string random_text(size_t length, std::string_view alphabet) {
    std::string text(length, ' ');
    // randombytes_uniform() favours no character, as a plain remainder would: 2^32 is not a
    // multiple of 62.
    for (char& character : text) character = alphabet[randombytes_uniform(static_cast<uint32_t>(alphabet.size()))];
    return text;
}

std::string random_media_key() {
    return random_text(24, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");
}

void add_keys(const fs::path& state) {
    // Has to come before the first use of random_text(), which draws on libsodium.
    if (sodium_init() < 0) fail("libsodium cannot start");
    const auto signing_key = packer::SigningKey::load_or_create(state / "signing.key");
    if (!signing_key) fail("cannot make the signing key");

    const fs::path settings_file = state / "root/etc/gateway.conf";
    // The copy has the mode of its source, which may forbid writing. From here on the file holds
    // secrets, so nobody but its owner may read it.
    fs::permissions(settings_file, fs::perms::owner_read | fs::perms::owner_write);

    // Appending keeps the settings that came with the root file system.
    std::ofstream settings{settings_file, std::ios::app};
    settings << "\n# Made for this board.\n";
    settings << "media_default_key=" << random_media_key() << '\n';
    settings << "media_shared_key=" << random_media_key() << '\n';
    settings << "media_srtp_key_table=" << random_text(352, "0123456789abcdef") << '\n';
    settings << signing_key->public_setting() << '\n';
}

// The real board has them on its NAND flash.
void add_prompt_directories(const fs::path& root) {
    for (int number = 0; number <= 9; ++number) fs::create_directories(root / "nand1/ppt" / std::to_string(number));
}

}  // namespace

// Follows the running executable itself, so the result does not depend on the working directory or
// on how the program was called.
fs::path program_directory() { return fs::read_symlink("/proc/self/exe").parent_path(); }

fs::path prepare_state_directory(const fs::path& state) {
    std::error_code error;
    fs::create_directories(state, error);
    if (error) fail("cannot make " + state.string() + ": " + error.message());

    if (!fs::exists(state / "root/etc/gateway.conf")) {
        // Files already in root are kept and not overwritten.
        fs::copy(fs::canonical(program_directory() / "../rootfs"), state / "root",
                 fs::copy_options::recursive | fs::copy_options::skip_existing);
        add_prompt_directories(state / "root");
        add_keys(state);
    }
    // canonical() needs an existing path, so it comes after the directory is made. The result is
    // absolute and free of symbolic links.
    return fs::canonical(state);
}

}  // namespace gw::sim
