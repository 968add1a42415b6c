#include "PageFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "shared/Messages.h"

namespace {

using messages::Id;

// Control characters shown as \xNN, so a message never carries them raw.
std::string Printable(const std::string& name) {
    std::string out;
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7f) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
            out += escaped;
        } else {
            out += char(c);
        }
    }
    return out;
}

// C0, DEL, and the C1 range U+0080..U+009F (UTF-8 0xC2 0x80..0x9F).
bool HoldsControlCharacter(const std::string& name) {
    for (size_t i = 0; i < name.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (c < 0x20 || c == 0x7f) return true;
        if (c == 0xc2 && i + 1 < name.size() && static_cast<unsigned char>(name[i + 1]) >= 0x80 &&
            static_cast<unsigned char>(name[i + 1]) <= 0x9f)
            return true;
    }
    return false;
}

}  // namespace

void CheckPageSize(int width, int height) {
    static_assert(platform::kMaxBitmapSide == 65535 && platform::kMaxBitmapPixels == 268435456,
                  "the message states the limits");
    if (width >= 1 && height >= 1 && platform::BitmapSizeFits(width, height)) return;
    throw messages::Error<platform::EConvertError>(Id::PageSize, {std::to_string(width), std::to_string(height)});
}

void CheckSeriesName(const std::string& name) {
    if (name != "." && name != ".." && name.find('/') == std::string::npos && !HoldsControlCharacter(name)) return;
    throw messages::Error<platform::EConvertError>(Id::SeriesName, {Printable(name)});
}

void WritePageFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    platform::WriteFileAtomically(path, bytes.data(), bytes.size());
}

SeriesLock::SeriesLock(const std::string& folder, const std::string& series) {
    // The lock's file is the program's own business: a folder it cannot be
    // made in is reported as the folder's fault, naming the folder.
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0)
        throw messages::Error<platform::EFCreateError>(Id::PageFolderUnusable, {folder}, errno);
    if (!S_ISDIR(info.st_mode))
        throw messages::Error<platform::EFCreateError>(Id::PageFolderUnusable, {folder}, ENOTDIR);
    fd_ = platform::OpenFile(folder + "/." + series + ".lock", O_RDWR | O_CREAT | O_NOFOLLOW, 0644);
    if (!fd_) throw messages::Error<platform::EFCreateError>(Id::PageFolderUnusable, {folder}, errno);
    if (::flock(fd_.Get(), LOCK_EX | LOCK_NB) == 0) return;
    if (errno == EWOULDBLOCK) throw messages::Error<platform::EFCreateError>(Id::SeriesBusy, {series, folder});
    throw messages::Error<platform::EFCreateError>(Id::PageFolderUnusable, {folder}, errno);
}

void RemoveLeftTemporaries(const std::string& folder, const std::string& series) {
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), &::closedir);
    if (!dir) return;
    const std::string prefix = "." + series;
    // The book's, written beside its name while the pages are.
    const std::string book = "." + std::string(series.empty() ? "pages" : series) + ".cbz.";
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string name = entry->d_name;
        const bool isBook = name.size() == book.size() + 6 && name.compare(0, book.size(), book) == 0;
        if (!isBook) {
            // prefix, digits, ".gif.", six characters of mkstemp's
            if (name.size() < prefix.size() + 12 || name.compare(0, prefix.size(), prefix) != 0) continue;
            const size_t digits = name.find_first_not_of("0123456789", prefix.size());
            if (digits == prefix.size() || digits == std::string::npos) continue;
            if (name.compare(digits, 5, ".gif.") != 0 || name.size() != digits + 11) continue;
        }
        // A file still being written is locked by its writer (a series whose
        // name begins with this one's, say): only a dead writer's goes.
        const platform::TFileDescriptor file(
            ::openat(::dirfd(dir.get()), name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
        if (file && ::flock(file.Get(), LOCK_EX | LOCK_NB) == 0) ::unlinkat(::dirfd(dir.get()), name.c_str(), 0);
    }
}

int32_t FileSizeOf(const std::string& path) {
    const platform::TFileDescriptor file = platform::OpenFile(path, O_RDONLY);
    if (!file) return -1;
    // Exclusive: a file that another program holds locked counts as unopenable.
    struct stat info {};
    if (::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode) || ::flock(file.Get(), LOCK_EX | LOCK_NB) != 0)
        return -1;
    const off_t size = ::lseek(file.Get(), 0, SEEK_END);
    return size < 0 || size > INT32_MAX ? -1 : int32_t(size);
}
