/*
 * Builds the checked transfers of the base stream on the plain Read, Write and Seek, then supplies
 * those three for a file and for memory. Plain calls show a shortfall only in their count; the
 * buffer calls turn it into an exception. A file's first write error stays in writeError_ until
 * WriteBuffer or Close raises it, while the memory stream needs only a vector and a position.
 */
#include "platform/Streams.h"

#include "platform/Exceptions.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <typeinfo>

namespace platform {

// Zero bytes succeed without a call to Write. A negative count raises, since both streams here
// return 0 for it.
void TStream::WriteBuffer(const void* buffer, int64_t count) {
    if (count != 0 && Write(buffer, count) != count) RaiseWriteError();
}

void TStream::RaiseWriteError() { throw EWriteError("Stream write error"); }

void TStream::ReadBuffer(void* buffer, int64_t count) {
    if (count != 0 && Read(buffer, count) != count) throw EReadError("Stream read error");
}

int64_t TStream::Size() {
    const int64_t here = Seek(0, TSeekOrigin::Current);
    const int64_t size = Seek(0, TSeekOrigin::End);
    Seek(here, TSeekOrigin::Beginning);
    return size;
}

TFileStream::TFileStream(const std::string& path, Mode mode) : path_(path) {
    if (mode == fmCreate) {
        fd_ = OpenFile(path, O_WRONLY | O_CREAT | O_TRUNC, 0666);
        if (!fd_) throw CreateFileError(path, errno);
        return;
    }
    fd_ = OpenFile(path, mode == fmOpenRead ? O_RDONLY : O_RDWR);
    if (!fd_) throw OpenFileError(path, errno);
    // LOCK_NB makes the open fail at once, instead of waiting, while another holder has an
    // exclusive lock.
    if (mode == fmOpenRead && ::flock(fd_.Get(), LOCK_SH | LOCK_NB) != 0) throw OpenFileError(path, errno);
}

int64_t TFileStream::Read(void* buffer, int64_t count) {
    return count <= 0 ? 0 : std::max<int64_t>(0, ReadFully(fd_.Get(), buffer, size_t(count)));
}

int64_t TFileStream::Write(const void* buffer, int64_t count) {
    if (count <= 0) return 0;
    int error = 0;
    const int64_t done = WriteFully(fd_.Get(), buffer, size_t(count), error);
    if (error != 0 && writeError_ == 0) writeError_ = error;  // Close() raises it
    return done;
}

void TFileStream::Close() {
    if (!fd_) return;
    // The close's error counts only if no write failed before it, so the first cause is the one
    // reported.
    if (const int error = fd_.Close(); error != 0 && writeError_ == 0) writeError_ = error;
    if (writeError_ != 0) RaiseWriteError();
}

// A short count can arrive with no errno recorded, as for a negative count; EIO then stands in.
void TFileStream::RaiseWriteError() { throw WriteFileError(path_, writeError_ != 0 ? writeError_ : EIO); }

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin) {
    const int whence = origin == TSeekOrigin::Beginning ? SEEK_SET
                       : origin == TSeekOrigin::Current ? SEEK_CUR
                                                        : SEEK_END;
    return ::lseek(fd_.Get(), offset, whence);
}

namespace {

// A memory stream grows by doubling, and by at least 64 KB at once: a page
// written into a fresh stream would otherwise copy its first kilobytes over
// again at every growth, which cost a run-length page a twentieth of its time.
void GrowTo(std::vector<uint8_t>& data, size_t size) {
    constexpr size_t kLeastGrowth = size_t(1) << 16;
    // A 10-byte write into a fresh stream reserves 65536 bytes; one byte beyond a capacity of
    // 100000 reserves 200000.
    if (size > data.capacity()) data.reserve(std::max({size, 2 * data.capacity(), data.capacity() + kLeastGrowth}));
    data.resize(size);
}

}  // namespace

int64_t TMemoryStream::Read(void* buffer, int64_t count) {
    const int64_t n = std::max<int64_t>(0, std::min<int64_t>(count, int64_t(data_.size()) - pos_));
    if (n > 0) std::memcpy(buffer, data_.data() + pos_, size_t(n));
    pos_ += n;
    return n;
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count) {
    if (count <= 0) return 0;
    if (pos_ + count > int64_t(data_.size())) GrowTo(data_, size_t(pos_ + count));
    std::memcpy(data_.data() + pos_, buffer, size_t(count));
    pos_ += count;
    return count;
}

uint8_t* TMemoryStream::WriteSpace(int64_t count) {
    // A subclass that changes Write would be passed by.
    if (count < 0 || typeid(*this) != typeid(TMemoryStream)) return nullptr;
    if (pos_ + count > int64_t(data_.size())) GrowTo(data_, size_t(pos_ + count));
    // The pointer holds only until the next growth moves the vector, so the caller must fill the
    // space before writing more.
    uint8_t* space = data_.data() + pos_;
    pos_ += count;
    return space;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
    const int64_t base = origin == TSeekOrigin::Beginning ? 0
                         : origin == TSeekOrigin::Current ? pos_
                                                          : int64_t(data_.size());
    // Only the start is a limit. With 10 bytes held, a seek to 20 and a write of 5 give 25 bytes,
    // with bytes 10 to 19 zeroed by resize.
    pos_ = std::max<int64_t>(0, base + offset);
    return pos_;
}

}  // namespace platform
