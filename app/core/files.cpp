#include "app/core/files.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdio>

#include "platform/descriptor.h"

namespace gw::core {

std::optional<std::string> read_file(const std::string& path) {
    const platform::Descriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    if (!file) return std::nullopt;
    return read_all(file.get());
}

std::optional<std::string> read_all(int fd) {
    std::string content;
    std::array<char, 4096> block;
    for (;;) {
        const ssize_t count = ::read(fd, block.data(), block.size());
        if (count == 0) return content;
        if (count > 0) content.append(block.data(), static_cast<size_t>(count));
        if (count < 0 && errno != EINTR) return std::nullopt;
    }
}

bool write_all(int fd, Bytes data) {
    while (!data.empty()) {
        const ssize_t count = ::write(fd, data.data(), data.size());
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return false;
        data = data.subspan(static_cast<size_t>(count));
    }
    return true;
}

bool replace_file(const std::string& path, const std::string& temporary, Bytes data, mode_t mode) {
    const platform::Descriptor file{::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode)};
    if (!file) return false;
    if (write_all(file.get(), data) && ::fsync(file.get()) == 0 && std::rename(temporary.c_str(), path.c_str()) == 0) {
        return true;
    }
    ::unlink(temporary.c_str());
    return false;
}

bool write_kernel_setting(const char* path, uint32_t value) {
    const platform::Descriptor file{::open(path, O_WRONLY | O_CLOEXEC)};
    return file && write_all(file.get(), text_bytes(std::to_string(value)));
}

}  // namespace gw::core
