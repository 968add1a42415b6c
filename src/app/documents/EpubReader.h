// EPUB 2 and 3 books: the documents of the spine in their order, found
// through META-INF/container.xml and the package file, with their pictures,
// stylesheets and fonts. The cover (the manifest's cover-image, or
// <meta name="cover">) is the first page, a picture of its own; each spine
// document starts a page (unless it avoids the break); a spine item that is
// a picture or an SVG drawing is a page with it; one the program cannot
// show is shown through its manifest fallback chain, or left out with a
// warning; a fixed-layout document (rendition:layout pre-paginated) is
// drawn at its viewport and becomes one page, a picture of it.
#pragma once

#include "ComputedStyle.h"

#include <QByteArray>

class QTextDocument;

namespace app {

// A book's budgets, past which it is refused before any document is
// inflated: the references of its spine (a document listed twice is read
// once and shown where it is listed), and the text of its spine documents,
// each counted as often as the spine lists it, by the sizes the archive
// gives (a longer entry is refused when read).
inline constexpr int kMaxSpineReferences = 10000;
inline constexpr qint64 kMaxBookTextBytes = 64LL << 20;

// True when the bytes are a zip archive whose first entry says it is an EPUB.
bool LooksLikeEpub(const QByteArray& bytes);

// Replaces the document's content with the book, for the page the context
// gives (its @media rules; 0 when not known). Raises platform::EConvertError
// saying what is wrong (not a zip archive, no container or package file, a
// spine document missing); the document is touched only after every spine
// document has been read.
void ReadEpub(const QByteArray& bytes, QTextDocument& document, const StyleContext& context = {});

}  // namespace app
