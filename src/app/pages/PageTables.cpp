#include "PageTables.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextTable>

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

namespace {

// A table is shrunk down to this share of its size before it is re-flowed.
constexpr qreal kLeastScale = 0.5;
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

// The table alone at the page's width, shrunk by the scale: how much
// narrower it must still become (1 or more: it fits). What it draws tells:
// Qt's frame rectangles of a table do not match its drawing, and its columns
// are as wide in every row, so its top rows show how wide it is.
qreal Trial(const QTextDocument& like, const QTextDocumentFragment& fragment, const PageSetting& setting, qreal scale) {
    QTextDocument trial;
    trial.setUndoRedoEnabled(false);
    trial.setDefaultFont(like.defaultFont());
    trial.setDefaultTextOption(like.defaultTextOption());
    trial.setDocumentMargin(like.documentMargin());
    trial.setIndentWidth(like.indentWidth());
    QTextCursor(&trial).insertFragment(fragment);
    const std::vector<QTextTable*> tables = Tables(trial, false);
    if (tables.empty()) return 1;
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
    const qreal limit = width - trial.documentMargin();  // one past the last column a line may use
    if (right < 0 || right < limit) return 1;
    return std::max<qreal>(0.01, (limit - left) / (right + 1 - left));
}

// The cells as paragraphs, row after row, an empty paragraph between rows.
void Reflow(QTextDocument& document, QTextTable* table) {
    std::vector<QTextDocumentFragment> cells;
    std::vector<bool> rowStarts;
    for (int row = 0; row < table->rows(); ++row) {
        bool first = true;
        for (int column = 0; column < table->columns(); ++column) {
            const QTextTableCell cell = table->cellAt(row, column);
            if (cell.row() != row || cell.column() != column) continue;  // spanned from another
            QTextCursor cursor = cell.firstCursorPosition();
            cursor.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
            cells.push_back(cursor.selection());
            rowStarts.push_back(first && row > 0);
            first = false;
        }
    }
    const int at = table->firstPosition() - 1;
    table->removeRows(0, table->rows());  // the table goes with its last row
    QTextCursor cursor(&document);
    cursor.setPosition(at);
    cursor.beginEditBlock();
    for (size_t i = 0; i < cells.size(); ++i) {
        if (rowStarts[i]) cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
        cursor.insertFragment(cells[i]);
        cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
    }
    cursor.endEditBlock();
}

// True when the table had to be re-flowed.
bool Fit(QTextDocument& document, QTextTable* table, const PageSetting& setting) {
    const QTextDocumentFragment fragment = FragmentOf(document, table);
    qreal scale = 1;
    for (int round = 0; round < 12; ++round) {
        const qreal narrower = Trial(document, fragment, setting, scale);
        if (narrower >= 1) break;
        scale *= narrower * 0.97;  // a little more: paddings and borders round
        if (scale < kLeastScale) {
            Reflow(document, table);
            return true;
        }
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
