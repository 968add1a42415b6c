#include "PageBreaks.h"

#include <QAbstractTextDocumentLayout>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextBlock>
#include <QTextLayout>
#include <QTextList>
#include <QTextTable>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

namespace {

// One line of the laid-out document, with what the rules ask of it; 24
// bytes, as a book has as many lines as a thirtieth of its characters.
struct LineBox {
    // Document y of its box in 64ths of a pixel, the layout's own unit.
    int32_t Top64 = 0, Height64 = 0;
    int32_t Position = 0;          // its first character
    int32_t Block = 0;             // its block's number
    int32_t Index = 0;             // its index in its block
    bool Heading : 1 = false;      // in a heading (QTextBlockFormat::headingLevel)
    bool BreakBefore : 1 = false;  // its block asks to start a page, and it is the first line
    bool BreakAfter : 1 = false;   // its block asks to end a page, and it is the last line
    bool Blank : 1 = false;        // its block shows nothing
    bool Flowing : 1 = true;       // in the main flow, not in a table's cell
    bool Last : 1 = false;         // its block's last line

    double Top() const { return Top64 / 64.0; }
    double Bottom() const { return (int64_t(Top64) + Height64) / 64.0; }
};

// A block that shows nothing: no text but spaces, no list bullet, rule or
// background.
bool IsBlank(const QTextBlock& block, const QTextBlockFormat& format) {
    if (block.textList() != nullptr || format.hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth) ||
        format.background().style() != Qt::NoBrush)
        return false;
    return block.length() <= 1 || (block.length() <= 256 && block.text().trimmed().isEmpty());
}

int32_t In64ths(double y) { return int32_t(std::llround(y * 64)); }

std::vector<LineBox> LinesOf(const QTextDocument& document) {
    std::vector<LineBox> lines;
    size_t count = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        if (block.isVisible() && block.layout() != nullptr) count += size_t(block.layout()->lineCount());
    lines.reserve(count);
    const QAbstractTextDocumentLayout* layout = document.documentLayout();
    const bool framed = !document.rootFrame()->childFrames().isEmpty();
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextLayout* text = block.layout();
        if (!block.isVisible() || text == nullptr || text->lineCount() == 0) continue;
        const double blockTop = layout->blockBoundingRect(block).top();
        const QTextBlockFormat format = block.blockFormat();
        const auto policy = format.pageBreakPolicy();
        LineBox box;
        box.Block = block.blockNumber();
        const int lineCount = text->lineCount();
        box.Heading = format.headingLevel() > 0;
        box.Blank = IsBlank(block, format);
        box.Flowing = !framed || document.frameAt(block.position()) == document.rootFrame();
        for (int i = 0; i < lineCount; ++i) {
            const QTextLine line = text->lineAt(i);
            box.Top64 = In64ths(blockTop + line.y());
            box.Height64 = In64ths(line.height());
            box.Position = block.position() + line.textStart();
            box.Index = i;
            box.Last = i + 1 == lineCount;
            box.BreakBefore = i == 0 && (policy & QTextFormat::PageBreak_AlwaysBefore);
            box.BreakAfter = box.Last && (policy & QTextFormat::PageBreak_AlwaysAfter);
            lines.push_back(box);
        }
    }
    // A table's cells come one after another in the document but side by
    // side on the page: the pages go down the page.
    auto byTop = [](const LineBox& a, const LineBox& b) { return a.Top64 < b.Top64; };
    if (!std::is_sorted(lines.begin(), lines.end(), byTop)) std::stable_sort(lines.begin(), lines.end(), byTop);
    return lines;
}

// Letters, digits and punctuation whose ink keeps well inside the line's box
// in the fonts that set text (their ascent and descent are made for them,
// and leave a book's first line its rows of air): a line of these alone
// needs no look at its glyphs. Not so accented capitals, Й or Ё.
bool InsideTheBox(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 0x20 && u < 0x7F) || (u >= 0xA0 && u <= 0xBF) ||
           (u >= 0x410 && u <= 0x44F && u != u'Й' && u != u'й') || u == '\t' || (u >= 0x2010 && u <= 0x2027) ||
           u == 0x200B || u == QChar::ObjectReplacementCharacter;
}

struct Ink {
    double Top, Bottom;  // document y
};

class Paginator {
public:
    Paginator(const QTextDocument& document, int height, bool book)
        : document_(document), height_(height), book_(book), lines_(LinesOf(document)) {}

    std::vector<PageSpan> Run() {
        for (size_t k = 0; k < lines_.size();) {
            if (!open_) {
                Open(k);
            } else if (Forced(k) || lines_[k].Bottom() > page_.Top + height_) {
                k = Forced(k) ? k : Cut(k);
                Close(k);
                continue;
            }
            Slice(k);
            ++k;
        }
        CloseLast();
        // Each page's text ends where the next page's begins.
        for (size_t i = 0; i + 1 < pages_.size(); ++i) pages_[i].EndPosition = pages_[i + 1].FirstPosition;
        pages_.back().EndPosition = std::max(pages_.back().FirstPosition, document_.characterCount() - 1);
        return std::move(pages_);
    }

private:
    QTextLine LineOf(size_t k) const {
        return document_.findBlockByNumber(lines_[k].Block).layout()->lineAt(lines_[k].Index);
    }

    // The ink of a line's glyphs, in document y; none for a line whose
    // glyphs keep well inside its box, or that has none.
    std::optional<Ink> InkOf(size_t k) const {
        const LineBox& box = lines_[k];
        const QTextBlock block = document_.findBlockByNumber(box.Block);
        const QTextLayout* layout = block.layout();
        const QTextLine line = layout->lineAt(box.Index);
        // A long block keeps its glyphs (the engine caches them): a look at
        // them costs nothing, while its text would be copied whole.
        if (!layout->cacheEnabled()) {
            const QString text = block.text();
            const QStringView part = QStringView(text).mid(line.textStart(), line.textLength());
            // A picture fills its line's box up to the top.
            if (part.contains(QChar::ObjectReplacementCharacter)) return Ink{box.Top(), box.Bottom()};
            // A cell's text may be drawn smaller (a table shrunk to fit),
            // its box then leaves less air: its glyphs are looked at.
            if (box.Flowing && std::all_of(part.begin(), part.end(), InsideTheBox)) return std::nullopt;
        }
        QRectF ink;
        for (const QGlyphRun& run : line.glyphRuns()) {
            const QRawFont font = run.rawFont();
            const QList<quint32> glyphs = run.glyphIndexes();
            const QList<QPointF> positions = run.positions();
            for (qsizetype i = 0; i < glyphs.size() && i < positions.size(); ++i)
                ink |= font.boundingRect(glyphs[i]).translated(positions[i]);
        }
        if (ink.isEmpty()) return std::nullopt;
        const double origin = box.Top() - line.y();  // the block layout's top
        return Ink{origin + ink.top(), origin + ink.bottom()};
    }

    // Where the borders around a line in a table's cell or a framed block
    // stand above it: its cell's (or frame's) top border and padding when it
    // is the first line there, else its own top (the side borders run
    // through the rows above it); none for a line of the flow or without
    // borders.
    std::optional<double> BorderTop(size_t k) const {
        const LineBox& box = lines_[k];
        if (box.Flowing) return std::nullopt;
        const QTextBlock block = document_.findBlockByNumber(box.Block);
        QTextFrame* frame = document_.frameAt(block.position());
        if (frame == nullptr || frame->frameFormat().border() <= 0) return std::nullopt;
        const QTextFrameFormat format = frame->frameFormat();
        double padding = format.padding(), border = format.border();
        bool first = block.position() == frame->firstPosition();
        if (const QTextTable* table = qobject_cast<QTextTable*>(frame)) {
            const QTextTableCell cell = table->cellAt(block.position());
            if (!cell.isValid()) return std::nullopt;
            first = block.position() == cell.firstPosition();
            const QTextTableCellFormat own = cell.format().toTableCellFormat();
            padding =
                own.hasProperty(QTextFormat::TableCellTopPadding) ? own.topPadding() : table->format().cellPadding();
            border += table->format().cellSpacing();
        }
        if (box.Index != 0 || !first) return box.Top();
        return box.Top() - block.blockFormat().topMargin() - padding - border - 1;
    }

    // How far down the line's ink reaches, where it leaves the box by more
    // than the tolerance; else the box's bottom.
    double InkBottom(size_t k) const {
        const std::optional<Ink> ink = InkOf(k);
        return ink && ink->Bottom > lines_[k].Bottom() + kInkTolerance ? ink->Bottom : lines_[k].Bottom();
    }

    bool Forced(size_t k) const { return k > start_ && (lines_[k].BreakBefore || lines_[k - 1].BreakAfter); }

    // A page opens at its first line's box, or above it where the line's ink
    // stands above the box (in a book: comes within kInkAir rows of the
    // page's top); the first page shows the document from its top.
    void Open(size_t k) {
        const LineBox& line = lines_[k];
        page_ = PageSpan{};
        page_.FirstPosition = line.Position;
        page_.LinesTop = line.Top();
        int top = opened_ ? int(std::floor(line.Top())) : 0;
        std::optional<Ink> ink = InkOf(k);
        // In a book a cell's borders count as its first line's ink: drawn
        // from there down as the layout draws them.
        const std::optional<double> borders = book_ ? BorderTop(k) : std::nullopt;
        if (borders) ink = Ink{ink ? std::min(ink->Top, *borders) : *borders, ink ? ink->Bottom : line.Bottom()};
        if (ink && (book_ ? ink->Top < top + kInkAir : ink->Top < line.Top() - kInkTolerance))
            top = std::min(top, int(std::floor(ink->Top)) - kInkAir);
        page_.Top = opened_ ? std::max(top, lastTop_ + 1) : top;
        page_.ClearTop = page_.Top;
        if (page_.Top < std::floor(line.Top()))
            page_.ClearTop = borders ? std::max(*borders, double(page_.Top)) : line.Top();
        if (k > 0) {
            const double before = InkBottom(k - 1);  // the ink of the line before, where it passes its box
            if (before > line.Top() + kInkTolerance && before > page_.ClearTop) page_.ClearTop = before;
        }
        start_ = k;
        open_ = opened_ = true;
    }

    // A line taller than the page: as many slices of the page's height as it
    // needs, the last one going on with the lines after it.
    void Slice(size_t k) {
        const LineBox& line = lines_[k];
        while (line.Bottom() > page_.Top + height_) {
            page_.Height = height_;
            page_.LinesBottom = line.Bottom();
            const int end = std::max(line.Position + LineOf(k).textLength(), page_.FirstPosition);
            Emit(k + 1);
            page_ = PageSpan{};
            page_.FirstPosition = end;
            page_.Top = lastTop_ + height_;
            page_.ContinuesLine = true;
            page_.LinesTop = line.Top();
            page_.ClearTop = page_.Top;
            start_ = k;
            open_ = true;
        }
    }

    // Where the page ends when line k is the first that does not fit.
    size_t Cut(size_t k) const {
        size_t cut = k;
        for (int round = 0; round < 8; ++round) {
            size_t c = cut;
            while (c > start_ + 1 && Straddled(c)) --c;
            if (c > start_ + 1 && InkBottom(c - 1) > page_.Top + height_) --c;
            if (book_) c = KeepTogether(c);
            if (c == cut) break;
            cut = c;
        }
        return cut;
    }

    // A cut above line c would slice a line of a table's cell beside it.
    bool Straddled(size_t c) const {
        for (size_t j = start_; j < c; ++j)
            if (!lines_[j].Flowing && lines_[j].Bottom() > lines_[c].Top() + 0.5) return true;
        return false;
    }

    // Moving the cut up to line c leaves the page at least two thirds full.
    bool MayEndAt(size_t c) const {
        return c > start_ && std::floor(lines_[c].Top()) - page_.Top >= height_ * 2.0 / 3.0;
    }

    bool FlowingHeading(size_t j) const { return lines_[j].Heading && lines_[j].Flowing; }

    // A heading goes with the first two lines of what follows it; a
    // paragraph of three lines or more leaves none alone at either side.
    size_t KeepTogether(size_t c) const {
        size_t heading = c;
        if (FlowingHeading(c - 1))
            heading = c - 1;
        else if (c >= start_ + 2 && FlowingHeading(c - 2))
            heading = c - 2;
        if (heading != c) {
            while (heading > start_ && FlowingHeading(heading - 1)) --heading;
            if (MayEndAt(heading)) return heading;
        }
        const LineBox& line = lines_[c];
        if (!line.Flowing || line.Heading || line.Index == 0) return c;
        const int count = document_.findBlockByNumber(line.Block).layout()->lineCount();
        if (count < 3) return c;
        const int onNext = count - line.Index;
        const int here = std::min(line.Index, int(c - start_));
        int moved = onNext == 1 ? 1 : 0;      // its last line alone at the next page's top
        if (here - moved <= 1) moved = here;  // its first alone at this page's bottom: it moves whole
        return moved > 0 && MayEndAt(c - size_t(moved)) ? c - size_t(moved) : c;
    }

    // Ends the page before line k.
    void Close(size_t k) {
        const LineBox& next = lines_[k];
        page_.Height = std::clamp(int(std::floor(next.Top())) - page_.Top, 0, height_);
        const double ink = InkBottom(k - 1);
        if (ink > page_.Top + page_.Height) page_.Height = std::min(height_, int(std::ceil(ink)) - page_.Top);
        page_.LinesBottom = next.Top();
        Emit(k);
    }

    void CloseLast() {
        if (!open_) {
            page_ = PageSpan{};
            start_ = lines_.size();
        }
        page_.Height = height_;
        page_.LinesBottom = document_.documentLayout()->documentSize().height() + height_;
        Emit(lines_.size());
        if (pages_.empty()) pages_.push_back(page_);
    }

    // The page of lines start_ to k; a book's page of blank lines alone is
    // not made.
    void Emit(size_t k) {
        const bool blank = book_ && !page_.ContinuesLine && start_ < k &&
                           std::all_of(lines_.begin() + long(start_), lines_.begin() + long(k),
                                       [](const LineBox& line) { return line.Blank; });
        if (!blank) pages_.push_back(page_);
        lastTop_ = page_.Top;
        open_ = false;
    }

    const QTextDocument& document_;
    const int height_;
    const bool book_;
    const std::vector<LineBox> lines_;
    std::vector<PageSpan> pages_;
    PageSpan page_;     // the page being filled
    size_t start_ = 0;  // its first line
    bool open_ = false, opened_ = false;
    int lastTop_ = 0;  // Top of the page made last, kept or not
};

}  // namespace

std::vector<PageSpan> CutIntoPages(const QTextDocument& document, int height, bool book) {
    return Paginator(document, height, book).Run();
}
