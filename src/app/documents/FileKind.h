// What a file is: which reader it goes to (by its first bytes where they
// tell, else by its name), and, for what would be read as plain text, whether
// it is text at all or a picture, an archive or other binary data that a
// reader would turn into pages of garbage.
#pragma once

#include "shared/Messages.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace app {

enum class FileKind { PlainText, Rtf, Fb2, Fb2Zip, Epub, Html, Markdown };

// Signatures first (RTF, a zip archive, an FB2 root, an HTML page), then the
// extension (.fb2, .fb2.zip, .zip, .epub, .html, .htm, .xhtml, .md,
// .markdown); everything else is plain text.
FileKind DetectFileKind(const QString& fileName, const QByteArray& bytes);

// The readers' file name patterns ("*.txt", "*.fb2.zip", ...), for the open
// dialog and for what a drop accepts.
QStringList DocumentNamePatterns();

// True when the name ends in one of the patterns, any case.
bool IsDocumentFileName(const QString& fileName);

// One row of the table ContentKindOf walks, top to bottom; the first row whose
// test matches decides. A reader of a new format adds its row above the
// refusals that would otherwise catch it (an EPUB above "ZIP archive").
struct ContentRule {
    messages::Id kind;  // as the refusal names it: "a GIF image"
    bool (*matches)(const QByteArray& head, const QString& fileName);
    bool readable;
};

struct ContentKind {
    messages::Id id = messages::Id::None;
    QString kind;  // in English; empty for plain text
    bool readable = true;
};

// Looks at the first bytes only; plain text is whatever no row claims and
// has no binary bytes.
ContentKind ContentKindOf(const QByteArray& bytes, const QString& fileName);

// Plain text, FB2, HTML and Markdown are checked (LoadDocument), as a name
// may bring binary bytes to them; RTF, EPUB and zip readers refuse what they
// cannot read themselves. Raises platform::EFOpenError "Cannot open file "<path>". It is <kind>, not a
// text Pagelux reads" for a refused file.
void CheckReadable(const QByteArray& bytes, const QString& fileName);

}  // namespace app
