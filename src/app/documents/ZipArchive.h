// A zip archive in memory (EPUB, .fb2.zip), read with libzip.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

struct zip;

namespace app {

class ZipArchive {
public:
    // No entry is read whole beyond this: a small archive cannot unpack to
    // gigabytes.
    static constexpr qint64 kMaxEntryBytes = 256LL << 20;

    // Raises platform::EConvertError when the bytes are not a zip archive.
    explicit ZipArchive(QByteArray bytes);
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    QStringList Names() const;
    bool Contains(const QString& name) const;
    // The entry's size as its header gives it; -1 when there is none.
    qint64 Size(const QString& name) const;
    // Raises platform::EConvertError naming the entry when it is missing,
    // too large or damaged.
    QByteArray Read(const QString& name) const;

private:
    QByteArray bytes_;  // libzip reads from it: it outlives the archive
    struct Close {
        void operator()(zip* archive) const;
    };
    std::unique_ptr<zip, Close> archive_;
};

}  // namespace app
