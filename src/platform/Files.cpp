#include "platform/Files.h"

#include "platform/Exceptions.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <vector>

namespace platform {

TFileDescriptor& TFileDescriptor::operator=(TFileDescriptor&& other) noexcept {
    if (this != &other) {
        Reset();
        fd_ = other.Release();
    }
    return *this;
}

int TFileDescriptor::Close() {
    if (fd_ < 0) return 0;
    const int result = ::close(Release());
    return result != 0 && errno != EINTR ? errno : 0;
}

void TFileDescriptor::Reset() {
    if (fd_ >= 0) ::close(Release());
}

TFileDescriptor OpenFile(const std::string& path, int flags, mode_t mode) {
    return TFileDescriptor(::open(path.c_str(), flags | O_CLOEXEC, mode));
}

int64_t ReadFully(int fd, void* data, size_t count) {
    auto* to = static_cast<uint8_t*>(data);
    size_t done = 0;
    while (done < count) {
        const ssize_t n = ::read(fd, to + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        done += size_t(n);
    }
    return int64_t(done);
}

int64_t WriteFully(int fd, const void* data, size_t count, int& error) {
    const auto* from = static_cast<const uint8_t*>(data);
    size_t done = 0;
    error = 0;
    while (done < count) {
        const ssize_t n = ::write(fd, from + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = n < 0 ? errno : ENOSPC;
            break;
        }
        done += size_t(n);
    }
    return int64_t(done);
}

void WriteAll(int fd, const void* data, size_t count, const std::string& name) {
    int error = 0;
    WriteFully(fd, data, count, error);
    if (error != 0) throw WriteFileError(name, error);
}

mode_t NewFileMode() {
    // umask can only be read by setting it, and a file another thread makes
    // meanwhile would get no mask: it is read once, on the first call (the
    // program sets none of its own), not twice a page.
    static const mode_t mode = [] {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        return mode_t(0666 & ~mask);
    }();
    return mode;
}

namespace {

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string NameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file a chain of links ends at (the path itself when it is none); a
// link into a missing file gives that file's name, so it is made there.
std::string LinkedFile(std::string path) {
    for (int hops = 0; hops < 40; ++hops) {
        std::vector<char> target(4096);
        const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n < 0 || size_t(n) >= target.size()) return path;
        const std::string to(target.data(), size_t(n));
        path = to.front() == '/' ? to : FolderOf(path) + to;
    }
    return path;
}

}  // namespace

TAtomicFile::TAtomicFile(const std::string& path, Link link, const std::string& temporaryName)
    : target_(path), destination_(link == Link::Follow ? LinkedFile(path) : path) {
    const std::string name = temporaryName.empty() ? "." + NameOf(destination_) + "." : temporaryName;
    std::string pattern = FolderOf(destination_) + name + "XXXXXX";
    // mkostemp: O_CREAT | O_EXCL with a random name, never through a link.
    fd_ = TFileDescriptor(::mkostemp(pattern.data(), O_CLOEXEC));
    if (!fd_) throw CreateFileError(target_, errno);
    temporary_ = pattern;
    ::flock(fd_.Get(), LOCK_EX | LOCK_NB);  // in use: see the class comment
    struct stat existing {};
    const bool replaces = ::lstat(destination_.c_str(), &existing) == 0 && S_ISREG(existing.st_mode);
    if (::fchmod(fd_.Get(), replaces ? existing.st_mode & 07777 : NewFileMode()) != 0)
        throw CreateFileError(target_, errno);
}

TAtomicFile::~TAtomicFile() {
    fd_.Close();
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
}

void TAtomicFile::Write(const void* data, size_t count) { WriteAll(fd_.Get(), data, count, target_); }

void TAtomicFile::Commit() {
    // The lock stays on a second descriptor until the rename: closing the
    // first reports a late write error (NFS) and would let the lock go while
    // the file still waits for its name, free for a cleaner to take.
    const TFileDescriptor locked(::fcntl(fd_.Get(), F_DUPFD_CLOEXEC, 0));
    if (const int error = fd_.Close()) throw WriteFileError(target_, error);
    if (::rename(temporary_.c_str(), destination_.c_str()) != 0) throw WriteFileError(target_, errno);
    temporary_.clear();
}

namespace {

// A file made where none is yet, the common case of a page: written whole
// into a file without a name (O_TMPFILE) and then linked in under its name
// at once, one change to the folder where a named temporary file makes
// three, and nothing left behind if the process dies. False, with nothing
// made, when it cannot be done so (a name already there, a file system
// without unnamed files, no /proc, any failure to make the file): the
// caller writes through a named temporary file, which also gives its error.
// Without /proc an unnamed file cannot be linked in: found once, after
// which no page is written twice for it.
std::atomic<bool> gLinkable{true};

bool WriteUnnamed(const std::string& target, const std::string& destination, const void* data, size_t count) {
    struct stat existing {};
    if (!gLinkable || ::lstat(destination.c_str(), &existing) == 0 || errno != ENOENT) return false;
    const std::string folder = FolderOf(destination);
    TFileDescriptor fd(::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
    if (!fd) return false;
    WriteAll(fd.Get(), data, count, target);
    const std::string self = "/proc/self/fd/" + std::to_string(fd.Get());
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, destination.c_str(), AT_SYMLINK_FOLLOW) != 0) {
        if (errno == ENOENT && ::access("/proc/self/fd", F_OK) != 0) gLinkable = false;
        return false;
    }
    if (const int error = fd.Close()) throw WriteFileError(target, error);
    return true;
}

}  // namespace

void WriteFileAtomically(const std::string& path, const void* data, size_t count, TAtomicFile::Link link,
                         const std::string& temporaryName) {
    if (WriteUnnamed(path, link == TAtomicFile::Link::Follow ? LinkedFile(path) : path, data, count)) return;
    TAtomicFile file(path, link, temporaryName);
    file.Write(data, count);
    file.Commit();
}

TBlockedSignals::TBlockedSignals() {
    sigset_t all;
    sigfillset(&all);
    ::pthread_sigmask(SIG_BLOCK, &all, &previous_);
}

TBlockedSignals::TBlockedSignals(std::initializer_list<int> numbers) {
    sigset_t set;
    sigemptyset(&set);
    for (const int number : numbers) sigaddset(&set, number);
    ::pthread_sigmask(SIG_BLOCK, &set, &previous_);
}

TBlockedSignals::~TBlockedSignals() { ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

}  // namespace platform
