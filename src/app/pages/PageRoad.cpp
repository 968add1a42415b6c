#include "PageRoad.h"
#include "PageEngine.h"
#include "PagePalette.h"

#include "platform/Files.h"
#include "shared/SealedDocument.h"

#include <QSignalBlocker>
#include <QTextCursor>

#include <sched.h>

#include <algorithm>
#include <cstring>
#include <thread>

PageEncoder::PageEncoder(QSize pageSize) {
    // The page as rendered, 32 bits a pixel: what the colour reduction reads.
    bitmap_.SetPixelFormat(platform::pf32bit);
    bitmap_.SetSize(pageSize.width(), pageSize.height());
}

const std::vector<uint8_t>& PageEncoder::Encode(const QImage& image, PagePalette palette) {
    // Opaque premultiplied pixels are plain blue, green, red, alpha bytes,
    // as the bitmap's rows hold them.
    const size_t row = size_t(bitmap_.Width()) * 4;
    for (int y = 0; y < bitmap_.Height(); ++y) std::memcpy(bitmap_.ScanLine(y), image.constScanLine(y), row);
    gif::TGIFImage gif;
    AssignPage(gif, bitmap_, palette, reduced_);
    file_.Clear();
    gif.SaveToStream(file_);
    return file_.Bytes();
}

int AvailableCores() {
    cpu_set_t set;
    if (::sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return int(std::max(1u, std::thread::hardware_concurrency()));
}

namespace {

// The page's pixels into the slot's own image, kept from page to page.
void CopyPixels(const QImage& from, QImage& to) {
    if (to.size() != from.size() || to.format() != from.format()) {
        to = QImage(from.size(), from.format());
        if (to.isNull()) throw std::bad_alloc();
        to.setDotsPerMeterX(from.dotsPerMeterX());
        to.setDotsPerMeterY(from.dotsPerMeterY());
    }
    const size_t row = size_t(from.width()) * 4;
    for (int y = 0; y < from.height(); ++y) std::memcpy(to.scanLine(y), from.constScanLine(y), row);
}

}  // namespace

PageRoad::PageRoad(PageEngine& engine, int workers, int ahead, bool keepPixels)
    : engine_(engine), keepPixels_(keepPixels) {
    workers = std::max(1, workers);
    slots_.resize(size_t(std::max(ahead, workers)));
    turnStep_ = std::max(1, int(slots_.size()) / 16);
    const platform::TBlockedSignals blocked;  // the threads keep the mask they start with
    threads_.reserve(size_t(workers));
    try {
        for (int i = 0; i < workers; ++i) {
            std::unique_ptr<QThread> thread(QThread::create([this] { Work(); }));
            {
                const std::lock_guard<std::mutex> lock(mutex_);
                ++running_;
            }
            thread->start();
            if (!thread->isRunning() && !thread->isFinished()) {
                // Not started (no memory for its stack): one worker fewer.
                const std::lock_guard<std::mutex> lock(mutex_);
                --running_;
                continue;
            }
            threads_.push_back(std::move(thread));
        }
    } catch (...) {
        Stop();
        throw;
    }
}

PageRoad::~PageRoad() {
    Stop();
    for (QTextDocument* piece : held_) {
        // Nothing was edited: nobody is told of the block's end.
        const QSignalBlocker quiet(piece);
        QTextCursor(piece).endEditBlock();
    }
}

void PageRoad::Stop() {
    std::unique_lock<std::mutex> lock(mutex_);
    stop_ = true;
    toWorkers_.notify_all();
    toTurn_.notify_all();
    // Each worker says here that it is done, so the end of its work is seen
    // to come before what follows (QThread::wait alone synchronises inside
    // Qt, where the thread checker does not look).
    toReader_.wait(lock, [&] { return running_ == 0; });
    lock.unlock();
    for (const std::unique_ptr<QThread>& thread : threads_) thread->wait();
}

void PageRoad::Add(QTextDocument& piece, std::vector<RoadWork> work) {
    held_.reserve(held_.size() + 1);
    QTextCursor(&piece).beginEditBlock();  // before any worker reads it
    held_.push_back(&piece);
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        for (RoadWork& stretch : work) work_.push_back(std::move(stretch));
    }
    toWorkers_.notify_all();
}

void PageRoad::Finish() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        finished_ = true;
    }
    toWorkers_.notify_all();
}

bool PageRoad::Ready(int index) const { return slots_[size_t(index) % slots_.size()].index == index; }

const PageRoad::Page& PageRoad::Take(int index) {
    std::unique_lock<std::mutex> lock(mutex_);
    taken_ = index;
    if (index % turnStep_ == 0) toTurn_.notify_all();
    toReader_.wait(lock, [&] { return Ready(index); });
    Slot& slot = slots_[size_t(index) % slots_.size()];
    lock.unlock();
    // The slot stays the reader's until it takes a later page.
    if (slot.drawHere) DrawHere(slot, index);
    if (slot.error != nullptr) std::rethrow_exception(slot.error);
    return slot.page;
}

void PageRoad::DrawHere(Slot& slot, int index) {
    slot.drawHere = false;
    ++drawnHere_;
    try {
        // The engine's own layout, drawn in the thread it was made in, while
        // no worker copies from it.
        const std::lock_guard<std::mutex> lock(copying_);
        if (!here_) here_ = std::make_unique<PageEncoder>(engine_.PageSize());
        const QImage& pixels = engine_.Render(index);
        if (keepPixels_) CopyPixels(pixels, slot.page.Pixels);
        const std::vector<uint8_t>& bytes = here_->Encode(pixels, engine_.Look().Options.Palette);
        slot.page.Bytes.assign(bytes.begin(), bytes.end());
    } catch (const std::bad_alloc&) {
        slot.error = std::make_exception_ptr(NotEnoughMemory(engine_.PageSize()));
    } catch (...) {
        slot.error = std::current_exception();
    }
}

// Waits until page index may go into its slot: false when stopped.
bool PageRoad::WaitForTurn(int index) {
    std::unique_lock<std::mutex> lock(mutex_);
    toTurn_.wait(lock, [&] { return stop_ || index < taken_ + int(slots_.size()); });
    return !stop_;
}

void PageRoad::Done(Slot& slot, int index) {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        slot.index = index;
    }
    toReader_.notify_all();
}

// The stretch's pages go to the reader unmade: each carrying the error, or
// with none for the reader to draw.
void PageRoad::HandOver(const RoadWork& work, const std::exception_ptr& error) {
    for (int k = 0; k < work.Stretch.PageCount; ++k) {
        const int index = work.Stretch.FirstPage + k;
        if (!WaitForTurn(index)) return;
        Slot& slot = slots_[size_t(index) % slots_.size()];
        slot.error = error;
        slot.drawHere = error == nullptr;
        Done(slot, index);
    }
}

void PageRoad::MakeStretch(const RoadWork& work, QImage& image, PageEncoder& encoder) {
    if (work.Here) return HandOver(work, nullptr);
    std::unique_ptr<QTextDocument> copy;
    PiecePlace place;
    try {
        {
            // Copying reads the piece, and places cursors in it.
            const std::lock_guard<std::mutex> lock(copying_);
            copy = SealedDocument::CopyOf(*work.Piece, work.Stretch.From, work.Stretch.To);
        }
        place = engine_.LayOutStretch(*copy, work.Stretch, work.Place, image);
    } catch (const std::bad_alloc&) {
        return HandOver(work, std::make_exception_ptr(NotEnoughMemory(engine_.PageSize())));
    } catch (...) {
        return HandOver(work, std::current_exception());
    }
    for (int k = 0; k < work.Stretch.PageCount; ++k) {
        const int index = work.Stretch.FirstPage + k;
        if (!WaitForTurn(index)) break;
        // The slot is this worker's alone until it is marked done: the page
        // it held before is behind the reader.
        Slot& slot = slots_[size_t(index) % slots_.size()];
        slot.error = nullptr;
        slot.drawHere = false;
        try {
            const PageSpan& page = work.Pages[size_t(k)];
            if (LinesPrint(*copy, place, page) == work.Prints[size_t(k)]) {
                engine_.DrawPage(image, *copy, place, page);
                if (keepPixels_) CopyPixels(image, slot.page.Pixels);
                const std::vector<uint8_t>& bytes = encoder.Encode(image, engine_.Look().Options.Palette);
                slot.page.Bytes.assign(bytes.begin(), bytes.end());
            } else {
                slot.drawHere = true;
            }
        } catch (const std::bad_alloc&) {
            slot.error = std::make_exception_ptr(NotEnoughMemory(engine_.PageSize()));
        } catch (...) {
            slot.error = std::current_exception();
        }
        Done(slot, index);
    }
    // The copy and its layout end here, in the thread they belong to.
}

void PageRoad::Work() {
    std::unique_ptr<PageEncoder> encoder;
    QImage image;
    std::exception_ptr failed;
    try {
        encoder = std::make_unique<PageEncoder>(engine_.PageSize());
        image = PageEngine::PageImage(engine_.PageSize());
    } catch (...) {
        failed = std::make_exception_ptr(NotEnoughMemory(engine_.PageSize()));
    }
    for (;;) {
        RoadWork* work = nullptr;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            toWorkers_.wait(lock, [&] { return stop_ || finished_ || next_ < work_.size(); });
            if (stop_ || next_ >= work_.size()) break;
            work = &work_[next_++];
        }
        if (failed == nullptr)
            MakeStretch(*work, image, *encoder);
        else
            HandOver(*work, failed);  // no room for this worker's page
        // Its pages are done with.
        work->Pages = {};
        work->Prints = {};
    }
    encoder.reset();
    // Told under the lock: once the reader sees the count at 0 this worker
    // touches nothing of the road's again.
    const std::lock_guard<std::mutex> lock(mutex_);
    --running_;
    toReader_.notify_all();
}
