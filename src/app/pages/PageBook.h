// A comic-book archive of a conversion's pages (SERIES.cbz): a zip holding
// the page files in page order under their own names, stored as they are
// (GIF data does not deflate), which comic and e-book readers open as one
// book. Each page goes into the archive as it is written, so the book needs
// no more memory for a thousand pages than for one (some 40 bytes a page
// for its directory).
#pragma once

#include "platform/Files.h"

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

class PageBook {
public:
    // Starts the book: a new file beside the path (platform/Files.h's
    // atomic file), which an unwritable folder refuses at once, naming the
    // path; temporaryName names the new file before its six random
    // characters (BookTemporaryName). The path keeps what it held until
    // Finish.
    PageBook(const std::string& path, const std::string& temporaryName);

    // The page file's bytes, as they were written, under its base name.
    void Add(const std::string& pagePath, const std::vector<uint8_t>& bytes);
    int Count() const { return int(entries_.size()); }

    // The archive's directory, and the file renamed over the path. A book
    // never finished (a stop, an error) is removed: a book of part of the
    // text would pass for the whole one. Errors name the path.
    void Finish();

private:
    struct Entry {
        std::string Name;
        uint32_t Crc = 0, Size = 0;
        uint64_t Offset = 0;  // of its local header
    };
    void Write(const std::vector<uint8_t>& bytes);
    void PutEntryFields(std::vector<uint8_t>& out, const Entry& entry) const;

    std::string path_;
    platform::TAtomicFile file_;
    uint16_t time_ = 0, date_ = 0;  // MS-DOS local time of the book's start
    std::vector<Entry> entries_;
    uint64_t offset_ = 0;  // bytes written so far
};
