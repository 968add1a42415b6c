/*
 * Turns the references written in a book into names, and names into bytes taken from a folder, an
 * archive, a table in memory or nothing. The static makers choose the source by storing a reader
 * function; Load then runs Resolve, which works on the text alone, and Read, which calls that
 * reader. Results, failures included, are kept by name in read_, so one name reaches the source
 * once. Take holds the running total against the limit for the whole book, and WarnOnce keeps a
 * repeated problem to one warning.
 */
#include "ResourceLoader.h"

#include "DocumentWarnings.h"
#include "FileIO.h"
#include "FileNames.h"
#include "ZipArchive.h"
#include "shared/Messages.h"

#include <QStringList>
#include <QUrl>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>

namespace app {

namespace {

// "a/./b/../c" as "a/c"; empty when ".." would climb above the top.
std::optional<QString> Normalized(const QString& path) {
    // Empty parts are skipped, so "/a//b" gives "a/b". "a/../.." removes "a" and then finds
    // nothing left to remove, which is the refusal. "." gives an empty string instead, which
    // Resolve refuses too.
    QStringList parts;
    for (const QString& part : path.split('/', Qt::SkipEmptyParts)) {
        if (part == ".") continue;
        if (part == "..") {
            if (parts.isEmpty()) return std::nullopt;
            parts.removeLast();
            continue;
        }
        parts << part;
    }
    return parts.join('/');
}

// A URL scheme: letters, digits, '+', '-', '.', then ':', at least two
// characters long (so that no drive letter counts).
bool HasScheme(const QString& reference) {
    const qsizetype colon = reference.indexOf(':');
    // Covers both no colon (-1) and "c:" (1).
    if (colon < 2) return false;
    if (!reference[0].isLetter()) return false;
    // A slash before the colon ends the match, so "img/a:b.png" remains a path.
    for (qsizetype i = 1; i < colon; ++i) {
        const QChar c = reference[i];
        if (!(c.isLetterOrNumber() || c == '+' || c == '-' || c == '.')) return false;
        if (c.unicode() > 127) return false;
    }
    return true;
}

// The bytes of a data: URL (base64 or percent-encoded), at most the limit.
std::optional<QByteArray> DataUrlBytes(const QString& reference) {
    const qsizetype comma = reference.indexOf(',');
    if (comma < 0) return std::nullopt;
    const QString header = reference.left(comma);
    const QByteArray payload = reference.mid(comma + 1).toLatin1();
    // Checked before decoding: base64 spends four characters on three bytes, and the 4 allows for
    // the last padded group. Unescaped data that passes here can still be over the limit, so Read
    // checks the decoded size again.
    if (payload.size() > kMaxResourceBytes * 4 / 3 + 4) return std::nullopt;
    // Percent escapes are undone first, since '+', '/' and '=' may be written as escapes inside
    // the base64 text.
    if (header.endsWith(";base64", Qt::CaseInsensitive))
        return QByteArray::fromBase64(QByteArray::fromPercentEncoding(payload));
    return QByteArray::fromPercentEncoding(payload);
}

// Owns the descriptor, so each early return closes it. Don't copy one: both copies would close the
// same number.
struct Descriptor {
    int fd;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

// The loader comes in as self on each call and is not captured, so the stored readers hold no
// pointer that moving the loader would leave stale.
struct ResourceReaders {
    static std::optional<QByteArray> FromFolder(ResourceLoader& self, const QByteArray& root, const FileOpener& open,
                                                const QString& name) {
        const QByteArray path = root + "/" + EncodeFileName(name);
        // Symbolic links are followed only where they stay inside the folder.
        std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.constData(), nullptr), &std::free);
        // errno still belongs to realpath here; a call placed in between could change which
        // warning is chosen.
        if (!real) {
            self.WarnOnce(
                int(errno == ENOENT || errno == ENOTDIR ? Warning::ResourceMissing : Warning::ResourceUnreadable),
                name);
            return std::nullopt;
        }
        const QByteArray resolved(real.get());
        // Both sides are resolved paths. The added slash matters: "/books/ab/x" starts with
        // "/books/a" but not with "/books/a/".
        if (!resolved.startsWith(root + "/")) {
            self.WarnOnce(int(Warning::ResourceOutsideBook), name);
            return std::nullopt;
        }
        // Another name of a file already read (a link, a path spelt
        // otherwise) is that file: read once, counted once.
        if (const auto it = self.canonical_.constFind(resolved); it != self.canonical_.constEnd()) return *it;
        std::optional<QByteArray> bytes = ReadInFolder(self, resolved, open, name);
        // Failures are kept as well, so a second link to an unreadable file is neither opened nor
        // warned about again.
        self.canonical_.insert(resolved, bytes);
        return bytes;
    }

    // Type and size are asked of the open descriptor, not of the path, so they describe the very
    // file that is then read.
    static std::optional<QByteArray> ReadInFolder(ResourceLoader& self, const QByteArray& resolved,
                                                  const FileOpener& open, const QString& name) {
        // Non-blocking, so a FIFO opens at once and is refused below.
        const Descriptor file{open(resolved, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC)};
        if (file.fd < 0) {
            self.WarnOnce(int(Warning::ResourceUnreadable), name);
            return std::nullopt;
        }
        struct stat status {};
        if (::fstat(file.fd, &status) != 0) {
            self.WarnOnce(int(Warning::ResourceUnreadable), name);
            return std::nullopt;
        }
        if (!S_ISREG(status.st_mode)) {
            self.WarnOnce(int(Warning::ResourceNotRegular), name);
            return std::nullopt;
        }
        if (status.st_size > kMaxResourceBytes) {
            self.WarnOnce(int(Warning::ResourceTooLarge), name);
            return std::nullopt;
        }
        // The size is counted before reading, and stays counted if the read fails.
        if (!self.Take(name, status.st_size)) return std::nullopt;
        // Cleared so that an older error can't pass for a failed read: below, zero is taken to
        // mean the file changed.
        errno = 0;
        std::optional<QByteArray> bytes = ReadUnchanged(file.fd, status);
        if (!bytes) self.WarnOnce(int(errno != 0 ? Warning::ResourceUnreadable : Warning::ResourceChanged), name);
        return bytes;
    }

    static std::optional<QByteArray> FromArchive(ResourceLoader& self, const ZipArchive& archive, const QString& name) {
        const qint64 size = archive.Size(name);
        if (size < 0) {
            self.WarnOnce(int(Warning::ResourceMissing), name);
            return std::nullopt;
        }
        // The size is judged before anything is unpacked.
        if (size > kMaxResourceBytes) {
            self.WarnOnce(int(Warning::ResourceTooLarge), name);
            return std::nullopt;
        }
        if (!self.Take(name, size)) return std::nullopt;
        try {
            return archive.Read(name);
        } catch (const platform::EConvertError&) {
            self.WarnOnce(int(Warning::ResourceUnreadable), name);  // a damaged entry is left out, the text stays
            return std::nullopt;
        }
    }
};

// The archive is held by reference and must outlive the loader.
ResourceLoader ResourceLoader::InArchive(const ZipArchive& archive) {
    return ResourceLoader(Kind::Archive, [&archive](ResourceLoader& self, const QString& name) {
        return ResourceReaders::FromArchive(self, archive, name);
    });
}

// The loader owns the table. Its keys have no '#': Resolve strips it, and the warnings put it
// back.
ResourceLoader ResourceLoader::InBinaries(QHash<QString, QByteArray> binaries) {
    return ResourceLoader(
        Kind::Binaries,
        [binaries = std::move(binaries)](ResourceLoader& self, const QString& name) -> std::optional<QByteArray> {
            const auto it = binaries.constFind(name);
            if (it == binaries.constEnd()) {
                self.WarnOnce(int(Warning::ResourceMissing), "#" + name);
                return std::nullopt;
            }
            if (it->size() > kMaxResourceBytes) {
                self.WarnOnce(int(Warning::ResourceTooLarge), "#" + name);
                return std::nullopt;
            }
            return *it;
        });
}

ResourceLoader ResourceLoader::InFolder(const QString& folder, FileOpener opener) {
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(EncodeFileName(folder).constData(), nullptr),
                                                     &std::free);
    // Resolved once, so a relative folder is not affected by a later change of working directory.
    // A folder that can't be resolved leaves root empty, and the reader then refuses each name.
    const QByteArray root = real ? QByteArray(real.get()) : QByteArray();
    if (!opener) opener = [](const QByteArray& path, int flags) { return ::open(path.constData(), flags); };
    return ResourceLoader(Kind::Folder,
                          [root, opener](ResourceLoader& self, const QString& name) -> std::optional<QByteArray> {
                              if (root.isEmpty() || root == "/") {
                                  self.WarnOnce(int(Warning::ResourceOutsideBook), name);  // no folder to be inside of
                                  return std::nullopt;
                              }
                              return ResourceReaders::FromFolder(self, root, opener, name);
                          });
}

// data: URLs still work here, because Read decodes them without calling the reader.
ResourceLoader ResourceLoader::Nowhere() {
    return ResourceLoader(Kind::Nowhere, [](ResourceLoader& self, const QString& name) -> std::optional<QByteArray> {
        self.WarnOnce(int(Warning::ResourceMissing), name);
        return std::nullopt;
    });
}

// Gives a name for Read, or an empty string when refused. With base "text/ch1.xhtml",
// "../img/a%20b.png?x#y" loses "#y" and "?x", is decoded, joined to "text" and becomes "img/a
// b.png".
QString ResourceLoader::Resolve(const QString& base, const QString& reference) {
    const QString trimmed = reference.trimmed();
    if (trimmed.isEmpty()) return QString();
    // Must come before the scheme test, which would refuse it.
    if (trimmed.startsWith(QLatin1String("data:"), Qt::CaseInsensitive)) return trimmed;
    if (kind_ == Kind::Binaries) {
        if (trimmed.startsWith('#') && trimmed.size() > 1) return trimmed.mid(1);
        WarnOnce(int(Warning::ResourceOutsideBook), trimmed);
        return QString();
    }
    if (HasScheme(trimmed) || trimmed.startsWith("//") || trimmed.contains(QChar(0))) {
        WarnOnce(int(Warning::ResourceOutsideBook), trimmed);
        return QString();
    }
    // Cut before decoding, so an escaped "%23" stays part of the file name.
    QString target = trimmed.section('#', 0, 0).section('?', 0, 0);
    target = QUrl::fromPercentEncoding(target.toUtf8());
    // A bare "#note" ends here without a warning. The null character is looked for again because
    // "%00" appears only after decoding.
    if (target.isEmpty() || target.contains(QChar(0))) return QString();
    std::optional<QString> path;
    if (target.startsWith('/')) {
        // The archive's root is the book's top; a folder's is not the disk's.
        if (kind_ == Kind::Archive) path = Normalized(target);
    } else {
        const QString folder = FolderOfName(base);
        path = Normalized(folder.isEmpty() ? target : folder + "/" + target);
    }
    if (!path || path->isEmpty()) {
        WarnOnce(int(Warning::ResourceOutsideBook), trimmed);
        return QString();
    }
    return *path;
}

std::optional<QByteArray> ResourceLoader::Read(const QString& name) {
    if (name.isEmpty()) return std::nullopt;
    if (const auto it = read_.constFind(name); it != read_.constEnd()) return *it;
    std::optional<QByteArray> bytes;
    if (name.startsWith(QLatin1String("data:"), Qt::CaseInsensitive)) {
        bytes = DataUrlBytes(name);
        // Two data: URLs with the same first 40 characters and the same length class share one
        // warning, as the shortened text is what WarnOnce compares.
        const QString shown = name.left(40) + (name.size() > 40 ? "..." : "");
        if (!bytes || bytes->size() > kMaxResourceBytes) {
            WarnOnce(int(Warning::ResourceTooLarge), shown);
            bytes.reset();
        } else if (!Take(shown, bytes->size())) {
            bytes.reset();
        }
    } else {
        bytes = reader_(*this, name);
    }
    // Runs before the result is stored, so once for each name. canonical_ keeps the bytes as read,
    // so two names of one file are each transformed.
    if (bytes && transform_) bytes = transform_(name, std::move(*bytes));
    read_.insert(name, bytes);
    return bytes;
}

// A refused reference arrives as an empty name, which Read answers with nothing.
std::optional<QByteArray> ResourceLoader::Load(const QString& base, const QString& reference) {
    return Read(Resolve(base, reference));
}

void ResourceLoader::WarnOnce(int warning, const QString& subject) {
    // The number is part of the key, so a different warning about the same subject is still given.
    const QString key = QString::number(warning) + ':' + subject;
    if (warned_.contains(key)) return;
    warned_.insert(key);
    Warn(Warning(warning), subject);
}

bool ResourceLoader::Take(const QString& name, qint64 bytes) {
    // A refusal leaves the total as it was, so a smaller resource may still fit: with a limit of
    // 100 and 90 used, 20 is refused and 10 is then accepted.
    if (total_ + bytes > kMaxBookResourceBytes) {
        WarnOnce(int(Warning::BookResourcesTooLarge), name);
        return false;
    }
    total_ += bytes;
    return true;
}

QString FolderOfName(const QString& name) {
    // "text/ch1.xhtml" gives "text"; a name without a slash gives a null string, which Resolve
    // takes as the top.
    const qsizetype slash = name.lastIndexOf('/');
    return slash < 0 ? QString() : name.left(slash);
}

}  // namespace app
