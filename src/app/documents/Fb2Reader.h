// FB2 books, the XML e-book format of Russian-language libraries: title,
// authors, sections with their titles, paragraphs, emphasis, poems,
// epigraphs, empty lines and JPEG or PNG pictures, through the editor's HTML
// reader. Each top-level section starts on a new page.
#pragma once

#include <QByteArray>

class QTextDocument;

namespace app {

// True when the bytes begin like an FB2 book (a FictionBook root element).
bool LooksLikeFb2(const QByteArray& bytes);

// Replaces the document's content with the book. Raises platform::EConvertError
// saying what is wrong when the bytes are not a well-formed FB2 book; the
// document is touched only after the whole book has been checked.
void ReadFb2(const QByteArray& bytes, QTextDocument& document);

// The FB2 book inside a zip archive (.fb2.zip), read as ReadFb2 does.
void ReadFb2Zip(const QByteArray& bytes, QTextDocument& document);

}  // namespace app
