// The page engine: a document laid out once at the page width and cut into
// pages of exactly the page size at line boundaries, each rendered offscreen
// from the layout. Nothing on the screen reaches a page's pixels.
#pragma once

#include <QImage>
#include <QSize>
#include <QTextDocument>
#include <memory>
#include <vector>

#include "PageBreaks.h"
#include "PageLook.h"
#include "gif/GIFImage.h"

// The one message for a conversion the memory left cannot hold ("Not enough
// memory to lay out the document on pages of W x H pixels"): the engine
// raises it, and the batch mode gives it for running out anywhere else.
// The pages written so far stay whole.
platform::EOutOfMemory NotEnoughMemory(QSize page);

class QPainter;
class PageRoad;

class PageEngine {
public:
    // Takes the document as it is now (a copy: later edits do not reach the
    // pages, and the page options never reach the caller's document) and
    // lays it out. Raises an error when the options do not fit the page
    // (CheckPageOptions), hyphenation finds no dictionary, or the memory
    // runs out ("Not enough memory to lay out ..."). With jobs other than 1
    // (0: the available cores) it also starts workers that make the pages
    // (Road()), each laying out a copy of the prepared document in its own
    // thread while this one lays out its own.
    PageEngine(const QTextDocument& document, const PageLook& look, QSize pageSize, int jobs = 1);
    // Takes over a document made for this conversion alone (no copy).
    PageEngine(std::unique_ptr<QTextDocument> document, const PageLook& look, QSize pageSize, int jobs = 1);
    // A worker's: a copy of an engine's prepared document laid out in the
    // thread that makes it, for RenderSpan. Qt keeps its fonts and glyph
    // caches per thread and reshapes a block's text while drawing it, so a
    // laid-out document is never drawn from two threads; the same document
    // and fonts lay out to the same lines, the same pixels.
    PageEngine(std::unique_ptr<QTextDocument> copy, const PageLook& look, QSize pageSize, bool book);
    ~PageEngine();
    PageEngine(const PageEngine&) = delete;
    PageEngine& operator=(const PageEngine&) = delete;

    int PageCount() const { return int(pages_.size()); }
    const PageSpan& Page(int index) const { return pages_.at(size_t(index)); }
    const std::vector<PageSpan>& Pages() const { return pages_; }
    QSize PageSize() const { return size_; }
    const QTextDocument& Document() const { return *document_; }
    const PageLook& Look() const { return look_; }
    // Where the text goes on every page: the page less its margins.
    QRect TextArea() const;

    // The page's pixels, exactly the page size, opaque. The image is the
    // engine's own and is drawn over by the next call. A function of the
    // laid-out document and the page's span alone.
    const QImage& Render(int index) { return RenderSpan(Page(index)); }
    // A span of this engine's document (or of the engine the copy was made from).
    const QImage& RenderSpan(const PageSpan& page);
    bool Book() const { return book_; }

    // The workers making the pages, or none (jobs 1, or a document too
    // small to gain from them). The engine is not rendered from meanwhile.
    PageRoad* Road() const { return road_.get(); }

private:
    void CreateImage();
    void Prepare();
    void StartRoad(int jobs);
    void LayOut();
    void DrawFirstLine(QPainter& painter, const PageSpan& page) const;

    PageLook look_;
    QSize size_;
    QImage image_;  // also the layout's paint device, so fonts do not follow the screen
    std::unique_ptr<QTextDocument> document_;
    bool book_ = false;  // marks::IsBook
    std::vector<PageSpan> pages_;
    std::unique_ptr<PageRoad> road_;  // last: it ends first
};
