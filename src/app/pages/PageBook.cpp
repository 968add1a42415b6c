/*
 * Streams a zip of stored entries into the atomic file. Add writes a local header and the page's
 * bytes at once, keeping only name, checksum, size and offset in entries_; Finish turns those into
 * the central directory, adds Zip64 records where a value outgrows its field, and commits.
 * Everything goes out through Write, because offset_ must equal the bytes written for the recorded
 * positions to hold. Finish comes once, after the last Add.
 */
#include "PageBook.h"

#include "shared/Messages.h"

#include <zlib.h>

#include <limits>

namespace {

std::string BaseName(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Zip fields are little-endian: 0x1234 goes out as 34 12 whatever the machine's own byte order.
void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}
void Put64(std::vector<uint8_t>& out, uint64_t v) {
    Put32(out, uint32_t(v));
    Put32(out, uint32_t(v >> 32));
}

constexpr uint16_t kUtf8Names = 0x0800;  // general purpose flag bit 11
constexpr uint16_t kVersion = 20, kVersion64 = 45;
constexpr uint32_t k32 = std::numeric_limits<uint32_t>::max();
constexpr uint16_t k16 = std::numeric_limits<uint16_t>::max();

}  // namespace

// The fields a local header and its central directory entry share, from
// the flags to the name's length: stored, sizes and checksum known.
void PageBook::PutEntryFields(std::vector<uint8_t>& out, const Entry& entry) const {
    Put16(out, kUtf8Names);
    Put16(out, 0);  // stored
    Put16(out, time_);
    Put16(out, date_);
    Put32(out, entry.Crc);
    // Compressed size, then uncompressed: equal for a stored entry.
    Put32(out, entry.Size);
    Put32(out, entry.Size);
    Put16(out, uint32_t(entry.Name.size()));
}

PageBook::PageBook(const std::string& path, const std::string& temporaryName)
    : path_(path), file_(path, platform::TAtomicFile::Link::Replace, temporaryName) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // tm_year counts from 1900 but the zip date from 1980, so an earlier clock would make the year
    // field negative.
    if (::localtime_r(&now, &local) != nullptr && local.tm_year >= 80) {
        // Seconds are kept in steps of two to fit five bits: 13:45:30 gives 26624 + 1440 + 15 =
        // 28079.
        time_ = uint16_t(local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec / 2);
        date_ = uint16_t((local.tm_year - 80) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday);
    } else {
        date_ = 1 << 5 | 1;  // 1980-01-01
    }
}

void PageBook::Write(const std::vector<uint8_t>& bytes) {
    file_.Write(bytes.data(), bytes.size());
    offset_ += bytes.size();
}

void PageBook::Add(const std::string& pagePath, const std::vector<uint8_t>& bytes) {
    Entry entry;
    entry.Name = BaseName(pagePath);
    // A page is far below 4 GB (the page size is checked), a name below 64 KB.
    entry.Size = uint32_t(bytes.size());
    entry.Crc = uint32_t(::crc32_z(::crc32_z(0, nullptr, 0), bytes.data(), bytes.size()));
    // Taken before the header is written, since the directory must point at the header and not at
    // the data.
    entry.Offset = offset_;
    // The local header: no data descriptor, no extra field.
    std::vector<uint8_t> header;
    header.reserve(30 + entry.Name.size());
    Put32(header, 0x04034b50);
    Put16(header, kVersion);
    PutEntryFields(header, entry);
    Put16(header, 0);
    header.insert(header.end(), entry.Name.begin(), entry.Name.end());
    Write(header);
    Write(bytes);
    entries_.push_back(std::move(entry));
}

void PageBook::Finish() {
    const uint64_t start = offset_;
    std::vector<uint8_t> directory;
    for (const Entry& entry : entries_) {
        // 0xFFFFFFFF is itself the mark for "see the Zip64 field", so an offset of exactly that
        // value goes there too.
        const bool far = entry.Offset >= k32;  // the offset goes into a Zip64 field
        Put32(directory, 0x02014b50);
        Put16(directory, 3 << 8 | kVersion64);  // made on Unix
        Put16(directory, far ? kVersion64 : kVersion);
        PutEntryFields(directory, entry);
        // Extra field length: two bytes of id, two of length, eight of offset.
        Put16(directory, far ? 12 : 0);
        Put16(directory, 0);  // comment
        Put16(directory, 0);  // disk
        Put16(directory, 0);  // internal attributes
        // The upper half carries the Unix mode, a regular file with rw-r--r--.
        Put32(directory, uint32_t(0100644) << 16);
        Put32(directory, far ? k32 : uint32_t(entry.Offset));
        directory.insert(directory.end(), entry.Name.begin(), entry.Name.end());
        if (far) {
            Put16(directory, 0x0001);
            Put16(directory, 8);
            Put64(directory, entry.Offset);
        }
        // Flushed from 1 MB on, so a long book's encoded directory does not pile up in memory
        // beside entries_.
        if (directory.size() >= 1 << 20) {
            Write(directory);
            directory.clear();
        }
    }
    Write(directory);
    const uint64_t size = offset_ - start, count = entries_.size();
    std::vector<uint8_t> end;
    if (count >= k16 || size >= k32 || start >= k32) {
        const uint64_t record = offset_;
        Put32(end, 0x06064b50);  // the Zip64 end of central directory
        // The record's length after this field: 2 + 2 + 4 + 4 + 4 × 8 = 44.
        Put64(end, 44);
        Put16(end, 3 << 8 | kVersion64);
        Put16(end, kVersion64);
        Put32(end, 0);
        Put32(end, 0);
        Put64(end, count);
        Put64(end, count);
        Put64(end, size);
        Put64(end, start);
        Put32(end, 0x07064b50);  // its locator
        Put32(end, 0);
        Put64(end, record);
        Put32(end, 1);
    }
    Put32(end, 0x06054b50);
    Put16(end, 0);
    Put16(end, 0);
    // All ones sends the reader to the Zip64 record: 70000 pages give 65535 here and 70000 there.
    Put16(end, uint32_t(std::min<uint64_t>(count, k16)));
    Put16(end, uint32_t(std::min<uint64_t>(count, k16)));
    Put32(end, uint32_t(std::min<uint64_t>(size, k32)));
    Put32(end, uint32_t(std::min<uint64_t>(start, k32)));
    Put16(end, 0);
    Write(end);
    file_.Commit();
}
