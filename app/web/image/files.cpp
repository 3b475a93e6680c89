#include "app/web/image/files.h"

#include <fcntl.h>
#include <sys/statvfs.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <tuple>
#include <vector>

#include "app/core/console/print.h"
#include "platform/clock.h"

namespace gw::web {
namespace {

using core::mt_printf;
using namespace std::chrono_literals;

constexpr size_t kPieceSize = 16 << 10;
constexpr unsigned kPiecesPerSync = 200;
constexpr int kRetries = 50;
constexpr auto kRetryPause = 2us;
constexpr auto kPiecePause = 10us;

using Source = std::function<size_t(MutableBytes)>;

uint64_t pass_pieces(const Source& read, uint64_t length, const std::function<bool(Bytes)>& take) {
    std::vector<uint8_t> buffer(kPieceSize);
    uint64_t done = 0;
    while (done < length) {
        const size_t count = read(MutableBytes{buffer}.first(std::min<uint64_t>(length - done, kPieceSize)));
        if (count == 0 || !take(Bytes{buffer}.first(count))) break;
        done += count;
        platform::sleep(kPiecePause);
    }
    return done;
}

uint64_t inflate_in_pieces(const Descriptor& image, const EntryHeader& entry, const std::string& path,
                           const std::function<bool(Bytes)>& take) {
    // Closing the stream closes its descriptor, so it gets one of its own.
    Descriptor own{::fcntl(image.get(), F_DUPFD_CLOEXEC, 0)};
    const std::unique_ptr<gzFile_s, int (*)(gzFile)> stream{gzdopen(own.get(), "rb"), gzclose};
    if (stream) std::ignore = own.release();

    // zlib would pass on as it is what is no gzip stream.
    if (!stream || gzdirect(stream.get()) != 0) {
        mt_printf("DeMerge:: ExtractFromMergedFile - [%s] Zip file open error \r\n", path.c_str());
        return 0;
    }
    const auto read = [&](MutableBytes piece) {
        return static_cast<size_t>(std::max(gzread(stream.get(), piece.data(), piece.size()), 0));
    };
    return pass_pieces(read, entry.unpacked_length, take);
}

bool write_entry(const Descriptor& image, const EntryHeader& entry, const Descriptor& output, const std::string& path) {
    unsigned pieces = 0;
    const auto write = [&](Bytes piece) {
        if (MergeFileWrite(output, piece)) return ++pieces % kPiecesPerSync != 0 || ::fsync(output.get()) == 0;
        mt_printf("DeMerge:: ExtractFromMergedFile - [%s] file write error [%d=%zu] \r\n", path.c_str(), -errno,
                  piece.size());
        return false;
    };
    const uint64_t done =
        entry.gzip ? inflate_in_pieces(image, entry, path, write) : read_in_pieces(image, entry.length, write);
    return done == entry.unpacked_length && ::fsync(output.get()) == 0;
}

bool sync_directory_of(const std::string& path) {
    const Descriptor directory{::open(path.substr(0, path.rfind('/') + 1).c_str(), O_RDONLY | O_CLOEXEC)};
    return directory && (::fsync(directory.get()) == 0 || errno == EINVAL);  // not every file system needs it
}

}  // namespace

Descriptor MergeFileOpen(const std::string& path, int flags, mode_t mode) {
    if ((flags & O_CREAT) != 0) {
        MergeFileRemove(path);
        flags |= O_TRUNC;
    }
    Descriptor file{::open(path.c_str(), flags | O_CLOEXEC, mode)};
    if (!file && errno == EACCES && ::chmod(path.c_str(), mode) == 0) {
        file.reset(::open(path.c_str(), flags | O_CLOEXEC, mode));
    }
    if (file) ::fchmod(file.get(), mode);
    return file;
}

size_t MergeFileRead(const Descriptor& file, MutableBytes buffer) {
    size_t done = 0;
    for (int failures = 0; done < buffer.size() && failures <= kRetries;) {
        const ssize_t count = ::read(file.get(), &buffer[done], buffer.size() - done);
        if (count > 0) {
            done += static_cast<size_t>(count);
            continue;
        }
        if (count < 0) mt_printf("DeMerge:: MergeFileRead - Read Error \r\n");
        ++failures;
        platform::sleep(kRetryPause);
    }
    return done;
}

bool MergeFileWrite(const Descriptor& file, Bytes data) {
    for (int calls = 0; !data.empty() && calls <= kRetries; ++calls) {
        const ssize_t count = ::write(file.get(), data.data(), data.size());
        if (count > 0) data = data.subspan(static_cast<size_t>(count));
        if (count < 0) platform::sleep(kRetryPause);
    }
    return data.empty();
}

bool MergeFileSeek(const Descriptor& file, uint64_t offset) {
    return ::lseek64(file.get(), static_cast<off64_t>(offset), SEEK_SET) >= 0;
}

void MergeFileRemove(const std::string& path) {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) mt_printf(" MergeFileRemove error [%d]!\r\n", errno);
}

uint64_t MergeGetDirFreeSize(const std::string& directory) {
    struct statvfs64 status {};
    return ::statvfs64(directory.c_str(), &status) == 0 ? status.f_bfree * status.f_frsize : 0;
}

uint64_t read_in_pieces(const Descriptor& file, uint64_t length, const std::function<bool(Bytes)>& take) {
    return pass_pieces([&](MutableBytes piece) { return MergeFileRead(file, piece); }, length, take);
}

FileCrc GetFileCRC32(const Descriptor& file, uint32_t start) {
    FileCrc result;
    const int64_t length = ::lseek64(file.get(), 0, SEEK_END) - start;
    if (length < 0 || !MergeFileSeek(file, start)) return result;

    const uint64_t done = read_in_pieces(file, static_cast<uint64_t>(length), [&](Bytes piece) {
        result.crc = crc32(result.crc, piece.data(), piece.size());
        return true;
    });
    if (done == static_cast<uint64_t>(length)) result.length = length;
    return result;
}

bool ExtractFromMergedFile(const Descriptor& image, const EntryHeader& entry, const std::string& path, mode_t mode) {
    const Descriptor output = MergeFileOpen(path, O_RDWR | O_CREAT, mode);
    if (!output) {
        mt_printf("DeMerge:: ExtractFromMergedFile - [%s] file open error \r\n", path.c_str());
        return false;
    }
    if (!write_entry(image, entry, output, path)) {
        mt_printf("DeMerge:: ExtractFromMergedFile - [%s] file extraction fail \r\n", path.c_str());
        MergeFileRemove(path);
        return false;
    }
    mt_printf("DeMerge:: ExtractFromMergedFile - [%s] [%u]file extraction success \r\n", path.c_str(), entry.length);
    return true;
}

bool replace_from_merged_file(const Descriptor& image, const EntryHeader& entry, const std::string& path, mode_t mode) {
    const std::string beside = path + ".new";
    if (!ExtractFromMergedFile(image, entry, beside, mode)) return false;
    if (std::rename(beside.c_str(), path.c_str()) == 0) return sync_directory_of(path);

    MergeFileRemove(beside);
    return false;
}

}  // namespace gw::web
