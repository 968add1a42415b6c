// What the readers tell the page engine through the document itself: marks
// on formats that Qt keeps but does not act on. documents/ sets them and
// pages/ reads them; this header is the one both wings share, and it
// depends on Qt alone.
#pragma once

#include <QTextDocument>
#include <QTextFormat>
#include <QTextFrame>

namespace marks {

// On an image format: the size the book asks for, in pixels. A page of any
// width fits the picture again from it (never from the size shown now).
inline constexpr int kNaturalWidth = QTextFormat::UserProperty + 1;
inline constexpr int kNaturalHeight = QTextFormat::UserProperty + 2;

// On an image format (bool): the picture is a page of its own (a cover, a
// picture or drawn page of the book's spine) and is scaled to fill the text
// area, up or down, keeping its aspect.
inline constexpr int kFullPage = QTextFormat::UserProperty + 3;

// On a block format (string): the language the book declares for the block's
// text, as a BCP 47 tag ("ru", "en-US"), for hyphenation. No mark: the
// document's own language, or none.
inline constexpr int kLanguage = QTextFormat::UserProperty + 4;

// On the root frame's format (bool): the document is a book (FB2, EPUB,
// HTML, Markdown), not a text made or kept in the editor (plain text, RTF).
// The page engine then lays it out as a reader of books would: at the
// screen's reading size, headings kept with their text, no paragraph line
// alone at a page's top or bottom, no blank page. A text without the mark
// keeps the editor's pages.
inline constexpr int kBook = QTextFormat::UserProperty + 5;

inline bool IsBook(const QTextDocument& document) { return document.rootFrame()->frameFormat().boolProperty(kBook); }

inline void SetBook(QTextDocument& document, bool book) {
    QTextFrameFormat format = document.rootFrame()->frameFormat();
    format.setProperty(kBook, book);
    document.rootFrame()->setFrameFormat(format);
}

}  // namespace marks
