#include "RichEdit.h"

#include <QAbstractTextDocumentLayout>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextFrame>
#include <QTextLayout>
#include <QUrl>

#include "documents/FileKind.h"

namespace {

// Every dropped file goes to the window, which opens it or says why not; its
// file:// address never lands in the text.
bool IsDocumentFile(const QUrl& url) { return url.isLocalFile() && !url.toLocalFile().isEmpty(); }

}  // namespace

TRichEdit::TRichEdit(QWidget* parent) : QTextEdit(parent) {}

QColor TRichEdit::Color() const { return viewport()->palette().color(QPalette::Base); }

void TRichEdit::SetColor(const QColor& color) {
    QPalette p = palette();
    p.setColor(QPalette::Base, color);
    setPalette(p);
    QPalette vp = viewport()->palette();
    vp.setColor(QPalette::Base, color);
    viewport()->setPalette(vp);
    viewport()->update();
}

void TRichEdit::SetPageLayout(bool on) {
    if (pageLayout_ == on) return;
    pageLayout_ = on;
    ApplyPageMargin();
    viewport()->update();
}

// In the page layout the document ends with an empty page's worth of room,
// so the last page can start with any line.
void TRichEdit::ApplyPageMargin() {
    QTextFrameFormat format = document()->rootFrame()->frameFormat();
    const qreal margin = pageLayout_ ? viewport()->height() + document()->documentMargin()
                                     : document()->documentMargin();
    if (format.bottomMargin() == margin) return;  // a change lays the whole text out again
    format.setBottomMargin(margin);
    document()->rootFrame()->setFrameFormat(format);
}

void TRichEdit::ForEachLine(qreal from, const std::function<bool(const LineSpan&)>& visit) const {
    QAbstractTextDocumentLayout* layout = document()->documentLayout();
    // Start one block above the one at that height, so a block whose lines
    // reach into it is not missed; long texts are not walked from the top.
    QTextBlock block = document()->findBlock(layout->hitTest(QPointF(0, from), Qt::FuzzyHit));
    if (!block.isValid()) block = document()->begin();
    if (block.previous().isValid()) block = block.previous();
    for (; block.isValid(); block = block.next()) {
        const QRectF rect = layout->blockBoundingRect(block);
        const QTextLayout* text = block.layout();
        for (int i = 0; i < text->lineCount(); ++i) {
            const QTextLine line = text->lineAt(i);
            if (!visit(LineSpan{rect.top() + line.y(), rect.top() + line.y() + line.height()})) return;
        }
    }
}

void TRichEdit::PageDown() {
    QScrollBar* bar = verticalScrollBar();
    if (!pageLayout_) {
        bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
        return;
    }
    ApplyPageMargin();
    const qreal top = bar->value();
    const qreal bottom = top + viewport()->height();
    int next = -1;
    ForEachLine(top, [&](const LineSpan& line) {
        if (line.bottom <= bottom) return true;
        // The first line not wholly drawn becomes the top line; one taller
        // than the page (already at the top) moves by the page height.
        next = line.top > top ? int(line.top) : int(top) + viewport()->height();
        return false;
    });
    if (next >= 0) bar->setValue(next);
}

// Scrolling shifts the old pixels; in the page layout the whole page is drawn
// again instead, since the band below the last whole line must not move up.
void TRichEdit::scrollContentsBy(int dx, int dy) {
    if (pageLayout_)
        viewport()->update();
    else
        QTextEdit::scrollContentsBy(dx, dy);
}

void TRichEdit::paintEvent(QPaintEvent* event) {
    if (!pageLayout_) {
        QTextEdit::paintEvent(event);
        return;
    }
    QPainter painter(viewport());
    const QRect area = viewport()->rect();
    painter.fillRect(area, Color());
    const int offset = verticalScrollBar()->value();
    // Draw down to the bottom of the last whole line; a line taller than the
    // page is drawn as far as it shows.
    qreal clipBottom = -1;
    bool anyVisible = false;
    ForEachLine(offset, [&](const LineSpan& line) {
        const qreal top = line.top - offset, bottom = line.bottom - offset;
        if (bottom <= 0) return true;
        if (top >= area.height()) return false;
        anyVisible = true;
        if (bottom <= area.height()) clipBottom = bottom;
        return true;
    });
    if (clipBottom < 0 && anyVisible) clipBottom = area.height();
    if (clipBottom <= 0) return;

    painter.translate(-horizontalScrollBar()->value(), -offset);
    const QRectF clip(horizontalScrollBar()->value(), offset, area.width(), clipBottom);
    painter.setClipRect(clip);
    QAbstractTextDocumentLayout::PaintContext context;
    context.cursorPosition = -1;  // no caret in a page
    context.clip = clip;
    context.palette = viewport()->palette();
    context.palette.setColor(QPalette::Text, palette().color(QPalette::Text));
    if (textCursor().hasSelection()) {
        QAbstractTextDocumentLayout::Selection selection;
        selection.cursor = textCursor();
        selection.format.setBackground(palette().brush(QPalette::Highlight));
        selection.format.setForeground(palette().brush(QPalette::HighlightedText));
        context.selections.append(selection);
    }
    document()->documentLayout()->draw(&painter, context);
}

bool TRichEdit::canInsertFromMimeData(const QMimeData* source) const {
    if (source->hasUrls())
        for (const QUrl& url : source->urls())
            if (IsDocumentFile(url)) return true;
    return QTextEdit::canInsertFromMimeData(source);
}

void TRichEdit::insertFromMimeData(const QMimeData* source) {
    QStringList paths;
    if (source->hasUrls())
        for (const QUrl& url : source->urls())
            if (IsDocumentFile(url)) paths.append(url.toLocalFile());
    if (!paths.isEmpty()) {
        emit FilesDropped(paths);
        return;
    }
    QTextEdit::insertFromMimeData(source);
}
