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
