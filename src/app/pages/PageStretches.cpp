#include "PageStretches.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextList>

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

namespace {

// The blocks a stretch may begin with. A copy of a stretch that begins in
// a list would number its items from 1, one that begins in a table would
// lose the table, so a stretch begins with a block of the main flow outside
// both, and not between a list's first and last items either (a list's
// items need not be neighbours). The document's first block always will
// do: a copy from there is whole. A walk to the next such block leaps over
// a table or a run of lists whole: a table of 100,000 rows is not walked
// row by row for each stretch.
class StretchStarts {
public:
    explicit StretchStarts(const QTextDocument& document) : document_(document), root_(document.rootFrame()) {
        std::set<const QTextList*> seen;
        std::vector<std::pair<int, int>> lists;
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
            const QTextList* list = block.textList();
            if (list == nullptr || list->count() == 0 || !seen.insert(list).second) continue;
            const QTextBlock last = list->item(list->count() - 1);
            lists.emplace_back(list->item(0).position(), last.position() + last.length());
        }
        std::sort(lists.begin(), lists.end());
        for (const auto& list : lists)
            if (!runs_.empty() && list.first < runs_.back().second)
                runs_.back().second = std::max(runs_.back().second, list.second);
            else
                runs_.push_back(list);
    }

    bool At(const QTextBlock& block) const {
        const int position = block.position();
        if (position == 0) return true;
        return block.textList() == nullptr && OuterFrame(position) == nullptr && OuterFrame(position - 1) == nullptr &&
               RunAt(position) == nullptr;
    }

    // The block a stretch holding position begins with.
    QTextBlock AtOrBefore(int position) const {
        QTextBlock block = document_.findBlock(position);
        while (block.isValid() && !At(block)) {
            const int at = block.position();
            int back = at;
            for (const QTextFrame* frame : {OuterFrame(at), OuterFrame(at - 1)})
                if (frame != nullptr) back = std::min(back, frame->firstPosition() - 1);
            if (const auto* run = RunAt(at)) back = std::min(back, run->first - 1);
            const QTextBlock before = document_.findBlock(std::max(0, back));
            block = before.isValid() && before.position() < at ? before : block.previous();
        }
        return block.isValid() ? block : document_.begin();
    }

    // The next block a stretch can begin with after the block holding
    // position; invalid when none does.
    QTextBlock After(int position) const {
        QTextBlock block = document_.findBlock(position);
        if (!block.isValid()) return block;
        for (block = block.next(); block.isValid() && !At(block);) {
            const int at = block.position();
            int on = at;
            for (const QTextFrame* frame : {OuterFrame(at), OuterFrame(at - 1)})
                if (frame != nullptr) on = std::max(on, frame->lastPosition() + 1);
            if (const auto* run = RunAt(at)) on = std::max(on, run->second);
            const QTextBlock after = document_.findBlock(on);
            block = after.isValid() && after.position() > at ? after : block.next();
        }
        return block;
    }

private:
    // The outermost frame in the main flow holding position, or none.
    const QTextFrame* OuterFrame(int position) const {
        const QTextFrame* frame = document_.frameAt(std::max(0, position));
        if (frame == nullptr || frame == root_) return nullptr;
        while (frame->parentFrame() != nullptr && frame->parentFrame() != root_) frame = frame->parentFrame();
        return frame;
    }

    // The run of lists holding position, from a first item to past a last.
    const std::pair<int, int>* RunAt(int position) const {
        auto it = std::upper_bound(runs_.begin(), runs_.end(), position,
                                   [](int p, const std::pair<int, int>& run) { return p < run.first; });
        if (it == runs_.begin()) return nullptr;
        --it;
        return position < it->second ? &*it : nullptr;
    }

    const QTextDocument& document_;
    const QTextFrame* root_;
    std::vector<std::pair<int, int>> runs_;  // lists overlapping one another merged, in order
};

}  // namespace

int64_t FirstLineTop64(const QTextDocument& document, int from) {
    for (QTextBlock block = document.findBlock(from); block.isValid(); block = block.next())
        if (block.layout() != nullptr && block.layout()->lineCount() > 0)
            return std::llround(
                (document.documentLayout()->blockBoundingRect(block).top() + block.layout()->lineAt(0).y()) * 64);
    return 0;
}

uint64_t LinesPrint(const QTextDocument& document, const PiecePlace& place, const PageSpan& page) {
    uint64_t print = 14695981039346656037ull;  // FNV-1a, a value at a time
    const auto add = [&](int64_t value) {
        for (int byte = 0; byte < 8; ++byte) {
            print ^= uint64_t(value >> (8 * byte)) & 0xff;
            print *= 1099511628211ull;
        }
    };
    const int64_t top = std::llround(page.LinesTop * 64), bottom = std::llround(page.LinesBottom * 64);
    const QAbstractTextDocumentLayout* layout = document.documentLayout();
    for (QTextBlock block = document.findBlock(std::max(0, page.FirstPosition - place.From)); block.isValid();
         block = block.next()) {
        const QTextLayout* lines = block.layout();
        if (lines == nullptr) continue;
        const QRectF box = layout->blockBoundingRect(block);
        if (place.Offset64 + std::llround(box.top() * 64) >= bottom) break;
        for (int i = 0; i < lines->lineCount(); ++i) {
            const QTextLine line = lines->lineAt(i);
            const int64_t y = place.Offset64 + std::llround((box.top() + line.y()) * 64);
            if (y < top || y >= bottom) continue;
            add(place.From + block.position() + line.textStart());
            add(line.textLength());
            add(std::llround((box.left() + line.x()) * 64));
            add(y);
        }
    }
    return print;
}

bool HoldsRecasedText(const QTextDocument& document, int from, int to) {
    for (QTextBlock block = document.findBlock(from); block.isValid() && block.position() < to; block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().fontCapitalization() != QFont::MixedCase) return true;
    }
    return false;
}

std::vector<PageStretch> PlanStretches(const QTextDocument& piece, int pieceIndex, const PageSpan* pages, int first,
                                       int count, const PiecePlace& place, int pagesEach) {
    std::vector<PageStretch> stretches;
    if (count <= 0) return stretches;
    const StretchStarts starts(piece);
    const int end = piece.characterCount() - 1;
    pagesEach = std::max(1, pagesEach);
    for (int page = 0; page < count;) {
        PageStretch stretch;
        stretch.Piece = pieceIndex;
        stretch.FirstPage = first + page;
        stretch.From = starts.AtOrBefore(std::clamp(pages[page].FirstPosition - place.From, 0, end)).position();
        stretch.Top64 = FirstLineTop64(piece, stretch.From);
        // The stretch goes on to the block its last page ends in, and on to
        // where a next stretch could begin; pages the stretch reaches as
        // well as the ones asked for are its own.
        const int last = std::min(page + pagesEach, count) - 1;
        const int lastEnd = std::clamp(pages[last].EndPosition - place.From, 0, end);
        const QTextBlock next = starts.After(lastEnd);
        stretch.To = next.isValid() ? next.position() - 1 : end;
        int taken = last + 1;
        while (taken < count && pages[taken].EndPosition - place.From <= stretch.To) ++taken;
        stretch.PageCount = taken - page;
        stretches.push_back(stretch);
        page = taken;
    }
    return stretches;
}
