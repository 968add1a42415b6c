#include "PageEngine.h"
#include "PageDocument.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextBlock>
#include <QTextLayout>

#include <cmath>

namespace {

// Layout and glyphs at 96 dots per inch whatever the screen says, so a point
// size gives the same pixels on every desktop and in batch mode.
constexpr int kDotsPerMeter = 3780;

// Glyph rendering fixed too: the desktop's font settings (hinting, subpixel
// order) would otherwise reach the window's pages but not the batch mode's.
QFont PageFont(QFont font) {
    font.setHintingPreference(QFont::PreferVerticalHinting);
    font.setStyleStrategy(QFont::StyleStrategy(QFont::PreferAntialias | QFont::NoSubpixelAntialias));
    return font;
}

std::unique_ptr<QTextDocument> Copy(const QTextDocument& document) {
    return std::unique_ptr<QTextDocument>(document.clone());
}

}  // namespace

PageEngine::PageEngine(const QTextDocument& document, const PageLook& look, QSize pageSize)
    : PageEngine(Copy(document), look, pageSize) {}

PageEngine::PageEngine(std::unique_ptr<QTextDocument> document, const PageLook& look, QSize pageSize)
    : look_(look), size_(pageSize), document_(std::move(document)) {
    CheckPageOptions(look_.Options, size_.width(), size_.height());
    ApplyPageOptions(*document_, look_.Options);
    // Premultiplied alpha keeps glyphs grey-scale antialiased on every platform.
    image_ = QImage(size_, QImage::Format_ARGB32_Premultiplied);
    image_.setDotsPerMeterX(kDotsPerMeter);
    image_.setDotsPerMeterY(kDotsPerMeter);
    LayOut();
    Paginate();
}

PageEngine::~PageEngine() = default;

void PageEngine::LayOut() {
    QTextDocument& d = *document_;
    d.setUndoRedoEnabled(false);
    d.documentLayout()->setPaintDevice(&image_);
    d.setDefaultFont(PageFont(look_.DefaultFont));
    QTextOption option = d.defaultTextOption();
    option.setWrapMode(look_.Wrap);
    d.setDefaultTextOption(option);
    // The editor is frameless with no scroll bar: its text area is the page
    // width, less the margins asked for.
    d.setTextWidth(TextArea().width());
    d.documentLayout()->documentSize();  // the whole layout now, not from a timer later
}

// Walks every line of every block. A page ends before the first line that
// does not fit whole below its top; a line taller than the page is cut into
// slices of the page height.
void PageEngine::Paginate() {
    const QTextDocument& d = *document_;
    QAbstractTextDocumentLayout* layout = d.documentLayout();
    const int height = TextArea().height();
    pages_.clear();
    PageSpan page;
    bool pageHasText = false, breakPending = false;
    auto close = [&](int endPosition, int drawnHeight) {
        page.EndPosition = endPosition;
        page.Height = std::clamp(drawnHeight, 0, height);
        pages_.push_back(page);
        page = PageSpan{};
        page.FirstPosition = endPosition;
        pageHasText = false;
    };
    for (QTextBlock block = d.begin(); block.isValid(); block = block.next()) {
        const QTextLayout* text = block.layout();
        if (!block.isVisible() || text == nullptr || text->lineCount() == 0) continue;
        const qreal blockTop = layout->blockBoundingRect(block).top();
        const auto policy = block.blockFormat().pageBreakPolicy();
        if (policy & QTextFormat::PageBreak_AlwaysBefore) breakPending = true;
        for (int i = 0; i < text->lineCount(); ++i) {
            const QTextLine line = text->lineAt(i);
            const qreal top = blockTop + line.y(), bottom = top + line.height();
            const int position = block.position() + line.textStart();
            if (pageHasText && (bottom > page.Top + height || breakPending)) {
                const int lineTop = int(std::floor(top));
                close(position, lineTop - page.Top);
                page.Top = std::max(lineTop, pages_.back().Top + 1);
            }
            breakPending = false;
            pageHasText = true;
            while (bottom > page.Top + height) {
                const int end = block.position() + line.textStart() + line.textLength();
                const int nextTop = page.Top + height;
                close(std::max(end, page.FirstPosition), height);
                page.Top = nextTop;
                page.ContinuesLine = true;
                pageHasText = true;
            }
        }
        if (policy & QTextFormat::PageBreak_AlwaysAfter) breakPending = true;
    }
    close(std::max(page.FirstPosition, d.characterCount() - 1), height);
}

QRect PageEngine::TextArea() const {
    const int margin = look_.Options.Margin;
    return QRect(QPoint(0, 0), size_).adjusted(margin, margin, -margin, -margin);
}

const QImage& PageEngine::Render(int index) {
    const PageSpan& page = Page(index);
    image_.fill(look_.Background);
    QPainter painter(&image_);
    if (look_.Options.Crisp) painter.setRenderHint(QPainter::TextAntialiasing, false);
    const QRect area = TextArea();
    const QRectF clip(0, page.Top, area.width(), page.Height);
    painter.translate(area.left(), area.top() - page.Top);
    painter.setClipRect(clip);
    QAbstractTextDocumentLayout::PaintContext context;
    context.cursorPosition = -1;  // no caret, and no selection either
    context.clip = clip;
    context.palette.setColor(QPalette::Text, look_.Text);
    document_->documentLayout()->draw(&painter, context);
    return image_;
}
