#include "PageBook.h"

#include "PageFiles.h"

#include "shared/Messages.h"

#include <zip.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

namespace {

std::string BaseName(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::vector<uint8_t> ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw messages::Error(messages::Id::PageFileUnreadable, {path}, errno);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw messages::Error(messages::Id::PageFileUnreadable, {path}, EIO);
    return bytes;
}

struct SourceDeleter {
    void operator()(zip_source_t* source) const { zip_source_free(source); }
};
struct ArchiveDeleter {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
using SourcePtr = std::unique_ptr<zip_source_t, SourceDeleter>;
using ArchivePtr = std::unique_ptr<zip_t, ArchiveDeleter>;

// libzip's reasons are its own English texts.
[[noreturn]] void Fail(const std::string& path, const platform::TMessage& reason) {
    throw messages::Error(messages::Id::BookUnwritable, {path, reason});
}

// The bytes a closed archive left in its in-memory source.
std::vector<uint8_t> BytesOf(zip_source_t* source, const std::string& path) {
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_source_open(source) < 0) Fail(path, zip_error_strerror(zip_source_error(source)));
    std::vector<uint8_t> bytes;
    if (zip_source_stat(source, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE) != 0) {
        bytes.resize(size_t(stat.size));
        if (zip_source_read(source, bytes.data(), stat.size) != zip_int64_t(stat.size)) bytes.clear();
    }
    zip_source_close(source);
    if (bytes.empty()) Fail(path, messages::Message(messages::Id::BookNotReadBack));
    return bytes;
}

}  // namespace

void PageBook::Add(const std::string& pagePath) { pages_.push_back({BaseName(pagePath), ReadWhole(pagePath)}); }

void PageBook::Write(const std::string& path, const std::string& temporaryName) const {
    zip_error_t error;
    zip_error_init(&error);
    SourcePtr memory(zip_source_buffer_create(nullptr, 0, 0, &error));
    if (!memory) Fail(path, zip_error_strerror(&error));
    zip_source_keep(memory.get());  // the archive frees its reference; the bytes are read after it closes
    ArchivePtr archive(zip_open_from_source(memory.get(), ZIP_TRUNCATE, &error));
    if (!archive) {
        zip_source_free(memory.get());  // the reference the archive did not take
        Fail(path, zip_error_strerror(&error));
    }
    for (const Page& page : pages_) {
        // The archive reads the page's bytes when it closes; they live in pages_ until then.
        zip_source_t* data = zip_source_buffer(archive.get(), page.Bytes.data(), page.Bytes.size(), 0);
        if (data == nullptr) Fail(path, zip_strerror(archive.get()));
        const zip_int64_t index = zip_file_add(archive.get(), page.Name.c_str(), data, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(data);
            Fail(path, zip_strerror(archive.get()));
        }
        if (zip_set_file_compression(archive.get(), zip_uint64_t(index), ZIP_CM_STORE, 0) < 0)
            Fail(path, zip_strerror(archive.get()));
    }
    if (zip_close(archive.get()) < 0) Fail(path, zip_strerror(archive.get()));
    archive.release();  // closed: nothing left to discard
    WritePageFile(path, BytesOf(memory.get(), path), temporaryName);
}
