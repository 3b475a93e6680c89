// gwpack: makes signing keys, packs of pages and of prompts, and signed firmware images.
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <sstream>

#include "tools/packer/writer.h"

namespace gw::packer {
namespace {

constexpr int kFailure = 1;
// The words were not understood, and no file has been opened. Status 1 means instead that the work
// was begun and failed.
constexpr int kBadUsage = 2;

constexpr char kUsage[] =
    R"(usage: gwpack keys KEYFILE               make a key unless there is one; print the boards' setting for it
       gwpack pages DIRECTORY OUTPUT     pack web pages, for an image
       gwpack prompts DIRECTORY OUTPUT   pack voice prompts, for the web upload
       gwpack image KEYFILE OUTPUT [--revision N] TYPE=FILE[,OPTION...]...

A board takes an image whose name is two characters, K1T and an extension, such as QVK1T60Da.rom.
Revision 0 marks an image for the early board issues; the default is 1.

TYPE     bootloader, bootapp, dsp, host, pages, app, config, module, kernel, script, tar, thirdparty
OPTION   gzip (FILE is a gzip file), version=XXXX, block=MAJOR:MINOR, char=MAJOR:MINOR
)";

// In the order of their numbers.
constexpr std::array<std::string_view, 12> kTypeNames{"bootloader", "bootapp", "dsp",    "host",
                                                      "pages",      "app",     "config", "module",
                                                      "kernel",     "script",  "tar",    "thirdparty"};

using Words = std::span<const std::string>;

// Cuts at the first separator only, so app=a=b,gzip gives app and a=b,gzip. Without a separator
// the whole text comes first and the second part is empty.
std::pair<std::string, std::string> split(const std::string& text, char separator) {
    const size_t at = text.find(separator);
    return {text.substr(0, at), at == std::string::npos ? "" : text.substr(at + 1)};
}

// Takes the whole text or nothing: from_chars rejects 256 as out of range and an empty text as
// invalid, while 12x stops at the x, short of the end.
bool parse_byte(const std::string& text, uint8_t& value) {
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    return result.ec == std::errc{} && result.ptr == end;
}

bool parse_device(const std::string& text, web::DeviceNumber& device) {
    const auto [major_text, minor_text] = split(text, ':');
    // Both halves are needed: 10:200 gives major 10 and minor 200, but a bare 10 leaves the minor
    // text empty and fails.
    return parse_byte(major_text, device.major_number) && parse_byte(minor_text, device.minor_number);
}

bool parse_option(const std::string& option, MergeItem& item) {
    const auto [name, value] = split(option, '=');
    if (name == "block") return parse_device(value, item.block_device);
    if (name == "char") return parse_device(value, item.character_device);
    if (name == "version") item.version = value;
    // Compared with the whole option, so gzip=1 is refused. A version of the wrong length passes
    // here and is turned down later by objection_to.
    if (option == "gzip") item.gzip = true;
    return name == "version" || option == "gzip";
}

std::optional<MergeItem> parse_item(const std::string& word) {
    const auto [type_name, rest] = split(word, '=');
    const auto [path, options] = split(rest, ',');
    const auto* type = std::find(kTypeNames.begin(), kTypeNames.end(), type_name);
    if (type == kTypeNames.end() || path.empty()) return std::nullopt;

    // The position in kTypeNames becomes the entry type, so dsp is 2. A name inserted out of order
    // would shift the type of those after it.
    MergeItem item{path, static_cast<web::EntryType>(type - kTypeNames.begin())};
    std::istringstream list{options};
    // Without options the loop does not run. An empty option between two commas is refused, but a
    // single comma at the end is ignored.
    for (std::string option; std::getline(list, option, ',');) {
        if (!parse_option(option, item)) return std::nullopt;
    }
    return item;
}

std::optional<MergeList> parse_list(const std::string& output, Words words) {
    MergeList list{output};
    // Recognised only ahead of the entries. Further on, the word is taken for an entry and
    // refused, as no type has that name.
    if (words.size() >= 2 && words[0] == "--revision") {
        if (!parse_byte(words[1], list.revision)) return std::nullopt;
        words = words.subspan(2);
    }
    for (const std::string& word : words) {
        const auto item = parse_item(word);
        if (!item) return std::nullopt;
        list.items.push_back(*item);
    }
    if (list.items.empty()) return std::nullopt;
    return list;
}

int make_keys(const std::string& file) {
    const auto key = SigningKey::load_or_create(file);
    if (key) std::puts(key->public_setting().c_str());
    return key ? 0 : kFailure;
}

int make_image(const std::string& key_file, const MergeList& list) {
    // Uses load, not load_or_create, so a mistyped key file is an error rather than a fresh key.
    const auto key = SigningKey::load(key_file);
    return key && MergeFile(list, *key, list.output.parent_path()) ? 0 : kFailure;
}

int run(Words words) {
    const std::string verb = words.empty() ? "" : words[0];
    if (verb == "keys" && words.size() == 2) return make_keys(words[1]);
    if ((verb == "pages" || verb == "prompts") && words.size() == 3) {
        return MakeHtmlMergeFile(words[1], words[2], verb == "pages" ? PackKind::kPages : PackKind::kPrompts)
                   ? 0
                   : kFailure;
    }
    if (verb == "image" && words.size() > 3) {
        if (const auto list = parse_list(words[2], words.subspan(3))) return make_image(words[1], *list);
    }
    std::fputs(kUsage, stderr);
    return kBadUsage;
}

}  // namespace
}  // namespace gw::packer

// The vector lives until the end of the full expression, so the spans that run passes down stay
// valid throughout.
int main(int argc, char** argv) { return gw::packer::run(std::vector<std::string>{argv + 1, argv + argc}); }
