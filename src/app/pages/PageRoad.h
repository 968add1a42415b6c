// The page road: each page of a laid-out document rendered, reduced to its
// palette and encoded as a GIF file's bytes, by one encoder on the calling
// thread or by workers on their own threads ahead of the page writer.
#pragma once

#include <QImage>
#include <QSize>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QThread>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <vector>

#include "PageBreaks.h"
#include "PageLook.h"
#include "gif/GIFImage.h"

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

// Pages made by worker threads, each with its own copy of the engine's
// prepared document, laid out in its thread, and its own image, bitmap and
// output; handed out in page order. The unit of work is one page span of
// one read-only laid-out document. Workers run at most a few pages ahead of
// the reader, so memory does not grow with the page count.
class PageRoad {
public:
    struct Page {
        QImage Pixels;               // the page as rendered
        std::vector<uint8_t> Bytes;  // the page file
    };

    // The workers, started at once with every signal blocked. Each copies
    // the seed (a copy of the engine's prepared document, not laid out, and
    // its content as a fragment), one worker at a time, so the copy belongs
    // to its thread; lays its copy out, then waits for the spans.
    PageRoad(std::unique_ptr<QTextDocument> seed, const QTextDocumentFragment& content, int workers,
             const PageLook& look, QSize pageSize, bool book);
    // Stops the workers after the page each one is on.
    ~PageRoad();
    PageRoad(const PageRoad&) = delete;
    PageRoad& operator=(const PageRoad&) = delete;

    // The workers that started (a thread may not, for want of memory).
    int Workers() const { return int(threads_.size()); }
    // The spans to render, from the engine's own layout: the pages begin.
    void Start(const std::vector<PageSpan>& pages);
    // Page index, in order from 0, waiting for it; the page before is given
    // back to the workers. The page stays until the next call. Raises what
    // its worker raised making it (or laying out its copy).
    const Page& Take(int index);

private:
    struct Slot {
        Page page;
        int index = -1;  // the page the slot holds once it is done
        std::exception_ptr error;
    };
    void Work();
    void Stop();
    bool Ready(int index) const;

    const PageLook look_;
    const QSize size_;
    const bool book_;
    const std::unique_ptr<QTextDocument> seed_;
    const QTextDocumentFragment content_;
    std::mutex copying_;       // the seed and its content, read by one worker at a time
    std::vector<Slot> slots_;  // page i in slot i % size
    std::mutex mutex_;
    std::condition_variable toWorkers_, toReader_;
    std::vector<PageSpan> pages_;  // set once by Start, read-only after
    bool started_ = false;
    int next_ = 0;   // the next page a worker takes
    int taken_ = 0;  // the page the reader holds: the pages before it are done with
    int running_ = 0;
    bool stop_ = false;
    std::exception_ptr failed_;  // the first worker that could not lay out its copy
    int failures_ = 0;           // workers that could not
    // Qt's threads, not plain ones: the layout starts timers, which need a
    // thread Qt started.
    std::vector<std::unique_ptr<QThread>> threads_;
};
