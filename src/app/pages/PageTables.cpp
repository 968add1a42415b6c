#include "PageTables.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

namespace {

// A table is shrunk down to this share of its size before it is re-flowed,
// and never makes its text smaller than kLeastPixels: below either it is
// no longer read with ease.
constexpr qreal kLeastScale = 0.75;
constexpr qreal kLeastPixels = 11;
// A trial drawing of a table: this many text widths wide, this many pixels
// of its top.
constexpr qreal kTrialWidths = 4, kTrialHeight = 400;

void TablesIn(QTextFrame* frame, bool nestedToo, std::vector<QTextTable*>& tables) {
    for (QTextFrame* child : frame->childFrames()) {
        QTextTable* table = qobject_cast<QTextTable*>(child);
        if (table != nullptr) tables.push_back(table);
        if (table == nullptr || nestedToo) TablesIn(child, nestedToo, tables);
    }
}

std::vector<QTextTable*> Tables(const QTextDocument& document, bool nestedToo) {
    std::vector<QTextTable*> tables;
    TablesIn(document.rootFrame(), nestedToo, tables);
    return tables;
}

// Fixed widths above the room become widths Qt narrows as it needs.
void Loosen(QTextTable* table, qreal room) {
    QTextTableFormat format = table->format();
    bool changed = false;
    const QTextLength width = format.width();
    if ((width.type() == QTextLength::FixedLength && width.rawValue() > room) ||
        (width.type() == QTextLength::PercentageLength && width.rawValue() > 100)) {
        format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
        changed = true;
    }
    QList<QTextLength> columns = format.columnWidthConstraints();
    qreal fixed = 0;
    for (const QTextLength& column : columns)
        if (column.type() == QTextLength::FixedLength) fixed += column.rawValue();
    if (fixed > room) {
        for (QTextLength& column : columns)
            if (column.type() == QTextLength::FixedLength) column = QTextLength();
        format.setColumnWidthConstraints(columns);
        changed = true;
    }
    if (changed) table->setFormat(format);
}

// The size the text has, set as its own, times the scale.
void ScaleText(QTextCharFormat& format, qreal scale) {
    const QFont font = format.font();  // resolved against the document's default
    format.clearProperty(QTextFormat::FontSizeAdjustment);
    if (font.pixelSize() > 0) {
        format.clearProperty(QTextFormat::FontPointSize);
        format.setProperty(QTextFormat::FontPixelSize, std::max(1, qRound(font.pixelSize() * scale)));
    } else {
        format.setFontPointSize(std::max<qreal>(1, font.pointSizeF() * scale));
    }
    if (format.isImageFormat()) {
        QTextImageFormat image = format.toImageFormat();
        if (image.width() > 0) image.setWidth(std::max<qreal>(1, std::floor(image.width() * scale)));
        if (image.height() > 0) image.setHeight(std::max<qreal>(1, std::floor(image.height() * scale)));
        format = image;
    }
}

void ScaleTableFormat(QTextTable* table, qreal scale) {
    QTextTableFormat format = table->format();
    format.setCellPadding(format.cellPadding() * scale);
    format.setCellSpacing(format.cellSpacing() * scale);
    format.setBorder(format.border() * scale);
    format.setMargin(format.margin() * scale);
    format.setPadding(format.padding() * scale);
    QList<QTextLength> columns = format.columnWidthConstraints();
    for (QTextLength& column : columns)
        if (column.type() == QTextLength::FixedLength)
            column = QTextLength(QTextLength::FixedLength, column.rawValue() * scale);
    format.setColumnWidthConstraints(columns);
    if (format.width().type() == QTextLength::FixedLength)
        format.setWidth(QTextLength(QTextLength::FixedLength, format.width().rawValue() * scale));
    table->setFormat(format);
}

// Everything of the table smaller by the scale: text, pictures, block
// margins and indents, paddings, spacings and borders, its nested tables'.
void Shrink(QTextDocument& document, QTextTable* table, qreal scale) {
    const int first = table->firstPosition(), last = table->lastPosition();
    FormatEdits edits;
    for (QTextBlock block = document.findBlock(first); block.isValid() && block.position() <= last;
         block = block.next()) {
        QTextBlockFormat format = block.blockFormat();
        if (ScaleSpacing(format, scale)) edits.Blocks.emplace_back(block.position(), format);
        QTextCharFormat own = block.charFormat();
        ScaleText(own, scale);
        edits.BlockChars.emplace_back(block.position(), own);
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            QTextCharFormat fragment = it.fragment().charFormat();
            ScaleText(fragment, scale);
            edits.Chars.push_back(
                {it.fragment().position(), it.fragment().position() + it.fragment().length(), fragment});
        }
    }
    std::vector<QTextTable*> tables{table};
    TablesIn(table, true, tables);
    for (QTextTable* each : tables) ScaleTableFormat(each, scale);
    edits.Apply(document);
}

QTextDocumentFragment FragmentOf(QTextDocument& document, QTextTable* table) {
    QTextCursor cursor(&document);
    cursor.setPosition(table->firstPosition() - 1);
    cursor.setPosition(table->lastPosition() + 1, QTextCursor::KeepAnchor);
    return cursor.selection();
}

// The pixel size of a character format's text.
qreal PixelsOf(const QTextCharFormat& format) {
    const QFont font = format.font();
    return font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * 96 / 72;
}

// The smallest share a table may be shrunk to: kLeastScale, or less
// shrinking where its smallest text would pass below kLeastPixels.
qreal LeastScale(const QTextDocument& document, const QTextTable* table) {
    qreal smallest = 0;
    for (QTextBlock block = document.findBlock(table->firstPosition());
         block.isValid() && block.position() <= table->lastPosition(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const qreal pixels = PixelsOf(it.fragment().charFormat());
            if (pixels > 0 && (smallest == 0 || pixels < smallest)) smallest = pixels;
        }
    return smallest > 0 ? std::clamp(kLeastPixels / smallest, kLeastScale, 1.0) : kLeastScale;
}

// A line of a cell starts inside a word that alone would fit the text
// width: Qt broke it for a column too narrow.
bool BreaksWords(const QTextDocument& trial, qreal textWidth) {
    for (QTextBlock block = trial.begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        if (layout == nullptr || layout->lineCount() < 2) continue;
        const QString text = block.text();
        QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
        for (int i = 1; i < layout->lineCount(); ++i) {
            const int start = layout->lineAt(i).textStart();
            breaks.setPosition(start);
            if (breaks.isAtBoundary()) continue;
            qsizetype from = start, to = start;
            while (from > 0 && !text[from - 1].isSpace()) --from;
            while (to < text.size() && !text[to].isSpace()) ++to;
            QTextCursor at(const_cast<QTextDocument*>(&trial));
            at.setPosition(block.position() + start);
            const QFontMetricsF metrics(at.charFormat().font(), trial.documentLayout()->paintDevice());
            if (metrics.horizontalAdvance(text.mid(from, to - from)) <= textWidth) return true;
        }
    }
    return false;
}

struct TrialResult {
    qreal Narrower = 1;        // how much narrower it must still become (1 or more: it fits)
    bool BrokenWords = false;  // a cell's word is broken that alone fits the text width
};

// The table alone at the page's width, shrunk by the scale. What it draws
// tells its width: Qt's frame rectangles of a table do not match its
// drawing, and its columns are as wide in every row, so its top rows show
// how wide it is.
TrialResult Trial(const QTextDocument& like, const QTextDocumentFragment& fragment, const PageSetting& setting,
                  qreal scale) {
    QTextDocument trial;
    trial.setUndoRedoEnabled(false);
    trial.setDefaultFont(like.defaultFont());
    trial.setDefaultTextOption(like.defaultTextOption());
    trial.setDocumentMargin(like.documentMargin());
    trial.setIndentWidth(like.indentWidth());
    QTextCursor(&trial).insertFragment(fragment);
    const std::vector<QTextTable*> tables = Tables(trial, false);
    if (tables.empty()) return {};
    if (scale != 1) Shrink(trial, tables.front(), scale);
    trial.documentLayout()->setPaintDevice(setting.Device);
    const qreal width = setting.TextArea.width();
    trial.setTextWidth(width);
    const QSizeF size = trial.documentLayout()->documentSize();  // laid out now, not from a timer later
    QImage drawn(int(std::ceil(width * kTrialWidths)), int(std::clamp<qreal>(size.height(), 1, kTrialHeight)),
                 QImage::Format_ARGB32_Premultiplied);
    if (drawn.isNull()) throw std::bad_alloc();
    drawn.setDotsPerMeterX(setting.Device->logicalDpiX() * 10000 / 254);
    drawn.setDotsPerMeterY(setting.Device->logicalDpiY() * 10000 / 254);
    drawn.fill(Qt::transparent);
    {
        QPainter painter(&drawn);
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = QRectF(0, 0, drawn.width(), drawn.height());
        trial.documentLayout()->draw(&painter, context);
    }
    int left = drawn.width(), right = -1;
    for (int y = 0; y < drawn.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(drawn.constScanLine(y));
        for (int x = 0; x < drawn.width(); ++x)
            if (qAlpha(row[x]) != 0) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    }
    TrialResult result;
    result.BrokenWords = BreaksWords(trial, width - 2 * trial.documentMargin());
    const qreal limit = width - trial.documentMargin();  // one past the last column a line may use
    if (right >= 0 && right >= limit) result.Narrower = std::max<qreal>(0.01, (limit - left) / (right + 1 - left));
    return result;
}

QTextDocumentFragment CellContent(const QTextTableCell& cell) {
    QTextCursor cursor = cell.firstCursorPosition();
    cursor.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
    return cursor.selection();
}

// The table as a reader reads it on a narrow screen: each row a block of
// its own, an empty paragraph between rows, each cell a paragraph, headed
// by its column's header cell ("Column 3: value") where the table has
// header rows; the header rows themselves are then not repeated.
void Reflow(QTextDocument& document, QTextTable* table) {
    struct Cell {
        QTextDocumentFragment Content;
        QString Header;  // its column's header text, or nothing
        bool RowStart;
    };
    const int headerRows = std::min(table->format().headerRowCount(), table->rows() - 1);
    std::vector<QString> headers(size_t(table->columns()));
    for (int row = 0; row < headerRows; ++row)
        for (int column = 0; column < table->columns(); ++column) {
            const QString text = CellContent(table->cellAt(row, column)).toPlainText().simplified();
            QString& header = headers[size_t(column)];
            if (!text.isEmpty() && !header.endsWith(text)) header += (header.isEmpty() ? "" : " ") + text;
        }
    std::vector<Cell> cells;
    for (int row = headerRows; row < table->rows(); ++row) {
        bool first = true;
        for (int column = 0; column < table->columns(); ++column) {
            const QTextTableCell cell = table->cellAt(row, column);
            if (cell.row() != row || cell.column() != column) continue;  // spanned from another
            cells.push_back({CellContent(cell), headers[size_t(column)], first && row > headerRows});
            first = false;
        }
    }
    const int at = table->firstPosition() - 1;
    table->removeRows(0, table->rows());  // the table goes with its last row
    QTextCursor cursor(&document);
    cursor.setPosition(at);
    cursor.beginEditBlock();
    if (!cursor.atBlockStart()) cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
    for (const Cell& cell : cells) {
        if (cell.RowStart) cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
        if (!cell.Header.isEmpty()) {
            QTextCharFormat bold;
            bold.setFontWeight(QFont::Bold);
            cursor.insertText(cell.Header + ": ", bold);
        }
        cursor.insertFragment(cell.Content);
        cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
    }
    cursor.endEditBlock();
}

// Column widths of their own (a share of the table each, as pandoc writes
// them) are let go: Qt would keep them and break the words of a column.
bool LetColumnsGo(QTextTable* table) {
    QTextTableFormat format = table->format();
    if (format.columnWidthConstraints().isEmpty()) return false;
    format.clearColumnWidthConstraints();
    table->setFormat(format);
    return true;
}

// True when the table had to be re-flowed. A table is shrunk until it is
// within the width with every word of its cells whole, down to its least
// scale; one that cannot be is re-flowed.
bool Fit(QTextDocument& document, QTextTable* table, const PageSetting& setting) {
    QTextDocumentFragment fragment = FragmentOf(document, table);
    const qreal least = LeastScale(document, table);
    qreal scale = 1;
    bool loosened = false;
    for (int round = 0; round < 12; ++round) {
        const TrialResult trial = Trial(document, fragment, setting, scale);
        if (trial.Narrower >= 1 && !trial.BrokenWords) break;
        if (trial.BrokenWords && !loosened) {
            loosened = true;
            if (LetColumnsGo(table)) {
                fragment = FragmentOf(document, table);
                continue;
            }
        }
        // A little more than it takes: paddings and borders round.
        const qreal next = scale * (trial.Narrower < 1 ? trial.Narrower * 0.97 : 0.92);
        if (next < least) {
            if (scale > least) {
                scale = least;  // the least scale is tried too
                continue;
            }
            Reflow(document, table);
            return true;
        }
        scale = next;
    }
    if (scale < 1) Shrink(document, table, scale);
    return false;
}

}  // namespace

void FitTables(QTextDocument& document, const PageSetting& setting) {
    const std::vector<QTextTable*> all = Tables(document, true);
    if (all.empty()) return;
    const qreal room = setting.TextArea.width() - 2 * document.documentMargin();
    for (QTextTable* table : all) Loosen(table, room);
    // A re-flowed table's nested tables are then tables of the flow.
    for (int pass = 0; pass < 8; ++pass) {
        const std::vector<QTextTable*> tables = Tables(document, false);
        bool reflowed = false;
        for (auto table = tables.rbegin(); table != tables.rend(); ++table)
            reflowed = Fit(document, *table, setting) || reflowed;
        if (!reflowed) break;
    }
}
