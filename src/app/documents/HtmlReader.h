// HTML (.html, .htm, .xhtml) and Markdown (.md): our own markup reader,
// stylesheets and cascade (BookMarkup.h) into the editor's HTML, with the
// pictures and stylesheets of the page's own folder and below
// (ResourceLoader.h). Markdown is read by Qt's Markdown reader (GitHub
// dialect, front matter left out) into a sealed document first, then goes
// the same way. Shared with the EPUB reader: the bytes' character set.
#pragma once

#include "ComputedStyle.h"
#include "ResourceLoader.h"

#include <QByteArray>
#include <QString>

class QTextDocument;

namespace app {

class PictureSet;

// True when the bytes begin like an HTML or XHTML page.
bool LooksLikeHtml(const QByteArray& bytes);

// The text of an HTML or XML file: a byte order mark, else the XML
// declaration's encoding or a meta charset, else UTF-8 or the guessed
// Cyrillic code page.
QString DecodeMarkup(const QByteArray& bytes);

// Replace the document's content. The encoding, when not empty, overrides
// the one the bytes point to (Encodings.h names). The opener, when given,
// opens the resources (a test sees every open). The context gives the page
// the style is resolved for (its @media rules).
void ReadHtml(const QByteArray& bytes, QTextDocument& document, const QString& folder,
              const QString& encoding = QString(), const FileOpener& opener = {}, const StyleContext& context = {});
void ReadMarkdown(const QByteArray& bytes, QTextDocument& document, const QString& folder,
                  const QString& encoding = QString(), const FileOpener& opener = {}, const StyleContext& context = {});

// Markdown read by Qt's Markdown reader into a document that fetches
// nothing (its GitHub tables turned into HTML tables first, tables nested
// too deep laid out as paragraphs after), written back as Qt's HTML.
QString MarkdownAsHtml(QString text);

// The editor HTML ReadHtml and ReadMarkdown give Qt, for a test to look at.
QString EditorHtmlOfHtml(const QString& text, ResourceLoader& loader, PictureSet& pictures,
                         const StyleContext& context = {});
QString EditorHtmlOfMarkdown(const QString& text, ResourceLoader& loader, PictureSet& pictures,
                             const StyleContext& context = {});

}  // namespace app
