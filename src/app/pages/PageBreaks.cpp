#include "PageBreaks.h"

#include <QAbstractTextDocumentLayout>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextBlock>
#include <QTextLayout>
#include <QTextList>

#include <algorithm>
#include <cmath>

namespace {

// One line of the laid-out document, with what the rules ask of it.
struct LineBox {
    double Top = 0, Bottom = 0;  // document y of its box
    int Position = 0, End = 0;   // its first character, one past its last
    int Block = 0;               // its block's number
    int Index = 0, Count = 0;    // its index in its block, and the block's lines
    bool Heading = false;        // in a heading (QTextBlockFormat::headingLevel)
    bool BreakBefore = false;    // its block asks to start a page, and it is the first line
    bool BreakAfter = false;     // its block asks to end a page, and it is the last line
    bool Blank = false;          // its block shows nothing
    bool Flowing = true;         // in the main flow, not in a table's cell
};

// A block that shows nothing: no text but spaces, no list bullet, rule or
// background.
bool IsBlank(const QTextBlock& block, const QTextBlockFormat& format) {
    if (block.textList() != nullptr || format.hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth) ||
        format.background().style() != Qt::NoBrush)
        return false;
    return block.length() <= 1 || (block.length() <= 256 && block.text().trimmed().isEmpty());
}

std::vector<LineBox> LinesOf(const QTextDocument& document) {
    std::vector<LineBox> lines;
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
        box.Count = text->lineCount();
        box.Heading = format.headingLevel() > 0;
        box.Blank = IsBlank(block, format);
        box.Flowing = !framed || document.frameAt(block.position()) == document.rootFrame();
        for (int i = 0; i < box.Count; ++i) {
            const QTextLine line = text->lineAt(i);
            box.Top = blockTop + line.y();
            box.Bottom = box.Top + line.height();
            box.Position = block.position() + line.textStart();
            box.End = box.Position + line.textLength();
            box.Index = i;
            box.BreakBefore = i == 0 && (policy & QTextFormat::PageBreak_AlwaysBefore);
            box.BreakAfter = i + 1 == box.Count && (policy & QTextFormat::PageBreak_AlwaysAfter);
            lines.push_back(box);
        }
    }
    // A table's cells come one after another in the document but side by
    // side on the page: the pages go down the page.
    auto byTop = [](const LineBox& a, const LineBox& b) { return a.Top < b.Top; };
    if (!std::is_sorted(lines.begin(), lines.end(), byTop)) std::stable_sort(lines.begin(), lines.end(), byTop);
    return lines;
}

// Letters, digits and punctuation whose ink keeps inside the line's box in
// the fonts that set text (their ascent and descent are made for them): a
// line of these alone needs no look at its glyphs.
bool InsideTheBox(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 0x20 && u < 0x7F) || (u >= 0xA0 && u <= 0xFF) || (u >= 0x400 && u <= 0x45F) || u == '\t' ||
           (u >= 0x2010 && u <= 0x2027) || u == 0x200B || u == QChar::ObjectReplacementCharacter;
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
            } else if (Forced(k) || lines_[k].Bottom > page_.Top + height_) {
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
    // The ink of a line's glyphs, or its box where they cannot leave it.
    Ink InkOf(size_t k) const {
        const LineBox& box = lines_[k];
        const QTextBlock block = document_.findBlockByNumber(box.Block);
        const QTextLayout* layout = block.layout();
        const QTextLine line = layout->lineAt(box.Index);
        // A long block keeps its glyphs (the engine caches them): a look at
        // them costs nothing, while its text would be copied whole.
        if (!layout->cacheEnabled()) {
            const QString text = block.text();
            const QStringView part = QStringView(text).mid(line.textStart(), line.textLength());
            if (std::all_of(part.begin(), part.end(), InsideTheBox)) return {box.Top, box.Bottom};
        }
        QRectF ink;
        for (const QGlyphRun& run : line.glyphRuns()) {
            const QRawFont font = run.rawFont();
            const QList<quint32> glyphs = run.glyphIndexes();
            const QList<QPointF> positions = run.positions();
            for (qsizetype i = 0; i < glyphs.size() && i < positions.size(); ++i)
                ink |= font.boundingRect(glyphs[i]).translated(positions[i]);
        }
        if (ink.isEmpty()) return {box.Top, box.Bottom};
        const double origin = box.Top - line.y();  // the block layout's top
        return {std::min(box.Top, origin + ink.top()), std::max(box.Bottom, origin + ink.bottom())};
    }

    // How far down the line's ink reaches, where it leaves the box by more
    // than the tolerance.
    double InkBottom(size_t k) const {
        const double bottom = InkOf(k).Bottom;
        return bottom > lines_[k].Bottom + kInkTolerance ? bottom : lines_[k].Bottom;
    }

    bool Forced(size_t k) const { return k > start_ && (lines_[k].BreakBefore || lines_[k - 1].BreakAfter); }

    // A page opens at its first line's box, or above it where the line's ink
    // stands above the box; the first page shows the document from its top.
    void Open(size_t k) {
        const LineBox& line = lines_[k];
        page_ = PageSpan{};
        page_.FirstPosition = line.Position;
        page_.LinesTop = line.Top;
        int top = opened_ ? int(std::floor(line.Top)) : 0;
        const double ink = InkOf(k).Top;
        if (ink < line.Top - kInkTolerance) top = std::min(top, int(std::floor(ink)) - kInkAir);
        page_.Top = opened_ ? std::max(top, lastTop_ + 1) : top;
        start_ = k;
        open_ = opened_ = true;
    }

    // A line taller than the page: as many slices of the page's height as it
    // needs, the last one going on with the lines after it.
    void Slice(size_t k) {
        const LineBox& line = lines_[k];
        while (line.Bottom > page_.Top + height_) {
            page_.Height = height_;
            page_.LinesBottom = line.Bottom;
            const int end = std::max(line.End, page_.FirstPosition);
            Emit(k + 1);
            page_ = PageSpan{};
            page_.FirstPosition = end;
            page_.Top = lastTop_ + height_;
            page_.ContinuesLine = true;
            page_.LinesTop = line.Top;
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
            if (!lines_[j].Flowing && lines_[j].Bottom > lines_[c].Top + 0.5) return true;
        return false;
    }

    // Moving the cut up to line c leaves the page at least two thirds full.
    bool MayEndAt(size_t c) const { return c > start_ && std::floor(lines_[c].Top) - page_.Top >= height_ * 2.0 / 3.0; }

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
        if (!line.Flowing || line.Heading || line.Index == 0 || line.Count < 3) return c;
        const int onNext = line.Count - line.Index;
        const int here = std::min(line.Index, int(c - start_));
        int moved = onNext == 1 ? 1 : 0;      // its last line alone at the next page's top
        if (here - moved <= 1) moved = here;  // its first alone at this page's bottom: it moves whole
        return moved > 0 && MayEndAt(c - size_t(moved)) ? c - size_t(moved) : c;
    }

    // Ends the page before line k.
    void Close(size_t k) {
        const LineBox& next = lines_[k];
        page_.Height = std::clamp(int(std::floor(next.Top)) - page_.Top, 0, height_);
        const double ink = InkBottom(k - 1);
        if (ink > page_.Top + page_.Height) page_.Height = std::min(height_, int(std::ceil(ink)) - page_.Top);
        page_.LinesBottom = next.Top;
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
