// The page road: each page of a laid-out document rendered, reduced to its
// palette and encoded as a GIF file's bytes, by one encoder on the calling
// thread or by workers on their own threads ahead of the page writer.
#pragma once

#include <QImage>
#include <QSize>
#include <QTextDocument>
#include <QThread>
#include <condition_variable>
#include <deque>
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

// One stretch for a worker: the laid-out piece it is copied from (read-only
// while the road runs), and its pages.
struct RoadWork {
    const QTextDocument* Piece = nullptr;
    PiecePlace Place;  // where the piece stands in the document
    PageStretch Stretch;
    std::vector<PageSpan> Pages;   // the stretch's pages, from Stretch.FirstPage
    std::vector<uint64_t> Prints;  // their lines as the piece has them (LinesPrint)
    bool Here = false;             // drawn by the reader from the engine's layout
};

// Pages made by worker threads, handed out in page order. The unit of work
// is a stretch: a run of neighbouring pages, drawn from a copy of the text
// they show that the worker lays out in its own thread, on its own image,
// with its own bitmap and output. Stretches are given piece by piece while
// the engine lays out the rest. Workers run a bounded number of pages ahead
// of the reader and hold one short copy each, so memory does not grow with
// the page count.
class PageRoad {
public:
    struct Page {
        QImage Pixels;               // the page as rendered, when kept
        std::vector<uint8_t> Bytes;  // the page file
    };

    // The workers, started at once with every signal blocked, waiting for
    // stretches. Pages up to ahead past the reader's are made; with
    // keepPixels each page's pixels are kept as well as its file.
    PageRoad(PageEngine& engine, int workers, int ahead, bool keepPixels);
    // Stops the workers after the page each one is on.
    ~PageRoad();
    PageRoad(const PageRoad&) = delete;
    PageRoad& operator=(const PageRoad&) = delete;

    // The workers that started (a thread may not, for want of memory).
    int Workers() const { return int(threads_.size()); }
    // The stretches of one laid-out piece, in page order after those given
    // before. The piece is not changed from here on; it is held in an edit
    // block until the road ends, so that a cursor placed in it to copy from
    // computes no x position (that would lay out the text of the block it
    // stands in again and keep it: some 36 KB a stretch).
    void Add(QTextDocument& piece, std::vector<RoadWork> work);
    // No stretches after these.
    void Finish();
    // Page index, in order from 0, once every stretch is given, waiting for
    // it; the page before is given back to the workers. The page stays until
    // the next call. Raises what its worker raised making it.
    const Page& Take(int index);
    // Pages drawn here from the engine's own layout: those of stretches
    // given so (RoadWork::Here), and those whose lines a worker's copy did
    // not lay out as the engine did (beside a floating frame, which the
    // copy begins below).
    int PagesDrawnHere() const { return drawnHere_; }

private:
    struct Slot {
        Page page;
        int index = -1;  // the page the slot holds once it is done
        std::exception_ptr error;
        bool drawHere = false;  // for the reader to draw
    };
    void Work();
    void MakeStretch(const RoadWork& work, QImage& image, PageEncoder& encoder);
    void HandOver(const RoadWork& work, const std::exception_ptr& error);
    bool WaitForTurn(int index);
    void Done(Slot& slot, int index);
    void DrawHere(Slot& slot, int index);
    void Stop();
    bool Ready(int index) const;

    PageEngine& engine_;
    const bool keepPixels_;
    std::mutex copying_;                // the pieces: one reader at a time
    std::vector<Slot> slots_;           // page i in slot i % size
    std::vector<QTextDocument*> held_;  // the pieces given, each in an edit block
    std::mutex mutex_;
    // Workers wait for stretches on toWorkers_ and for their page's turn on
    // toTurn_, which the reader wakes every turnStep_ pages: a wake for
    // every page would cost the reader, whose work is the road's last leg.
    std::condition_variable toWorkers_, toTurn_, toReader_;
    int turnStep_ = 1;
    std::deque<RoadWork> work_;  // every stretch given; a worker's stays where it is
    size_t next_ = 0;            // the next stretch a worker takes
    bool finished_ = false;      // no more stretches
    int taken_ = 0;              // the page the reader holds: the pages before it are done with
    int running_ = 0;
    bool stop_ = false;
    std::unique_ptr<PageEncoder> here_;  // the reader's, for pages drawn here
    int drawnHere_ = 0;
    // Qt's threads, not plain ones: the layout starts timers, which need a
    // thread Qt started.
    std::vector<std::unique_ptr<QThread>> threads_;
};
