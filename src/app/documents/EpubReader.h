// EPUB 2 and 3 books: the documents of the spine in their order, found
// through META-INF/container.xml and the package file, with their pictures
// and the CSS the editor understands (the rest it ignores).
#pragma once

#include <QByteArray>

class QTextDocument;

namespace app {

// True when the bytes are a zip archive whose first entry says it is an EPUB.
bool LooksLikeEpub(const QByteArray& bytes);

// Replaces the document's content with the book. Raises platform::EConvertError
// saying what is wrong (not a zip archive, no container or package file, a
// spine document missing); the document is touched only after every spine
// document has been read.
void ReadEpub(const QByteArray& bytes, QTextDocument& document);

}  // namespace app
