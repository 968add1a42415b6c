// The page options and the page itself as they change the document: soft
// hyphens, crisp glyphs, line height, the body size, pre-formatted text
// wrapped at the page's edge, pictures and tables fitted to the page, marks
// drawn on their letters. Only for the page engine's own copy, before it is
// laid out; never the editor's document or one that is saved.
#pragma once

#include "PageOptions.h"

#include <QFont>
#include <QSizeF>
#include <QTextBlock>
#include <QTextDocument>

#include <utility>
#include <vector>

class QPaintDevice;

// What the engine's copy is prepared for.
struct PageSetting {
    QSizeF TextArea;                 // where the text goes: the page less its margins
    QFont DefaultFont;               // already the document's default, at the body size
    qreal FontScale = 1;             // every size the document sets itself, times this
    bool Book = false;               // marks::IsBook
    QPaintDevice* Device = nullptr;  // the layout's, for font metrics and trial layouts
};

// Undo is switched off: the edits are for the pages alone. Raises an error
// when hyphenation finds no dictionary.
void ApplyPageOptions(QTextDocument& document, const PageOptions& options, const PageSetting& setting);

// Format changes gathered while walking a document and made after it, in
// one edit (a change made during the walk would move it).
struct FormatEdits {
    struct Range {
        int From, To;
        QTextCharFormat Format;
    };
    std::vector<std::pair<int, QTextBlockFormat>> Blocks;     // by the block's position
    std::vector<std::pair<int, QTextCharFormat>> BlockChars;  // a block's own character format
    std::vector<Range> Chars;
    void Apply(QTextDocument& document) const;
};

// A block's margins and indents times the scale; false when it has none.
bool ScaleSpacing(QTextBlockFormat& format, qreal scale);

// The width a block of the main flow leaves its lines in a text area of
// this width: less the document's margins, the block's own and its list's
// indent.
qreal LineRoom(const QTextDocument& document, const QTextBlock& block, qreal areaWidth);
