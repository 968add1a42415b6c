// The stretches of a laid-out document that worker threads copy and lay out
// on their own, each to draw a run of its pages: whole blocks of the main
// flow beginning outside any list or table, so that a copy's lines are the
// document's lines, only standing higher or lower.
#pragma once

#include <QTextDocument>

#include <cstdint>
#include <vector>

#include "PageBreaks.h"

struct PageStretch {
    int Piece = 0;         // the engine's piece it is a stretch of
    int From = 0, To = 0;  // the piece's positions it holds
    int64_t Top64 = 0;     // piece y of its first line's box, in 64ths of a pixel
    int FirstPage = 0, PageCount = 0;
};

// The top of the box of the first line at or after position from, in 64ths
// of a pixel: where a copy starting there has its first line.
int64_t FirstLineTop64(const QTextDocument& document, int from = 0);

// A print of the lines of the page a laid-out document (a piece, or a copy
// of a stretch of one) shows: each line's first position, length, left edge
// and top, in the whole document. A copy that lays out a page's lines as
// the piece did gives the same print.
uint64_t LinesPrint(const QTextDocument& document, const PiecePlace& place, const PageSpan& page);

// True when [from, to) holds small caps or another capitalization: a
// document read for batch mode draws such text at other sizes than a copy
// of it does (it keeps what Qt worked out for its fonts while it was read).
bool HoldsRecasedText(const QTextDocument& document, int from, int to);

// The stretches the pages [first, first + count) of a laid-out piece are
// drawn from, about pagesEach pages each, in page order.
std::vector<PageStretch> PlanStretches(const QTextDocument& piece, int pieceIndex, const PageSpan* pages, int first,
                                       int count, const PiecePlace& place, int pagesEach);
