// What the readers tell the page engine through the document itself: marks
// on formats that Qt keeps but does not act on. documents/ sets them and
// pages/ reads them; this header is the one both wings share, and it
// depends on Qt alone.
#pragma once

#include <QTextFormat>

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

}  // namespace marks
