// The system layer: the one owner of a file descriptor, the one loop that
// reads or writes every byte, and the one atomic file write. The GIF
// library's file stream, the program's page files, book, config.ini,
// preferences and saves, and pagelux-gif all go through it. POSIX only.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>

namespace platform {

// Owns an open file descriptor and closes it when it ends, unless released.
class TFileDescriptor {
public:
    TFileDescriptor() = default;
    explicit TFileDescriptor(int fd) : fd_(fd) {}
    ~TFileDescriptor() { Reset(); }
    TFileDescriptor(TFileDescriptor&& other) noexcept : fd_(other.Release()) {}
    TFileDescriptor& operator=(TFileDescriptor&& other) noexcept;
    TFileDescriptor(const TFileDescriptor&) = delete;
    TFileDescriptor& operator=(const TFileDescriptor&) = delete;

    int Get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    int Release() { return std::exchange(fd_, -1); }
    // Closes now: 0, or the errno of a failed close (a close interrupted by
    // a signal has closed the descriptor all the same and counts as done).
    int Close();

private:
    void Reset();
    int fd_ = -1;
};

// open(2) with O_CLOEXEC added; an invalid descriptor on failure, errno set.
TFileDescriptor OpenFile(const std::string& path, int flags, mode_t mode = 0);

// Reads until count bytes have come or the file ends, resuming after
// signals: the bytes read, or -1 with errno set.
int64_t ReadFully(int fd, void* data, size_t count);

// Writes every byte, resuming after signals and short writes: the bytes
// written, with error 0, or fewer and the errno that stopped it (a write that
// takes nothing counts as a full device, ENOSPC).
int64_t WriteFully(int fd, const void* data, size_t count, int& error);

// WriteFully, raising EWriteError "Cannot write file "<name>". <reason>" when
// a byte stays unwritten.
void WriteAll(int fd, const void* data, size_t count, const std::string& name);

// 0666 less the process's umask as it was at the first call: what open(2)
// gives a new file.
mode_t NewFileMode();

// A file written whole or not at all: a new file with an unpredictable
// hidden name beside the target (".NAME.XXXXXX", created exclusively, never
// through a link), written, closed and checked, then renamed over the target
// by Commit(). Until then the target is as it was; the new file is removed
// when the object ends without Commit() (an error, an exception). It keeps
// the permissions of the regular file it replaces (a new one gets
// NewFileMode()) and holds an advisory lock (flock) from its making until
// it is renamed, so a cleaner can tell it from one a killed writer left. Errors raise
// EFCreateError (the file cannot be made) or EWriteError (written, closed or
// renamed), naming the target and the system's reason.
class TAtomicFile {
public:
    enum class Link {
        Replace,  // a link at the target's name is replaced by the file (page files)
        Follow,   // the file the link points to is replaced (an editor's save)
    };
    // temporaryName: the new file's name in the target's folder before its
    // six random characters, for a caller that recognises its own leftovers;
    // empty gives ".NAME.".
    explicit TAtomicFile(const std::string& path, Link link = Link::Replace, const std::string& temporaryName = {});
    ~TAtomicFile();
    TAtomicFile(const TAtomicFile&) = delete;
    TAtomicFile& operator=(const TAtomicFile&) = delete;

    // The file being written, until Commit().
    const std::string& TemporaryPath() const { return temporary_; }
    void Write(const void* data, size_t count);
    void Commit();

private:
    std::string target_;       // as the caller named it: every message names it
    std::string destination_;  // where the rename goes: the target, or its link's file
    std::string temporary_;    // empty once committed
    TFileDescriptor fd_;
};

// TAtomicFile in one call; a file made where none is yet is written without
// a name and linked in whole under its name, where the system can.
void WriteFileAtomically(const std::string& path, const void* data, size_t count,
                         TAtomicFile::Link link = TAtomicFile::Link::Replace, const std::string& temporaryName = {});

// Blocks signals in the calling thread while it lives (every signal, or the
// ones named), then gives the thread back the mask it had. A thread started
// meanwhile keeps the blocked mask for good: worker threads start so, and
// never run a signal handler in the middle of a job they share.
class TBlockedSignals {
public:
    TBlockedSignals();
    explicit TBlockedSignals(std::initializer_list<int> numbers);
    ~TBlockedSignals();
    TBlockedSignals(const TBlockedSignals&) = delete;
    TBlockedSignals& operator=(const TBlockedSignals&) = delete;

private:
    sigset_t previous_;
};

}  // namespace platform
