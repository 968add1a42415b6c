// A few threads kept for one job split into parts, such as one large frame
// encoded in pieces. One caller at a time: a second one is told the workers
// are busy and does its job alone, so callers on many threads never wait on
// each other.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

class TWorkers {
public:
    explicit TWorkers(int threads);
    ~TWorkers();
    TWorkers(const TWorkers&) = delete;
    TWorkers& operator=(const TWorkers&) = delete;

    // One thread fewer than the machine has cores, up to 15; made on first
    // use.
    static TWorkers& Shared();
    int Threads() const { return int(threads_.size()); }

    // Runs part(i) for every i below parts, on the workers and on the
    // calling thread, and returns when all are done; the first exception a
    // part raised is raised again here. False, with nothing run, while
    // another caller has the workers.
    bool TryRun(int parts, const std::function<void(int)>& part);

private:
    void Serve();
    void TakeParts(uint32_t job);
    void WakeWorkers(int count);

    std::vector<std::thread> threads_;
    std::mutex callers_;  // held by the one caller

    // The job's number in the upper half, the next part to take in the
    // lower: a thread takes a part only of the job it came for.
    std::atomic<uint64_t> work_{0};
    std::atomic<int> parts_{0};
    std::atomic<int> unfinished_{0};
    const std::function<void(int)>* job_ = nullptr;
    std::exception_ptr failure_;  // under mutex_

    // Threads that found no work for a while sleep here.
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    std::atomic<int> sleepers_{0};
    std::atomic<bool> callerAsleep_{false};
    std::atomic<bool> stop_{false};
};

// Runs part(i) for every i below parts on the shared workers, or on the
// calling thread alone while another caller has them.
void RunParts(int parts, const std::function<void(int)>& part);

// Calls band(first, last) for bands of rows that together cover rows 0 ..
// rows - 1, each band once: a picture of at least fromPixels pixels in
// bands on the shared workers, a smaller one in one band on the calling
// thread. Bands must not depend on each other. Waking the workers takes a
// few tenths of a millisecond, so the work of a picture that small should
// take longer than that on one thread (128K pixels: 2 us a row of 16).
constexpr int64_t kBandPixels = int64_t(1) << 17;
void ForEachRowBand(int rows, int64_t rowPixels, const std::function<void(int first, int last)>& band,
                    int64_t fromPixels = kBandPixels);

}  // namespace platform
