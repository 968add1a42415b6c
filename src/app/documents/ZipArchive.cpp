/*
 * Reads entries by name from a zip archive held in memory. The constructor opens bytes_ through
 * libzip and throws if that fails, so the other methods can count on an open archive_. Names,
 * Contains and Size only look at the directory; Read unpacks one entry and either returns it whole
 * or throws through Refuse.
 */
#include "ZipArchive.h"

#include "shared/Messages.h"

#include <zip.h>

#include <cstdint>

namespace app {

namespace {

using messages::Id;

// libzip's reasons are its own English texts.
[[noreturn]] void Refuse(Id why, std::vector<platform::TMessage> args = {}) {
    // Callers rely on this never returning: the code after a Refuse uses the pointer or size just
    // tested.
    throw messages::Error<platform::EConvertError>(why, std::move(args));
}

}  // namespace

// Discarding closes the archive without writing anything back.
void ZipArchive::Close::operator()(zip* archive) const { zip_discard(archive); }

ZipArchive::ZipArchive(QByteArray bytes) : bytes_(std::move(bytes)) {
    zip_error_t error;
    zip_error_init(&error);
    // The 0 leaves the buffer ours: libzip reads from bytes_ in place, so it must stay unchanged
    // for as long as the archive is open.
    zip_source_t* source = zip_source_buffer_create(bytes_.constData(), zip_uint64_t(bytes_.size()), 0, &error);
    if (source == nullptr) {
        zip_error_fini(&error);
        Refuse(Id::NotZip);
    }
    // No stricter consistency checks than other readers make: books from
    // careless writers still open, and every entry's CRC is checked as it
    // is read.
    zip* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (archive == nullptr) {
        // A successful open takes over the source; after a failed one it is still ours to free.
        zip_source_free(source);
        // Copied first, because zip_error_fini frees the text.
        const std::string reason = zip_error_strerror(&error);
        zip_error_fini(&error);
        Refuse(Id::NotZipBecause, {reason});
    }
    zip_error_fini(&error);
    archive_.reset(archive);
}

ZipArchive::~ZipArchive() = default;

QStringList ZipArchive::Names() const {
    QStringList names;
    const zip_int64_t count = zip_get_num_entries(archive_.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i)
        if (const char* name = zip_get_name(archive_.get(), zip_uint64_t(i), ZIP_FL_ENC_GUESS))
            names << QString::fromUtf8(name);
    return names;
}

bool ZipArchive::Contains(const QString& name) const {
    return zip_name_locate(archive_.get(), name.toUtf8().constData(), ZIP_FL_ENC_GUESS) >= 0;
}

// The size the directory declares, not checked against the data; -1 when the entry is missing or
// its size unknown.
qint64 ZipArchive::Size(const QString& name) const {
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat(archive_.get(), name.toUtf8().constData(), ZIP_FL_ENC_GUESS, &stat) != 0 ||
        !(stat.valid & ZIP_STAT_SIZE))
        return -1;
    return stat.size > zip_uint64_t(INT64_MAX) ? INT64_MAX : qint64(stat.size);
}

QByteArray ZipArchive::Read(const QString& name) const {
    const std::string entry = name.toStdString();
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat(archive_.get(), entry.c_str(), ZIP_FL_ENC_GUESS, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
        Refuse(Id::ZipNoEntry, {entry});
    // Tested before the buffer is allocated, so a huge declared size costs no memory.
    if (stat.size > zip_uint64_t(kMaxEntryBytes)) Refuse(Id::ZipEntryTooLarge, {entry});
    std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> file(zip_fopen(archive_.get(), entry.c_str(), ZIP_FL_ENC_GUESS),
                                                           zip_fclose);
    if (!file) Refuse(Id::ZipCannotOpenEntry, {entry, zip_strerror(archive_.get())});
    QByteArray data(qsizetype(stat.size), Qt::Uninitialized);
    qsizetype done = 0;
    while (done < data.size()) {
        const zip_int64_t n = zip_fread(file.get(), data.data() + done, zip_uint64_t(data.size() - done));
        if (n < 0) Refuse(Id::ZipEntryDamaged, {entry, zip_file_strerror(file.get())});
        // An early end leaves the loop here, and the test below reports the entry as short.
        if (n == 0) break;
        done += qsizetype(n);
    }
    if (done != data.size()) Refuse(Id::ZipEntryShort, {entry});
    // libzip checks the CRC when the entry's end is reached: read once more.
    char beyond = 0;
    // An empty entry skips the loop, so this is its only read. 0 means a proper end, a negative
    // value an error, and 1 more data than declared.
    if (const zip_int64_t n = zip_fread(file.get(), &beyond, 1); n != 0)
        Refuse(Id::ZipEntryDamaged, {entry, n < 0 ? platform::TMessage(zip_file_strerror(file.get()))
                                                  : messages::Message(Id::ZipEntryLong)});
    return data;
}

}  // namespace app
