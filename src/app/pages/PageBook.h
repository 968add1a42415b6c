// A comic-book archive of a conversion's pages (SERIES.cbz): a zip holding
// the page files in page order under their own names, stored as they are
// (GIF data does not deflate), which comic and e-book readers open as one
// book.
#pragma once

#include <string>
#include <vector>

class PageBook {
public:
    // Reads the page file now, so the book holds the bytes that were written.
    void Add(const std::string& pagePath);
    int Count() const { return int(pages_.size()); }

    // Builds the archive in memory and writes it whole through WritePageFile
    // (a new file, named temporaryName and six random characters, renamed
    // over the old one). Raises an error naming the path.
    void Write(const std::string& path, const std::string& temporaryName = {}) const;

private:
    struct Page {
        std::string Name;
        std::vector<uint8_t> Bytes;
    };
    std::vector<Page> pages_;
};
