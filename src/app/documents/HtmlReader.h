// HTML (.html, .htm, .xhtml) through the editor's own HTML reader, and
// Markdown (.md) through Qt's Markdown reader. Shared with the EPUB reader:
// the bytes' character set, and page breaks in the CSS the editor knows.
#pragma once

#include "DocumentImages.h"

#include <QByteArray>
#include <QString>

#include <functional>

class QTextDocument;

namespace app {

// True when the bytes begin like an HTML or XHTML page.
bool LooksLikeHtml(const QByteArray& bytes);

// The text of an HTML or XML file: a byte order mark, else the XML
// declaration's encoding or a meta charset, else UTF-8 or the guessed
// Cyrillic code page.
QString DecodeMarkup(const QByteArray& bytes);

// "break-before: page" and its kin in the older form the editor reads
// ("page-break-before: always").
QString PageBreaksForEditor(QString htmlOrCss);

// Every <img src> (and SVG <image href>) given the name the resolver makes
// of it: an empty name takes the picture out.
QString RewritePictureSources(const QString& html, const std::function<QString(const QString& src)>& resolve);

// The pictures of a page on disk: local files relative to the folder,
// regular files only, PNG or JPEG; never anything from the network.
PictureSource PicturesNextTo(const QString& folder);

// Replace the document's content. The encoding, when not empty, overrides
// the one the bytes point to (Encodings.h names).
void ReadHtml(const QByteArray& bytes, QTextDocument& document, const QString& folder,
              const QString& encoding = QString());
void ReadMarkdown(const QByteArray& bytes, QTextDocument& document, const QString& folder,
                  const QString& encoding = QString());

}  // namespace app
