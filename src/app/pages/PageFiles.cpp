#include "PageFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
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

// Whether the open file is the one the path names now.
bool IsFileAt(const platform::TFileDescriptor& file, const std::string& path) {
    struct stat held {};
    struct stat named {};
    return ::fstat(file.Get(), &held) == 0 && ::lstat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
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

void WritePageFile(const std::string& path, const std::vector<uint8_t>& bytes, const std::string& temporaryName) {
    platform::WriteFileAtomically(path, bytes.data(), bytes.size(), platform::TAtomicFile::Link::Replace,
                                  temporaryName);
}

std::string PageTemporaryName(const std::string& series, int32_t n) {
    return "." + series + "~" + std::to_string(n) + ".gif.";
}

std::string BookTemporaryName(const std::string& series) { return "." + series + "~cbz."; }

bool IsTemporaryOf(const std::string& name, const std::string& series) {
    const std::string prefix = "." + series + "~";
    if (name.size() < prefix.size() + 10 || name.compare(0, prefix.size(), prefix) != 0) return false;
    // mkstemp's six: letters and digits
    const size_t random = name.size() - 6;
    for (size_t i = random; i < name.size(); ++i)
        if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
    const std::string middle = name.substr(prefix.size(), random - prefix.size());
    if (middle == "cbz.") return true;
    const size_t digits = middle.find_first_not_of("0123456789");
    return digits != 0 && digits != std::string::npos && middle.compare(digits, std::string::npos, ".gif.") == 0;
}

SeriesLock::SeriesLock(const std::string& folder, const std::string& series) : path_(folder + "/." + series + ".lock") {
    // The lock's file is the program's own business: a folder it cannot be
    // made in is reported as the folder's fault, naming the folder.
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0)
        throw messages::Error<platform::EFCreateError>(Id::PageFolderUnusable, {folder}, errno);
    if (!S_ISDIR(info.st_mode))
        throw messages::Error<platform::EFCreateError>(Id::PageFolderUnusable, {folder}, ENOTDIR);
    // A holder removes the file before it lets go, so the file this one
    // locked may be gone from the name by then: it is then tried again at
    // the name's new file. Only a stream of holders coming and going keeps
    // it from settling, and that is a busy series.
    for (int attempt = 0; attempt < 64; ++attempt) {
        fd_ = platform::OpenFile(path_, O_RDWR | O_CREAT | O_NOFOLLOW, 0644);
        if (!fd_) throw messages::Error<platform::EFCreateError>(Id::PageFolderUnusable, {folder}, errno);
        if (::flock(fd_.Get(), LOCK_EX | LOCK_NB) != 0) {
            if (errno == EWOULDBLOCK) throw messages::Error<platform::EFCreateError>(Id::SeriesBusy, {series, folder});
            throw messages::Error<platform::EFCreateError>(Id::PageFolderUnusable, {folder}, errno);
        }
        if (IsFileAt(fd_, path_)) return;
    }
    fd_ = {};
    throw messages::Error<platform::EFCreateError>(Id::SeriesBusy, {series, folder});
}

SeriesLock::~SeriesLock() {
    // Removed while still locked: a taker that opened it meanwhile finds it
    // gone from the name once it gets the lock, and makes a new one.
    if (fd_ && IsFileAt(fd_, path_)) ::unlink(path_.c_str());
}

void RemoveLeftTemporaries(const std::string& folder, const std::string& series) {
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), &::closedir);
    if (!dir) return;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (!IsTemporaryOf(name, series)) continue;
        // A file still being written is locked by its writer (platform/Files.h):
        // only a dead writer's goes.
        const platform::TFileDescriptor file(
            ::openat(::dirfd(dir.get()), name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
        if (file && ::flock(file.Get(), LOCK_EX | LOCK_NB) == 0) ::unlinkat(::dirfd(dir.get()), name.c_str(), 0);
    }
}

namespace {

bool IsRegularFile(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

LaterPages FindLaterPages(const ConversionRequest& request, int32_t from) {
    LaterPages pages{from, from - 1};
    while (pages.Last < INT32_MAX && IsRegularFile(PageFilePath(request, pages.Last + 1))) ++pages.Last;
    return pages;
}

void RemoveLaterPages(const ConversionRequest& request, const LaterPages& pages) {
    for (int32_t n = pages.First; pages.Count() > 0 && n <= pages.Last; ++n) {
        const std::string path = PageFilePath(request, n);
        if (IsRegularFile(path)) ::unlink(path.c_str());
        if (n == INT32_MAX) break;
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
