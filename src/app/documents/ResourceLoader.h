// One loader for every resource a book names (pictures, stylesheets, fonts),
// used by every reader before the document is laid out: Qt is never left to
// fetch anything itself. A book reads only from itself: an EPUB from its
// archive, an FB2 from its binaries, an HTML or Markdown page from its own
// folder and below (no absolute path, no ".." out of it, no symbolic link
// out of it, no URL scheme), regular files only, each of at most
// kMaxResourceBytes and all together at most kMaxBookResourceBytes. A
// resource that is refused or missing is left out with one warning naming it
// (DocumentWarnings.h); the reading goes on.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace app {

class ZipArchive;

// The most one resource may have, and all of a book's together.
inline constexpr qint64 kMaxResourceBytes = 50LL << 20;
inline constexpr qint64 kMaxBookResourceBytes = 256LL << 20;

// Opens a file as open(2) does. The loader opens only regular files it has
// checked are inside the folder, with O_RDONLY | O_NONBLOCK | O_NOCTTY |
// O_NOFOLLOW | O_CLOEXEC, and then fstat()s them; a test gives its own to
// see every open.
using FileOpener = std::function<int(const QByteArray& path, int flags)>;

class ResourceLoader {
public:
    // An EPUB: names are archive paths ("OEBPS/images/a.png").
    static ResourceLoader InArchive(const ZipArchive& archive);
    // An FB2: its binaries by id; a reference is "#id".
    static ResourceLoader InBinaries(QHash<QString, QByteArray> binaries);
    // An HTML or Markdown page: files in the folder and below; names are
    // paths relative to it ("images/a.png").
    static ResourceLoader InFolder(const QString& folder, FileOpener opener = {});
    // Nothing at all (a test, a fuzz target).
    static ResourceLoader Nowhere();

    // The name inside the book that a reference made from `base` (the name
    // of the document or stylesheet holding it; "" for the top) points at,
    // or an empty string, with a warning, when it points out of the book.
    // "data:" references are named by themselves.
    QString Resolve(const QString& base, const QString& reference);
    // The bytes of a name Resolve gave; nothing, with a warning, when the
    // book has no such resource or it is refused. Each name is read once.
    std::optional<QByteArray> Read(const QString& name);
    // Resolve and Read.
    std::optional<QByteArray> Load(const QString& base, const QString& reference);

    // One warning per subject and kind.
    void WarnOnce(int warning, const QString& subject);

    // What every resource read goes through before it is used (an EPUB's
    // obfuscated fonts are deobfuscated there).
    using Transform = std::function<QByteArray(const QString& name, QByteArray bytes)>;
    void SetTransform(Transform transform) { transform_ = std::move(transform); }

private:
    using Reader = std::function<std::optional<QByteArray>(ResourceLoader& self, const QString& name)>;
    enum class Kind { Archive, Binaries, Folder, Nowhere };
    ResourceLoader(Kind kind, Reader reader) : kind_(kind), reader_(std::move(reader)) {}
    // Counts the bytes against the book's total; false (with a warning) past it.
    bool Take(const QString& name, qint64 bytes);

    Kind kind_;
    Reader reader_;
    Transform transform_;
    qint64 total_ = 0;
    QHash<QString, std::optional<QByteArray>> read_;
    QHash<QByteArray, std::optional<QByteArray>> canonical_;  // a folder's files by their real path
    QSet<QString> warned_;
    friend struct ResourceReaders;
};

// The name's folder, for references made inside it ("OEBPS/a.css" gives
// "OEBPS"; "a.css" gives "").
QString FolderOfName(const QString& name);

}  // namespace app
