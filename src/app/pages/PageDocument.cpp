#include "PageDocument.h"

#include "Hyphenation.h"
#include "PageHeadings.h"
#include "PagePictures.h"
#include "PageTables.h"

#include <QFontMetricsF>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextList>

#include <algorithm>
#include <vector>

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

// A character format of its own for a combining mark, so that it is shaped
// apart from its letter (see DetachMarks). Above the readers' marks.
constexpr int kDetachedMark = QTextFormat::UserProperty + 0x100;

bool IsCombiningDiacritic(QChar c) { return c.unicode() >= 0x300 && c.unicode() <= 0x36F; }

// Qt 6.4 places the combining marks of DejaVu Sans (the default face here)
// over a small letter a line too high: the font anchors them to points of
// the hinted outline (OpenType anchor format 2), and the points it is given
// for them are off by about an em. Latin letters with a composed form (e and
// U+0301 are é) are drawn composed; a mark with no such form (Russian stress
// on any vowel) is drawn one line up and to the right. Shaped apart from its
// letter, a mark overstrikes it as the font draws it for small letters,
// which puts it in its place. Capitals anchor right and are left alone.
void DetachMarks(QTextDocument& document) {
    std::vector<std::pair<int, int>> runs;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QString text = block.text();
        if (std::none_of(text.begin(), text.end(), IsCombiningDiacritic)) continue;
        for (qsizetype i = 1; i < text.size(); ++i) {
            if (!IsCombiningDiacritic(text[i]) || text[i - 1].isMark() || !text[i - 1].isLower()) continue;
            qsizetype end = i;
            while (end < text.size() && text[end].isMark()) ++end;
            const QString cluster = text.mid(i - 1, end - i + 1);
            if (cluster.normalized(QString::NormalizationForm_C).size() == cluster.size())
                runs.emplace_back(block.position() + int(i), block.position() + int(end));
            i = end - 1;
        }
    }
    if (runs.empty()) return;
    QTextCharFormat detached;
    detached.setProperty(kDetachedMark, true);
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    for (const auto& [from, to] : runs) {
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        cursor.mergeCharFormat(detached);
    }
    cursor.endEditBlock();
}

// A size the format sets itself, times the scale; false when it sets none.
bool ScaleFont(QTextCharFormat& format, qreal scale) {
    if (format.hasProperty(QTextFormat::FontPixelSize)) {
        format.setProperty(QTextFormat::FontPixelSize,
                           std::max(1, qRound(format.intProperty(QTextFormat::FontPixelSize) * scale)));
        return true;
    }
    if (format.hasProperty(QTextFormat::FontPointSize)) {
        format.setFontPointSize(format.fontPointSize() * scale);
        return true;
    }
    return false;
}

bool ScaleBlock(QTextBlockFormat& format, qreal scale) {
    bool scaled = ScaleSpacing(format, scale);
    const int type = format.lineHeightType();
    if (type == QTextBlockFormat::FixedHeight || type == QTextBlockFormat::MinimumHeight ||
        type == QTextBlockFormat::LineDistanceHeight) {
        format.setLineHeight(format.lineHeight() * scale, type);
        scaled = true;
    }
    return scaled;
}

// The body size: every size the document sets itself, its block spacing and
// its indents keep their proportion to the default font's (which already has
// the body size), as a reader's font size does.
void ScaleSizes(QTextDocument& document, qreal scale) {
    FormatEdits edits;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        QTextBlockFormat format = block.blockFormat();
        if (ScaleBlock(format, scale)) edits.Blocks.emplace_back(block.position(), format);
        QTextCharFormat own = block.charFormat();
        if (ScaleFont(own, scale)) edits.BlockChars.emplace_back(block.position(), own);
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            QTextCharFormat fragment = it.fragment().charFormat();
            if (ScaleFont(fragment, scale))
                edits.Chars.push_back(
                    {it.fragment().position(), it.fragment().position() + it.fragment().length(), fragment});
        }
    }
    edits.Apply(document);
    document.setIndentWidth(document.indentWidth() * scale);
}

// The spaces and tabs a line starts with, as wide as the layout makes them.
qreal LeadingWidth(const QString& text, const QFont& font, const QTextDocument& document, const QPaintDevice* device) {
    const QFontMetricsF metrics(font, device);
    const qreal tab = document.defaultTextOption().tabStopDistance();
    qreal x = 0;
    for (QChar c : text) {
        if (c == '\t')
            x = tab > 0 ? (std::floor(x / tab) + 1) * tab : x + metrics.horizontalAdvance(' ') * 8;
        else if (c == ' ')
            x += metrics.horizontalAdvance(' ');
        else
            break;
    }
    return x;
}

// Pre-formatted text (<pre>, white-space: pre or nowrap, a code block) runs
// off the page where the editor shows it on one line: it wraps at the page's
// edge instead. Its lines keep their indentation: a line that wraps goes on
// under its first character (at most half the line's room in). In a book,
// a paragraph starting with spaces (white-space: pre-wrap) hangs the same
// way.
void WrapPreformatted(QTextDocument& document, const PageSetting& setting) {
    FormatEdits edits;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        QTextBlockFormat format = block.blockFormat();
        const bool pre = format.nonBreakableLines() || format.hasProperty(QTextFormat::BlockCodeFence);
        const QString text = block.length() > 1 ? block.text() : QString();
        const bool indented = !text.isEmpty() && (text[0] == ' ' || text[0] == '\t');
        if (!pre && !(setting.Book && indented)) continue;
        format.setNonBreakableLines(false);
        if (indented && block.begin() != block.end()) {
            const QFont font = block.begin().fragment().charFormat().font();
            const qreal hang = std::min(LeadingWidth(text, font, document, setting.Device),
                                        LineRoom(document, block, setting.TextArea.width()) / 2);
            format.setLeftMargin(format.leftMargin() + hang);
            format.setTextIndent(format.textIndent() - hang);
        }
        edits.Blocks.emplace_back(block.position(), format);
    }
    edits.Apply(document);
}

}  // namespace

void FormatEdits::Apply(QTextDocument& document) const {
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    for (const auto& [position, format] : Blocks) {
        cursor.setPosition(position);
        cursor.setBlockFormat(format);
    }
    for (const auto& [position, format] : BlockChars) {
        cursor.setPosition(position);
        cursor.setBlockCharFormat(format);
    }
    for (const Range& range : Chars) {
        cursor.setPosition(range.From);
        cursor.setPosition(range.To, QTextCursor::KeepAnchor);
        cursor.setCharFormat(range.Format);
    }
    cursor.endEditBlock();
}

bool ScaleSpacing(QTextBlockFormat& format, qreal scale) {
    bool scaled = false;
    for (int property :
         {int(QTextFormat::BlockTopMargin), int(QTextFormat::BlockBottomMargin), int(QTextFormat::BlockLeftMargin),
          int(QTextFormat::BlockRightMargin), int(QTextFormat::TextIndent)})
        if (format.hasProperty(property) && format.doubleProperty(property) != 0) {
            format.setProperty(property, format.doubleProperty(property) * scale);
            scaled = true;
        }
    return scaled;
}

qreal LineRoom(const QTextDocument& document, const QTextBlock& block, qreal areaWidth) {
    const QTextBlockFormat format = block.blockFormat();
    qreal room = areaWidth - 2 * document.documentMargin() - format.leftMargin() - format.rightMargin() -
                 std::max<qreal>(0, format.textIndent()) - format.indent() * document.indentWidth();
    if (const QTextList* list = block.textList()) room -= list->format().indent() * document.indentWidth();
    return std::max<qreal>(1, room);
}

void ApplyPageOptions(QTextDocument& document, const PageOptions& options, const PageSetting& setting) {
    document.setUndoRedoEnabled(false);  // the edits are for the pages alone, never undone
    if (options.Hyphenate) InsertSoftHyphens(document);
    DetachMarks(document);
    QTextCharFormat chars;
    QTextBlockFormat blocks;
    if (options.Crisp) chars.setFontStyleStrategy(QFont::NoAntialias);
    if (options.Spacing != 100) blocks.setLineHeight(options.Spacing, QTextBlockFormat::ProportionalHeight);
    if (!chars.properties().isEmpty() || !blocks.properties().isEmpty()) MergeEverywhere(document, chars, blocks);
    if (setting.FontScale != 1) ScaleSizes(document, setting.FontScale);
    if (setting.Book) FitHeadings(document, setting);
    WrapPreformatted(document, setting);
    FitPictures(document, setting);
    FitTables(document, setting);
}
