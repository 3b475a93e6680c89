#include "app/web/image/packs.h"

#include <fcntl.h>

#include "app/core/console/print.h"
#include "app/web/image/files.h"
#include "app/web/paths.h"
#include "app/web/scanning.h"
#include "platform/clock.h"

namespace gw::web {
namespace {

using core::mt_printf;
using namespace std::chrono_literals;

constexpr char kPromptDirectory[] = "/nand1/ppt";

// Whatever its size field says. The packer writes half as much, so less will do.
constexpr uint32_t kEndMarkerBytes = 200;

struct PackedFile {
    std::string name;
    uint32_t size = 0;
};

std::optional<uint16_t> read_u16(const Descriptor& pack) {
    std::array<uint8_t, 2> bytes{};
    if (!pack || MergeFileRead(pack, bytes) != bytes.size()) return std::nullopt;
    return load_be16(bytes.data());
}

std::optional<PackedFile> read_record(const Descriptor& pack) {
    std::array<uint8_t, kPackSizeField + kLongestPackName> buffer{};
    const size_t length = read_u16(pack).value_or(0);
    if (length <= kPackSizeField || length > buffer.size()) return std::nullopt;

    const MutableBytes record = MutableBytes{buffer}.first(length);
    if (MergeFileRead(pack, record) != length) return std::nullopt;

    ByteReader in{record};
    const uint32_t size = in.be32();
    const std::string_view name = up_to(core::as_text(in.rest()), '\0');
    if (!stays_in_directory(name)) return std::nullopt;
    return PackedFile{std::string{name}, size};
}

bool copy_out(const Descriptor& pack, const std::string& path, uint32_t size, bool may_be_short) {
    const Descriptor output = MergeFileOpen(path, O_RDWR | O_CREAT);
    if (!output) return false;

    bool written = true;
    const uint64_t done =
        read_in_pieces(pack, size, [&](Bytes piece) { return written = MergeFileWrite(output, piece); });
    if (written && (done == size || may_be_short) && ::fsync(output.get()) == 0) return true;

    MergeFileRemove(path);
    return false;
}

// `report` learns how each file went.
bool unpack(const Descriptor& pack, uint16_t count, const std::string& directory, std::string_view end_marker,
            const std::function<void(const std::string& path, bool written)>& report) {
    for (; count > 0; --count) {
        const auto file = read_record(pack);
        if (!file) {
            mt_printf("DeMerge:: a pack for %s holds a bad record \r\n", directory.c_str());
            return false;
        }
        const std::string path = join_path(directory, file->name);
        const bool last = file->name == end_marker;
        const bool written = copy_out(pack, path, last ? kEndMarkerBytes : file->size, last);
        if (report) report(path, written);
        if (!written || last) return written;
        platform::sleep(2us);
    }
    return true;
}

void report_prompt(const std::string& path, bool written) {
    mt_printf(
        written ? " PMF Prompt %s is extracted from merge file \r\n" : " PMF Prompt %s open error from merge file \r\n",
        path.c_str());
}

}  // namespace

bool _HttpCommonHtmlProcess(const std::string& pack_path) {
    const Descriptor pack = MergeFileOpen(pack_path, O_RDONLY);
    const auto count = read_u16(pack);
    return count && unpack(pack, *count, kPageDirectory, kPagesEndMarker, nullptr);
}

bool PMFPromptProcess(uint32_t prompt_number, const std::string& pack_path) {
    const Descriptor pack = MergeFileOpen(pack_path, O_RDONLY);
    MergeFileRemove(pack_path);

    const auto count = read_u16(pack);
    if (!count) {
        mt_printf(" PMF Prompt File %s V File Num Read error!\r\n", pack_path.c_str());
        return false;
    }
    const std::string directory = join_path(kPromptDirectory, std::to_string(prompt_number));
    if (!unpack(pack, *count, directory, kPromptsEndMarker, report_prompt)) return false;

    mt_printf(" PMF Prompt File Extract Success!\r\n");
    return true;
}

}  // namespace gw::web
