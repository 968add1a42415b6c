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
#include <fstream>
#include <iterator>
#include <memory>

#include "platform/Exceptions.h"
#include "platform/Graphics.h"

namespace {

std::string Reason(int error) { return std::strerror(error); }

platform::EFCreateError WriteError(const std::string& path, int error) {
    return platform::EFCreateError("Cannot write file \"" + path + "\". " + Reason(error));
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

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

// Closes the descriptor and removes the file unless released.
class NewFile {
public:
    NewFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
    ~NewFile() {
        if (fd_ >= 0) ::close(fd_);
        if (!path_.empty()) ::unlink(path_.c_str());
    }
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;
    int Fd() const { return fd_; }
    const std::string& Path() const { return path_; }
    int Close() {
        const int result = ::close(fd_);
        fd_ = -1;
        return result;
    }
    void Keep() { path_.clear(); }

private:
    int fd_;
    std::string path_;
};

void WriteAll(int fd, const uint8_t* data, size_t count, const std::string& target) {
    while (count > 0) {
        const ssize_t n = ::write(fd, data, count);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw WriteError(target, errno);
        if (n == 0) throw WriteError(target, ENOSPC);
        data += n;
        count -= size_t(n);
    }
}

mode_t FileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

void CheckPageSize(int width, int height) {
    static_assert(platform::kMaxBitmapSide == 65535 && platform::kMaxBitmapPixels == 268435456,
                  "the message below states the limits");
    if (width >= 1 && height >= 1 && platform::BitmapSizeFits(width, height)) return;
    throw platform::EConvertError("The page size " + std::to_string(width) + " x " + std::to_string(height) +
                                  " cannot be converted: width and height must be from 1 to 65535 pixels, and a page "
                                  "at most 268,435,456 pixels (256 megapixels)");
}

void CheckSeriesName(const std::string& name) {
    if (name != "." && name != ".." && name.find('/') == std::string::npos && !HoldsControlCharacter(name)) return;
    throw platform::EConvertError("The series name \"" + Printable(name) +
                                  "\" cannot be used: it must not hold \"/\" or control characters, nor be \".\" or "
                                  "\"..\"");
}

void WritePageFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::string pattern = FolderOf(path) + "/." + NameOf(path) + ".XXXXXX";
    // mkstemp: O_CREAT | O_EXCL with a random name, never through a link.
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) throw platform::CreateFileError(path, errno);
    NewFile file(fd, pattern);
    ::flock(fd, LOCK_EX | LOCK_NB);  // tells RemoveLeftTemporaries the file is in use
    if (::fchmod(fd, FileMode()) != 0) throw WriteError(path, errno);
    WriteAll(fd, bytes.data(), bytes.size(), path);
    if (file.Close() != 0) throw WriteError(path, errno);
    if (::rename(file.Path().c_str(), path.c_str()) != 0) throw WriteError(path, errno);
    file.Keep();
}

SeriesLock::SeriesLock(const std::string& folder, const std::string& series) {
    const std::string path = folder + "/." + series + ".lock";
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd_ < 0) throw platform::CreateFileError(path, errno);
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd_);
        fd_ = -1;
        if (error == EWOULDBLOCK)
            throw platform::EFCreateError("Another conversion is writing the series \"" + series + "\" in \"" + folder +
                                          "\"; wait until it has ended");
        throw platform::CreateFileError(path, error);
    }
}

SeriesLock::~SeriesLock() {
    if (fd_ >= 0) ::close(fd_);
}

void RemoveLeftTemporaries(const std::string& folder, const std::string& series) {
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), &::closedir);
    if (!dir) return;
    const std::string prefix = "." + series;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string name = entry->d_name;
        // prefix, digits, ".gif.", six characters of mkstemp's
        if (name.size() < prefix.size() + 12 || name.compare(0, prefix.size(), prefix) != 0) continue;
        const size_t digits = name.find_first_not_of("0123456789", prefix.size());
        if (digits == prefix.size() || digits == std::string::npos) continue;
        if (name.compare(digits, 5, ".gif.") != 0 || name.size() != digits + 11) continue;
        // A file still being written is locked by its writer (a series whose
        // name begins with this one's, say): only a dead writer's goes.
        const int fd = ::openat(::dirfd(dir.get()), name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) ::unlinkat(::dirfd(dir.get()), name.c_str(), 0);
        ::close(fd);
    }
}

int32_t FileSizeOf(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    // Exclusive: a file that another program holds locked counts as unopenable.
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    const off_t size = ::lseek(fd, 0, SEEK_END);
    ::close(fd);
    return size < 0 || size > INT32_MAX ? -1 : int32_t(size);
}

bool FilesIdentical(const std::string& a, const std::string& b) {
    std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
    if (!fa || !fb) return false;
    return std::equal(std::istreambuf_iterator<char>(fa), std::istreambuf_iterator<char>(),
                      std::istreambuf_iterator<char>(fb), std::istreambuf_iterator<char>());
}
