#include "PagePictures.h"

#include "PageBreaks.h"
#include "shared/DocumentMarks.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPixmap>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextTable>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

struct Picture {
    int Position;
    QTextImageFormat Format;
};

std::vector<Picture> PicturesOf(const QTextDocument& document) {
    std::vector<Picture> pictures;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid() || !fragment.charFormat().isImageFormat()) continue;
            // One object character per picture, even where several share a format.
            for (int i = 0; i < fragment.length(); ++i)
                pictures.push_back({fragment.position() + i, fragment.charFormat().toImageFormat()});
        }
    return pictures;
}

// The size the book asks for: the readers' marks, else the format's own
// size, else the picture's pixels (one side given: the other by its aspect).
QSizeF NaturalSize(const QTextDocument& document, const QTextImageFormat& format) {
    const qreal w = format.doubleProperty(marks::kNaturalWidth), h = format.doubleProperty(marks::kNaturalHeight);
    if (w > 0 && h > 0) return {w, h};
    if (format.width() > 0 && format.height() > 0) return {format.width(), format.height()};
    const QVariant resource = document.resource(QTextDocument::ImageResource, QUrl(format.name()));
    const QSize pixels = resource.canConvert<QImage>()    ? resource.value<QImage>().size()
                         : resource.canConvert<QPixmap>() ? resource.value<QPixmap>().size()
                                                          : QSize();
    if (pixels.isEmpty()) return {};
    if (format.width() > 0) return {format.width(), format.width() * pixels.height() / pixels.width()};
    if (format.height() > 0) return {format.height() * pixels.width() / pixels.height(), format.height()};
    return QSizeF(pixels);
}

bool InTable(QTextDocument& document, int position) {
    QTextCursor cursor(&document);
    cursor.setPosition(position);
    return cursor.currentTable() != nullptr;
}

// The picture's character alone in its block: what stands before or after
// it in the same paragraph goes to blocks of its own.
void StandAlone(QTextDocument& document, int& position) {
    const QTextBlock block = document.findBlock(position);
    QTextCursor cursor(&document);
    if (position + 1 < block.position() + block.length() - 1) {
        cursor.setPosition(position + 1);
        cursor.insertBlock(block.blockFormat(), cursor.charFormat());
    }
    if (position > block.position()) {
        cursor.setPosition(position);
        cursor.insertBlock(block.blockFormat(), cursor.charFormat());
        ++position;
    }
}

// A page of its own: the picture's block starts and ends a page, centred,
// without the margins and indents of a paragraph.
void MakePage(QTextDocument& document, int position) {
    QTextCursor cursor(&document);
    cursor.setPosition(position);
    QTextBlockFormat format = cursor.blockFormat();
    format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore | QTextFormat::PageBreak_AlwaysAfter);
    format.setAlignment(Qt::AlignHCenter);
    format.setTopMargin(0);
    format.setBottomMargin(0);
    format.setLeftMargin(0);
    format.setRightMargin(0);
    format.setTextIndent(0);
    format.setIndent(0);
    format.setLineHeight(100, QTextBlockFormat::ProportionalHeight);
    cursor.setBlockFormat(format);
}

// The line a picture sits in is its height and the descent of its text,
// unless the picture is all the line holds.
qreal TextDescent(const QTextBlock& block, const QTextImageFormat& format, const QPaintDevice* device) {
    if (block.text().trimmed() == QString(QChar::ObjectReplacementCharacter)) return 0;
    const qreal descent = std::max(QFontMetricsF(format.font(), device).descent(),
                                   QFontMetricsF(block.charFormat().font(), device).descent());
    return std::ceil(descent);
}

// The height a page of its own leaves its picture. The first page shows
// the document from its top, so its line starts below the document's
// margin; a later page opens kInkAir rows above a book's first line (a
// picture's ink is its whole box). The same room at the bottom keeps the
// picture off the page's last rows on either.
qreal PageRoom(const QTextDocument& document, const PageSetting& setting) {
    const qreal above = std::max<qreal>(document.documentMargin(), setting.Book ? kInkAir : 0);
    return setting.TextArea.height() - 2 * above;
}

}  // namespace

void FitPictures(QTextDocument& document, const PageSetting& setting) {
    const std::vector<Picture> pictures = PicturesOf(document);
    const qreal fullWidth = setting.TextArea.width() - 2 * document.documentMargin();
    // From the last, so that a block split for one leaves the positions before it.
    for (auto picture = pictures.rbegin(); picture != pictures.rend(); ++picture) {
        const QSizeF natural = NaturalSize(document, picture->Format);
        if (natural.isEmpty()) continue;
        int position = picture->Position;
        const bool table = InTable(document, position);
        const bool page = picture->Format.boolProperty(marks::kFullPage) && !table;
        if (page) {
            StandAlone(document, position);
            MakePage(document, position);
        }
        const QTextBlock block = document.findBlock(position);
        // In a table the cell's width is not known yet: the table is fitted
        // after the layout, picture and all.
        const qreal width = page || table ? fullWidth : LineRoom(document, block, setting.TextArea.width());
        const qreal height = page ? PageRoom(document, setting)
                                  : setting.TextArea.height() - TextDescent(block, picture->Format, setting.Device) -
                                        (setting.Book ? kInkAir : 0);
        qreal scale = std::min(width / natural.width(), std::max<qreal>(1, height) / natural.height());
        if (!page) scale = std::min<qreal>(1, scale);
        QSizeF size = natural;
        if (scale != 1)
            size = QSizeF(std::max<qreal>(1, std::floor(natural.width() * scale)),
                          std::max<qreal>(1, std::floor(natural.height() * scale)));
        QTextImageFormat format = picture->Format;
        format.setWidth(size.width());
        format.setHeight(size.height());
        QTextCursor cursor(&document);
        if (format != picture->Format) {
            cursor.setPosition(position);
            cursor.setPosition(position + 1, QTextCursor::KeepAnchor);
            cursor.setCharFormat(format);
        }
        // A fixed line height would lay the picture over the lines around it.
        QTextBlockFormat lines = block.blockFormat();
        if (lines.lineHeightType() == QTextBlockFormat::FixedHeight && lines.lineHeight() < size.height()) {
            lines.setLineHeight(lines.lineHeight(), QTextBlockFormat::MinimumHeight);
            cursor.setPosition(position);
            cursor.setBlockFormat(lines);
        }
        // Qt makes the line before a picture that moves to the next line as
        // tall as the picture: a picture taller than two lines starts a line.
        const QString before = block.text().left(position - block.position()).trimmed();
        if (!before.isEmpty() && before.back() != QChar::LineSeparator &&
            size.height() > 2 * QFontMetricsF(block.charFormat().font(), setting.Device).height()) {
            cursor.setPosition(position);
            cursor.insertText(QString(QChar::LineSeparator), cursor.charFormat());
        }
    }
}
