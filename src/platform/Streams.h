// Byte streams: one write path for every byte the GIF library produces, so
// tests write into memory and a file is just one more stream.
#pragma once

#include "platform/Files.h"
#include "platform/Persistent.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace platform {

enum class TSeekOrigin { Beginning, Current, End };

class TStream : public TObject {
public:
    std::string ClassName() const override { return "TStream"; }

    // Plain operations: return the number of bytes actually moved.
    virtual int64_t Read(void* buffer, int64_t count) = 0;
    virtual int64_t Write(const void* buffer, int64_t count) = 0;
    virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;

    // Buffer operations: fail with "Stream write error" / "Stream read error"
    // (a file stream names its file and the system's reason) unless every
    // byte is moved.
    void WriteBuffer(const void* buffer, int64_t count);
    void ReadBuffer(void* buffer, int64_t count);

    // count bytes of the stream's own memory at the position, for the
    // caller to fill, with the position moved past them; nullptr where the
    // stream keeps no memory to lend (a file, or a subclass of the memory
    // stream, whose Write it would pass by). Saves a large write a copy.
    virtual uint8_t* WriteSpace(int64_t count) {
        (void)count;
        return nullptr;
    }

    int64_t Position() { return Seek(0, TSeekOrigin::Current); }
    void SetPosition(int64_t position) { Seek(position, TSeekOrigin::Beginning); }
    int64_t Size();

protected:
    [[noreturn]] virtual void RaiseWriteError();
};

// A file on disk. Create mode empties or creates the file; read mode opens an
// existing file and takes an advisory lock, so that writers that also lock
// cannot change the file while it is read. A failed write is remembered:
// Close() then raises it, naming the file and the system's reason, so a plain
// write's shortfall is never lost. The destructor closes without checking;
// call Close() after writing.
class TFileStream : public TStream {
public:
    enum Mode { fmCreate, fmOpenRead, fmOpenReadWrite };

    TFileStream(const std::string& path, Mode mode);
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;

    std::string ClassName() const override { return "TFileStream"; }
    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;

    const std::string& FileName() const { return path_; }

    // Raises EWriteError ("Cannot write file ...") after any failed write or
    // a failed close.
    void Close();

protected:
    [[noreturn]] void RaiseWriteError() override;

private:
    std::string path_;
    TFileDescriptor fd_;
    int writeError_ = 0;  // errno of the first failed write, 0 for none
};

// A growable block of memory.
class TMemoryStream : public TStream {
public:
    std::string ClassName() const override { return "TMemoryStream"; }
    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    uint8_t* WriteSpace(int64_t count) override;

    const std::vector<uint8_t>& Bytes() const { return data_; }
    void Clear() {
        data_.clear();
        pos_ = 0;
    }
    void LoadFromBytes(std::vector<uint8_t> bytes) {
        data_ = std::move(bytes);
        pos_ = 0;
    }

private:
    std::vector<uint8_t> data_;
    int64_t pos_ = 0;
};

}  // namespace platform
