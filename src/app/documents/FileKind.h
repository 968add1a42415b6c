// What a file is, from its first bytes: a document Pagelux reads, or
// something it refuses (a picture, an archive, other binary data) before a
// reader turns it into pages of garbage.
#pragma once

#include <QByteArray>
#include <QString>

namespace app {

// One row of the table FileKindOf walks, top to bottom; the first row whose
// test matches decides. A reader of a new format adds its row above the
// refusals that would otherwise catch it (an EPUB above "ZIP archive").
struct FileKindRule {
    const char* kind;  // as the refusal names it: "a GIF image"
    bool (*matches)(const QByteArray& head, const QString& fileName);
    bool readable;
};

struct FileKind {
    QString kind;  // empty for plain text
    bool readable = true;
};

// Looks at the first bytes only; plain text is whatever no row claims and
// has no binary bytes.
FileKind FileKindOf(const QByteArray& bytes, const QString& fileName);

// Raises platform::EFOpenError "Cannot open file "<path>". It is <kind>, not a
// text Pagelux reads" for a refused file.
void CheckReadable(const QByteArray& bytes, const QString& fileName);

}  // namespace app
