#include "platform/Workers.h"

#include <algorithm>
#include <chrono>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform {

namespace {

// How long a thread keeps looking for the next job after one before it
// sleeps: waking a sleeping thread takes a third of a millisecond or more on
// a virtual machine, so a frame's later rounds of parts, and frames that
// come one after another, find their threads awake.
constexpr auto kSpin = std::chrono::milliseconds(2);

void Relax() {
#if defined(__SSE2__)
    _mm_pause();
#else
    std::this_thread::yield();
#endif
}

// Spins until done() or kSpin has passed; true if done.
template <class Done>
bool SpinUntil(const Done& done) {
    const auto until = std::chrono::steady_clock::now() + kSpin;
    for (int i = 0;; ++i) {
        if (done()) return true;
        if ((i & 63) == 63 && std::chrono::steady_clock::now() > until) return false;
        Relax();
    }
}

uint32_t JobOf(uint64_t work) { return uint32_t(work >> 32); }

}  // namespace

TWorkers::TWorkers(int threads) {
    threads_.reserve(size_t(std::max(threads, 0)));
    for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { Serve(); });
}

TWorkers::~TWorkers() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
}

TWorkers& TWorkers::Shared() {
    // Past some 16 threads a frame's parts wait on memory, not on cores.
    static TWorkers workers(int(std::clamp(std::thread::hardware_concurrency(), 1u, 16u)) - 1);
    return workers;
}

void TWorkers::TakeParts(uint32_t job) {
    uint64_t work = work_.load();
    while (JobOf(work) == job && uint32_t(work) < uint32_t(parts_.load())) {
        if (!work_.compare_exchange_weak(work, work + 1)) continue;
        // The part is ours, so the caller waits for it and job_ stays.
        try {
            (*job_)(int(uint32_t(work)));
        } catch (...) {
            std::lock_guard lock(mutex_);
            if (!failure_) failure_ = std::current_exception();
        }
        if (unfinished_.fetch_sub(1) == 1 && callerAsleep_) {
            std::lock_guard lock(mutex_);
            done_.notify_all();
        }
        work = work_.load();
    }
}

void TWorkers::Serve() {
    uint32_t seen = 0;
    bool afterJob = false;  // a thread looks for work before it sleeps only after a job
    for (;;) {
        const auto fresh = [&] { return stop_ || JobOf(work_.load()) != seen; };
        if (!(afterJob && SpinUntil(fresh))) {
            std::unique_lock lock(mutex_);
            ++sleepers_;
            wake_.wait(lock, fresh);
            --sleepers_;
        }
        if (stop_) return;
        seen = JobOf(work_.load());
        TakeParts(seen);
        afterJob = true;
    }
}

void TWorkers::WakeWorkers(int count) {
    if (sleepers_ == 0) return;
    std::lock_guard lock(mutex_);
    for (int i = 0; i < count; ++i) wake_.notify_one();
}

bool TWorkers::TryRun(int parts, const std::function<void(int)>& part) {
    std::unique_lock caller(callers_, std::try_to_lock);
    if (!caller.owns_lock()) return false;
    if (parts <= 0) return true;
    const uint32_t last = JobOf(work_.load()), job = last + 1;
    // The last job's counter is closed first: a thread still in it then
    // cannot take a part while the new job's count goes in.
    work_ = uint64_t(last) << 32 | UINT32_MAX;
    job_ = &part;
    parts_ = parts;
    unfinished_ = parts;
    work_ = uint64_t(job) << 32;
    WakeWorkers(std::min(parts - 1, Threads()));
    TakeParts(job);  // the caller's own share
    const auto finished = [&] { return unfinished_.load() == 0; };
    if (!SpinUntil(finished)) {
        std::unique_lock lock(mutex_);
        callerAsleep_ = true;
        done_.wait(lock, finished);
        callerAsleep_ = false;
    }
    std::exception_ptr failure;
    {
        std::lock_guard lock(mutex_);
        failure = std::exchange(failure_, nullptr);
    }
    if (failure) std::rethrow_exception(failure);
    return true;
}

void RunParts(int parts, const std::function<void(int)>& part) {
    if (!TWorkers::Shared().TryRun(parts, part))
        for (int i = 0; i < parts; ++i) part(i);
}

void ForEachRowBand(int rows, int64_t rowPixels, const std::function<void(int first, int last)>& band,
                    int64_t fromPixels) {
    if (rows <= 0) return;
    const int64_t pixels = int64_t(rows) * rowPixels;
    if (pixels < std::max(fromPixels, kBandPixels / 2)) {
        band(0, rows);
        return;
    }
    // Bands of some 64K pixels or more, a few a thread, so that a thread that
    // starts late, or runs slower, holds the others up little.
    TWorkers& workers = TWorkers::Shared();
    const int64_t bands = std::min<int64_t>({int64_t(rows), pixels / (kBandPixels / 2), 4 * (workers.Threads() + 1)});
    RunParts(int(bands), [&](int i) { band(int(rows * int64_t(i) / bands), int(rows * int64_t(i + 1) / bands)); });
}

}  // namespace platform
