#include "PageRoad.h"
#include "PageEngine.h"
#include "PagePalette.h"

#include "platform/Files.h"
#include "shared/SealedDocument.h"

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

PageRoad::PageRoad(std::unique_ptr<QTextDocument> seed, const QTextDocumentFragment& content, int workers,
                   const PageLook& look, QSize pageSize, bool book)
    : look_(look), size_(pageSize), book_(book), seed_(std::move(seed)), content_(content) {
    workers = std::max(1, workers);
    // A few pages a worker ahead of the writer: enough that a slow page
    // holds no worker back, few enough that memory stays flat.
    slots_.resize(size_t(workers) * 3);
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

PageRoad::~PageRoad() { Stop(); }

void PageRoad::Stop() {
    std::unique_lock<std::mutex> lock(mutex_);
    stop_ = true;
    toWorkers_.notify_all();
    // Each worker says here that it is done, so the end of its work is seen
    // to come before what follows (QThread::wait alone synchronises inside
    // Qt, where the thread checker does not look).
    toReader_.wait(lock, [&] { return running_ == 0; });
    lock.unlock();
    for (const std::unique_ptr<QThread>& thread : threads_) thread->wait();
}

void PageRoad::Start(const std::vector<PageSpan>& pages) {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        pages_ = pages;
        started_ = true;
    }
    toWorkers_.notify_all();
}

bool PageRoad::Ready(int index) const { return slots_[size_t(index) % slots_.size()].index == index; }

const PageRoad::Page& PageRoad::Take(int index) {
    std::unique_lock<std::mutex> lock(mutex_);
    taken_ = index;
    toWorkers_.notify_all();
    const auto allFailed = [&] { return failed_ != nullptr && failures_ == int(threads_.size()); };
    toReader_.wait(lock, [&] { return Ready(index) || allFailed(); });
    Slot& slot = slots_[size_t(index) % slots_.size()];
    if (!Ready(index)) std::rethrow_exception(failed_);
    if (slot.error != nullptr) std::rethrow_exception(slot.error);
    return slot.page;
}

void PageRoad::Work() {
    std::unique_ptr<PageEngine> engine;
    try {
        std::unique_ptr<QTextDocument> copy;
        {
            // Copying reads the seed and the fragment, which a copy places
            // cursors in: one copy at a time.
            const std::lock_guard<std::mutex> lock(copying_);
            copy = SealedDocument::CopyOf(*seed_, content_);
        }
        engine = std::make_unique<PageEngine>(std::move(copy), look_, size_, book_);
    } catch (...) {
        // The others go on without this one; when none could, the reader
        // gets the first failure.
        const std::lock_guard<std::mutex> lock(mutex_);
        if (failed_ == nullptr) failed_ = std::current_exception();
        ++failures_;
    }
    std::unique_ptr<PageEncoder> encoder;
    if (engine) encoder = std::make_unique<PageEncoder>(size_);
    const int window = int(slots_.size());
    for (;;) {
        int index = 0;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            toWorkers_.wait(lock, [&] {
                return stop_ || !engine || (started_ && next_ < int(pages_.size()) && next_ < taken_ + window);
            });
            if (stop_ || !engine) break;
            index = next_++;
        }
        // The slot is this worker's alone until it is marked done: the page
        // it held before is behind the reader.
        Slot& slot = slots_[size_t(index) % slots_.size()];
        slot.error = nullptr;
        try {
            const QImage& pixels = engine->RenderSpan(pages_[size_t(index)]);
            CopyPixels(pixels, slot.page.Pixels);
            const std::vector<uint8_t>& bytes = encoder->Encode(pixels, look_.Options.Palette);
            slot.page.Bytes.assign(bytes.begin(), bytes.end());
        } catch (const std::bad_alloc&) {
            slot.error = std::make_exception_ptr(NotEnoughMemory(size_));
        } catch (...) {
            slot.error = std::current_exception();
        }
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            slot.index = index;
        }
        toReader_.notify_all();
    }
    // The copy and its layout end here, in the thread they belong to.
    encoder.reset();
    engine.reset();
    // Told under the lock: once the reader sees the count at 0 this worker
    // touches nothing of the road's again.
    const std::lock_guard<std::mutex> lock(mutex_);
    --running_;
    toReader_.notify_all();
}
