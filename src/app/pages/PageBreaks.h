// Where the pages of a laid-out document begin and end. A page ends before
// the first line that does not fit whole below its top (counting the line's
// ink, not only its box), or before a line a page break asks to start a
// page; a line taller than the page is cut into slices of the page height.
// A book's pages also keep a heading with at least the first two lines of
// what follows it, leave no line of a paragraph of three or more alone at a
// page's top or bottom unless the page would be left more than a third
// empty, and are never blank. Only where a page ends changes: never what a
// line holds.
#pragma once

#include <QTextDocument>

#include <cstdint>
#include <optional>
#include <vector>

// One page: the band of the laid-out document it shows, and the document
// positions of the lines that start on it.
struct PageSpan {
    int Top = 0;                 // document y of the page's top row
    int Height = 0;              // rows drawn from Top; the rows below stay background
    int FirstPosition = 0;       // first character of the first line starting here
    int EndPosition = 0;         // one past this page's text: the next page's FirstPosition
    bool ContinuesLine = false;  // starts with the rest of a line taller than the page
    // The stretch of document y it shows lines of: from the top of its first
    // line's box to the top of the next page's first. The lines outside it
    // are not drawn, not even their ink reaching into the band (the tail of
    // a letter from the page before).
    double LinesTop = 0, LinesBottom = 0;
    // Document y from which the band shows the layout as it draws; above
    // it, from Top, the page's first line alone is drawn: there the ink of
    // that line's tall glyphs stands, and the line before (of the page
    // before) would show its own.
    double ClearTop = 0;
};

// The ink of a glyph may stand this far outside its line's box before it
// counts: an antialiased edge that faint is no cut.
inline constexpr double kInkTolerance = 0.25;
// Rows kept clear above the ink of a first line taller than its box.
inline constexpr int kInkAir = 2;

// The pages of a document already laid out, each of the given height; book
// says whether the rules for books apply (marks::IsBook).
std::vector<PageSpan> CutIntoPages(const QTextDocument& document, int height, bool book);

// Each page's text ends where the next page's begins, the last one's at
// the document's last position.
void SetEndPositions(std::vector<PageSpan>& pages, int documentEnd);

// Where a laid-out piece of a longer document stands in the whole: a piece
// is a copy of a stretch of the document, laid out on its own so that no
// position nears the layout's fixed-point range.
struct PiecePlace {
    int64_t Offset64 = 0;  // document y of the piece's y 0, in 64ths of a pixel
    int From = 0;          // document position of the piece's position 0
    bool Cut = false;      // its last block goes on in the next piece: its last line is not whole
    bool Last = false;     // the document's last piece
};

// The first document position of the text the pages do not show: a block
// the layout left short of its end, or a line of the main flow outside the
// band of the page its first character is on (a blank line may be on no
// page, a page's first line that it cannot hold is sliced). None when every character
// is on a page. pages: those drawn from this laid-out document (or piece),
// of the given height.
std::optional<int> FirstLostPosition(const QTextDocument& document, const PiecePlace& place, const PageSpan* pages,
                                     size_t count, int height);

// Where the next piece has to begin so that the page still open is cut as
// inside one piece: a line the cutter has seen, whose block starts or goes
// on there without what came before.
struct PieceStart {
    int Position = 0;      // document position of the line's first character
    int64_t Top64 = 0;     // document y of its box
    bool InBlock = false;  // it is not its block's first line
};

// The pages of a document laid out piece after piece, in order: each piece
// gives the pages its lines close, and the last closes the last page. The
// pages are those CutIntoPages gives the whole document, as long as each
// piece starts where NextStart says. A plain value: a piece that makes no
// progress is tried again, larger, from a copy taken before it.
class PageCutter {
public:
    PageCutter(int height, bool book) : height_(height), book_(book) {}
    // The pages the piece's lines close (all the rest, for the last piece),
    // their EndPosition not yet set (SetEndPositions).
    std::vector<PageSpan> Feed(const QTextDocument& piece, const PiecePlace& place);
    // After a piece that is not the last: where the next one begins; none
    // when this piece closed no page it can go on after.
    const std::optional<PieceStart>& NextStart() const { return state_.Next; }

    // What the page being filled carries from one piece to the next.
    struct State {
        PageSpan Page;
        bool Open = false, Opened = false;
        int LastTop = 0;
        int StartPosition = 0;   // the page's first line
        int ResumePosition = 0;  // the lines before this were seen
        bool Emitted = false;    // a page was made
        std::optional<PieceStart> Next;
    };

private:
    int height_;
    bool book_;
    State state_;
};
