// The page road: each page of a laid-out document rendered, reduced to its
// palette and encoded as a GIF file's bytes, by one encoder on the calling
// thread or by workers on their own threads ahead of the page writer.
#pragma once

#include <QImage>
#include <QSize>
#include <QThread>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <vector>

#include "PageBreaks.h"
#include "PageLook.h"
#include "PageStretches.h"
#include "gif/GIFImage.h"

class PageEngine;

// The most threads a conversion makes pages on.
inline constexpr int kMostJobs = 64;

// The available cores: what the process may run on.
int AvailableCores();

// A page's pixels into GIF bytes on the engine's palette, every buffer kept
// from one page to the next.
class PageEncoder {
public:
    explicit PageEncoder(QSize pageSize);
    // The bytes stay until the next call.
    const std::vector<uint8_t>& Encode(const QImage& image, PagePalette palette);

private:
    platform::TBitmap bitmap_;      // the page, 32 bits a pixel
    platform::TBitmap reduced_;     // on its palette
    platform::TMemoryStream file_;  // the encoded page, written with one call
};

// Pages made by worker threads after the engine's layout, handed out in
// page order. The unit of work is a stretch: a run of neighbouring pages,
// drawn from a copy of the text they show that the worker lays out in its
// own thread, on its own image, with its own bitmap and output. Workers run
// a bounded number of pages ahead of the reader, and hold one short copy
// each, so memory does not grow with the page count.
class PageRoad {
public:
    struct Page {
        QImage Pixels;               // the page as rendered, when kept
        std::vector<uint8_t> Bytes;  // the page file
    };

    // The workers, started at once with every signal blocked, for the
    // engine's pages from the stretches (in page order, covering every
    // page). The engine is laid out and is drawn from nowhere else
    // meanwhile. Pages up to ahead past the reader's are made; with
    // keepPixels each page's pixels are kept as well as its file.
    PageRoad(PageEngine& engine, std::vector<PageStretch> stretches, int workers, int ahead, bool keepPixels);
    // Stops the workers after the page each one is on.
    ~PageRoad();
    PageRoad(const PageRoad&) = delete;
    PageRoad& operator=(const PageRoad&) = delete;

    // The workers that started (a thread may not, for want of memory).
    int Workers() const { return int(threads_.size()); }
    // Page index, in order from 0, waiting for it; the page before is given
    // back to the workers. The page stays until the next call. Raises what
    // its worker raised making it.
    const Page& Take(int index);
    // Pages whose lines a worker's copy did not lay out as the engine did
    // (beside a floating frame, whose copy does not reach them): drawn here
    // from the engine's own layout instead.
    int PagesDrawnHere() const { return drawnHere_; }

private:
    struct Slot {
        Page page;
        int index = -1;  // the page the slot holds once it is done
        std::exception_ptr error;
        bool drawHere = false;  // for the reader to draw
    };
    void Work();
    void MakeStretch(const PageStretch& stretch, QImage& image, PageEncoder& encoder);
    bool WaitForTurn(int index);
    void Done(Slot& slot, int index);
    void DrawHere(Slot& slot, int index);
    void Stop();
    bool Ready(int index) const;

    PageEngine& engine_;
    const std::vector<PageStretch> stretches_;
    std::vector<uint64_t> prints_;  // each page's lines as the engine laid them out
    const bool keepPixels_;
    std::mutex copying_;       // the engine's layout: one reader at a time
    std::vector<Slot> slots_;  // page i in slot i % size
    std::mutex mutex_;
    std::condition_variable toWorkers_, toReader_;
    size_t nextStretch_ = 0;  // the next stretch a worker takes
    int taken_ = 0;           // the page the reader holds: the pages before it are done with
    int running_ = 0;
    bool stop_ = false;
    std::unique_ptr<PageEncoder> here_;  // the reader's, for pages drawn here
    int drawnHere_ = 0;
    // Qt's threads, not plain ones: the layout starts timers, which need a
    // thread Qt started.
    std::vector<std::unique_ptr<QThread>> threads_;
};
