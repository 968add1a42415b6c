// The page engine: a document laid out once at the page width and cut into
// pages of exactly the page size at line boundaries, each rendered offscreen
// from the layout. Nothing on the screen reaches a page's pixels.
#pragma once

#include <QImage>
#include <QSize>
#include <QTextDocument>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

#include "PageBreaks.h"
#include "PageLook.h"
#include "PageStretches.h"
#include "gif/GIFImage.h"

// The one message for a conversion the memory left cannot hold ("Not enough
// memory to lay out the document on pages of W x H pixels"): the engine
// raises it, and the batch mode gives it for running out anywhere else.
// The pages written so far stay whole.
platform::EOutOfMemory NotEnoughMemory(QSize page);

class QPainter;
class PageRoad;

// A text longer than this many characters is laid out in pieces of about
// this size (fewer where its lines are tall: about kPieceHeight pixels of
// height each), so that no position nears the fixed-point range of Qt's
// layout (about 33.5 million pixels). A paragraph longer than
// kLongestParagraph characters is laid out in pieces too, each going on at
// a line's start as the whole paragraph would; in a book the rule against a
// line alone at a page's top or bottom then counts its lines piece by piece.
inline constexpr int kPieceCharacters = 1 << 18;
inline constexpr int kPieceHeight = 1 << 21;
inline constexpr int kLongestParagraph = 1 << 16;
inline constexpr int kLongestStretch = 1 << 17;

// How the layout runs, besides the page: the size of its pieces, and a
// question asked between them.
struct LayoutControl {
    int PieceCharacters = kPieceCharacters;  // the tests lower them to a few lines
    int ParagraphCharacters = kLongestParagraph;
    // True stops the layout: the engine's constructor raises LayoutStopped.
    std::function<bool()> Stopped;
    // The pages' pixels are wanted as each is written (the window shows
    // them), not only their files: workers then keep fewer pages ahead.
    bool PixelsShown = true;
    // The pages of a stretch of more characters than this (a long table or
    // list held whole, a long paragraph) are drawn by the writer from the
    // engine's layout: a worker would lay it all out again for them. So are
    // those of a stretch holding small caps (HoldsRecasedText).
    int LongestStretch = kLongestStretch;
};

// The layout was stopped (LayoutControl::Stopped) before it ended.
class LayoutStopped : public std::exception {
public:
    const char* what() const noexcept override { return "the layout was stopped"; }
};

// One stretch of the document laid out on its own, read-only once the
// engine is made, and the run of pages drawn from it alone.
struct LaidOutPiece {
    std::unique_ptr<QTextDocument> Document;  // null: the engine's whole document, laid out as one piece
    PiecePlace Place;
    int FirstPage = 0, PageCount = 0;
};

class PageEngine {
public:
    // Takes the document as it is now (a copy: later edits do not reach the
    // pages, and the page options never reach the caller's document) and
    // lays it out. Raises an error when the options do not fit the page
    // (CheckPageOptions), hyphenation finds no dictionary, the memory runs
    // out ("Not enough memory to lay out ..."), or the pages would not show
    // every character of the text ("The text from character N on could not
    // be laid out whole ..."). With jobs other than 1 (0: the available
    // cores) it then starts workers that make the pages (Road()), each from
    // its own copies of stretches of the laid-out document.
    PageEngine(const QTextDocument& document, const PageLook& look, QSize pageSize, int jobs = 1,
               const LayoutControl& control = {});
    // Takes over a document made for this conversion alone (no copy).
    PageEngine(std::unique_ptr<QTextDocument> document, const PageLook& look, QSize pageSize, int jobs = 1,
               const LayoutControl& control = {});
    ~PageEngine();
    PageEngine(const PageEngine&) = delete;
    PageEngine& operator=(const PageEngine&) = delete;

    int PageCount() const { return int(pages_.size()); }
    const PageSpan& Page(int index) const { return pages_.at(size_t(index)); }
    const std::vector<PageSpan>& Pages() const { return pages_; }
    QSize PageSize() const { return size_; }
    // The whole document as the pages show it: laid out when it is one
    // piece; else the pieces are (Pieces).
    const QTextDocument& Document() const { return *document_; }
    // The laid-out pieces in order, each with its run of pages.
    const std::vector<LaidOutPiece>& Pieces() const { return pieces_; }
    const QTextDocument& PieceDocument(const LaidOutPiece& piece) const {
        return piece.Document ? *piece.Document : *document_;
    }
    const PageLook& Look() const { return look_; }
    // Where the text goes on every page: the page less its margins.
    QRect TextArea() const;

    // The page's pixels, exactly the page size, opaque. The image is the
    // engine's own and is drawn over by the next call. A function of the
    // laid-out document and the page's span alone.
    const QImage& Render(int index) { return RenderSpan(Page(index)); }
    const QImage& RenderSpan(const PageSpan& page);
    bool Book() const { return book_; }

    // What workers draw pages with, each in its own thread. Qt keeps its
    // fonts and glyph caches per thread and shapes a block's text again
    // while drawing it, so a laid-out document is never drawn from two
    // threads: a worker draws from its own copy of a stretch of a piece,
    // laid out on its own page image; the same blocks and fonts lay out to
    // the same lines, the same pixels.
    // An image of the page's size and resolution to lay out and draw on.
    static QImage PageImage(QSize size);
    // Lays a copy of a stretch of the piece standing at piece out as the
    // pieces are, on the device, each block keeping its shaped glyphs for
    // the pages it crosses (but in a stretch holding a long table or list
    // whole); where the copy stands in the document.
    PiecePlace LayOutStretch(QTextDocument& copy, const PageStretch& stretch, const PiecePlace& piece,
                             QImage& device) const;
    // The page drawn onto the image (of the page's size) from a laid-out
    // document standing at place: the engine's, a piece, or a copy of a stretch.
    void DrawPage(QImage& image, const QTextDocument& document, const PiecePlace& place, const PageSpan& page) const;

    // The workers making the pages, or none (jobs 1, or a document too
    // small to gain from them). The engine is not rendered from meanwhile.
    PageRoad* Road() const { return road_.get(); }

private:
    void CreateImage();
    void Prepare();
    void OpenRoad(int pages);
    void ToRoad(size_t piece);
    void LayOut(const LayoutControl& control, bool onePiece);
    void LayOutInPieces(const LayoutControl& control);
    void LayOutPiece(QTextDocument& piece);
    void CheckNothingLost() const;
    void DrawFirstLine(QPainter& painter, const QTextDocument& document, const PageSpan& page,
                       const PiecePlace& place) const;
    const LaidOutPiece& PieceOf(const PageSpan& page) const;

    PageLook look_;
    QSize size_;
    QImage image_;  // also the layout's paint device, so fonts do not follow the screen
    std::unique_ptr<QTextDocument> document_;
    bool book_ = false;  // marks::IsBook
    std::vector<PageSpan> pages_;
    std::vector<LaidOutPiece> pieces_;
    std::vector<int32_t> pieceOf_;  // each page's piece
    // What was asked of the workers: jobs (1: none), whether the pages'
    // pixels are shown, whether long runs were opened, the longest stretch.
    struct RoadAsked {
        int Jobs = 1;
        bool PixelsShown = true, Opened = false;
        int LongestStretch = kLongestStretch;
    } asked_;
    int pagesEach_ = 1;               // pages a stretch
    std::unique_ptr<PageRoad> road_;  // last: it ends first
};
