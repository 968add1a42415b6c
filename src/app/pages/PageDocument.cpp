#include "PageDocument.h"

#include "Hyphenation.h"

#include <QTextCursor>

namespace {

// Formats over the whole document, so every fragment and block follows the
// page options, whatever font or line height it has of its own (a
// fragment's style strategy also wins over the default font's).
void MergeEverywhere(QTextDocument& document, const QTextCharFormat& chars, const QTextBlockFormat& blocks) {
    QTextCursor cursor(&document);
    cursor.select(QTextCursor::Document);
    cursor.beginEditBlock();
    if (!chars.properties().isEmpty()) cursor.mergeCharFormat(chars);
    if (!blocks.properties().isEmpty()) cursor.mergeBlockFormat(blocks);
    cursor.endEditBlock();
}

}  // namespace

void ApplyPageOptions(QTextDocument& document, const PageOptions& options) {
    document.setUndoRedoEnabled(false);  // the edits are for the pages alone, never undone
    if (options.Hyphenate) InsertSoftHyphens(document);
    QTextCharFormat chars;
    QTextBlockFormat blocks;
    if (options.Crisp) chars.setFontStyleStrategy(QFont::NoAntialias);
    if (options.Spacing != 100) blocks.setLineHeight(options.Spacing, QTextBlockFormat::ProportionalHeight);
    if (!chars.properties().isEmpty() || !blocks.properties().isEmpty()) MergeEverywhere(document, chars, blocks);
}
