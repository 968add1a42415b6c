// Documents: reading a file (text, RTF, FB2, EPUB, HTML, Markdown) into the
// editor's rich text, and
// writing the editor's text back as RTF or plain UTF-8 text.
#pragma once

#include "FileIO.h"
#include "TextReflow.h"

#include <QColor>
#include <QSize>
#include <QString>

#include <optional>

class QTextDocument;

namespace app {

// Raises platform::EFOpenError when the file cannot be read, and
// platform::EConvertError naming the file and what is wrong when its reader
// refuses it; the document is touched only after the whole file has been
// read and checked. The reader is chosen by DetectFileKind; what would be
// plain text, FB2, HTML or Markdown but is a picture, an archive or binary
// data is refused, whatever its name (CheckReadable). An encoding
// (Encodings.h names) overrides the one plain text, Markdown and HTML point
// to. Returns the background colour an RTF file gives.
std::optional<QColor> LoadDocument(QTextDocument& document, const QString& fileName,
                                   const QString& encoding = QString());

// How a file is read for what it will become.
struct LoadOptions {
    QString encoding;  // as above; empty: told from the bytes
    // The page the document will be converted at, for a book's @media rules
    // and its margins' cap (ComputedStyle.h); empty when not known yet
    // (then the rules on the page's size do not match).
    QSize page;
    // Plain text: join hard-wrapped lines into paragraphs (TextReflow.h).
    // Off keeps every line break as the file has it.
    Reflow reflow = Reflow::Auto;
};
std::optional<QColor> LoadDocument(QTextDocument& document, const QString& fileName, const LoadOptions& options);

// What a window needs to know of a file it opens: its kind, and whether it
// is plain text that Reflow::Auto joins (so keeping its lines is a choice).
struct FileTraits {
    bool rtf = false;
    bool plainText = false;
    bool hardWrapped = false;
};
FileTraits TraitsOfFile(const QString& fileName, const QString& encoding = QString());

// Writes through a temporary file renamed over the target, so a failed save
// leaves an existing file as it was. Raises as WriteFileAtomically does.
void SaveDocument(const QTextDocument& document, const QString& fileName, bool rtf,
                  std::optional<QColor> background = std::nullopt);

// True when plain text would lose something of the document: a character
// style, font, size or colour, or a paragraph not aligned left.
bool HasFormatting(const QTextDocument& document);

}  // namespace app
