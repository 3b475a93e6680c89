#include "platform/proc_files.h"

#include <fcntl.h>

#include <array>

#include "platform/descriptor.h"

namespace gw::platform {
namespace {

Descriptor open_driver_file(std::string_view name, int mode) {
    const std::string path = std::string{"/proc/driver/"}.append(name);
    return Descriptor{::open(path.c_str(), mode | O_CLOEXEC)};
}

}  // namespace

std::optional<std::string> read_driver_file(std::string_view name) {
    const Descriptor file = open_driver_file(name, O_RDONLY);
    if (!file) return std::nullopt;

    std::string text;
    std::array<char, 4096> block;
    for (;;) {
        const ssize_t count = ::read(file.get(), block.data(), block.size());
        if (count < 0) return std::nullopt;
        if (count == 0) return text;
        text.append(block.data(), static_cast<size_t>(count));
    }
}

bool write_driver_file(std::string_view name, std::string_view text) {
    const Descriptor file = open_driver_file(name, O_WRONLY);
    return file && ::write(file.get(), text.data(), text.size()) >= 0;
}

}  // namespace gw::platform
