// Each part of the frame is coded as if a Clear came right before its first
// run. That is a guess; what makes it checkable is that a Clear chosen
// before a run leaves nothing of the past in the coder: from that run on,
// the codes depend on the pixels alone. Each coder notes every such "fresh
// start" (the pixel, and the bit of its codes where the run begins). After
// its own pixels, a part's coder goes on into the next parts, now from the
// true state if the parts before it were right, until it makes a fresh start
// at a pixel where the part it is in made one too: from there that part's
// codes are the right ones. So the frame's codes are a chain of pieces.
//
// Parts start at runs of five or more pixels, which a coder in almost any
// state begins with a Clear, so the coder before usually matches at the
// part's first run. Where a guess does not come right soon, that coder
// stops; if the chain needs it, the calling thread takes it on from there,
// to the end if need be, as one thread would have.
#include "gif/RLESplit.h"

#include "gif/RLERunSteps.h"
#include "gif/RLEStretch.h"
#include "platform/ScopeGuard.h"
#include "platform/Workers.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace gif::rle {

namespace {

struct FreshStart {
    int64_t at;    // the pixel where the run starts
    uint64_t bit;  // the bit of the part's codes where the run's codes start
};

// A part's codes, kept whole.
struct PartBytes {
    std::vector<uint8_t> bytes;
    void Write(const uint8_t* p, int64_t count) { bytes.insert(bytes.end(), p, p + count); }
};

struct PartSink : DirectSink<PartBytes> {
    std::vector<FreshStart>* fresh;
    int64_t runAt;

    uint64_t BitOffset() const { return (uint64_t(writer->bytes.size()) + uint64_t(out - buffer)) * 8 + bitCount; }
    void ClearedAt(uint64_t bit) { fresh->push_back({runAt, bit}); }
    void ClearedBeforeRun() { ClearedAt(BitOffset()); }
    // Everything into the store, the last partial byte too, and 16 bytes
    // more so that the store can be read two words at a time.
    void Close() {
        writer->Write(buffer, out - buffer + 16);
        out = buffer;
    }
};

// A part's memory, kept by the thread that splits frames for its next
// frame: a store faulted in afresh for every frame cost as much as the
// coding once anything ran between two frames.
struct PartMemory {
    PartBytes store;
    std::unique_ptr<uint8_t[]> buffer;
    std::vector<FreshStart> own, later;
};

struct FrameMemory {
    std::vector<std::unique_ptr<PartMemory>> parts;
    std::vector<uint8_t> laid;  // sub-blocks laid out for a target that lends no memory

    // Memory for count parts, empty and as after a fresh allocation.
    std::vector<PartMemory*> Lend(size_t count) {
        while (parts.size() < count) {
            parts.push_back(std::make_unique<PartMemory>());
            parts.back()->buffer = std::make_unique<uint8_t[]>(kOutBytes + kRoomBytes + 16);
        }
        std::vector<PartMemory*> lent;
        for (size_t k = 0; k < count; ++k) {
            PartMemory& m = *parts[k];
            m.store.bytes.clear();
            m.own.clear();
            m.later.clear();
            std::memset(m.buffer.get(), 0, kOutBytes + kRoomBytes + 16);
            lent.push_back(&m);
        }
        return lent;
    }
    // What a huge frame took is given back rather than kept.
    void Trim() {
        constexpr size_t kKeptBytes = size_t(64) << 20;
        size_t kept = laid.capacity();
        for (const auto& m : parts) kept += m->store.bytes.capacity();
        if (kept > kKeptBytes) *this = FrameMemory{};
    }
};

FrameMemory& ThreadFrameMemory() {
    thread_local FrameMemory memory;
    return memory;
}

template <bool Big>
struct Part {
    explicit Part(PartMemory& m) : store(m.store), buffer(m.buffer.get()), own(m.own), later(m.later) {}
    int64_t from = 0, to = 0;  // the runs that start in these pixels
    PartBytes& store;
    uint8_t* buffer;
    std::vector<FreshStart>& own;    // fresh starts among its own pixels
    std::vector<FreshStart>& later;  // those found while it codes on past them
    std::optional<SteppedCoder<PartSink, Big>> coder;
    bool outside = false;  // it holds a pixel outside the colour table
    bool toEnd = false;    // its coder reached the frame's end
    bool matched = false;  // or a fresh start where part next made one
    uint64_t endBit = 0;   // where its codes stop being used
    size_t next = 0;       // the part whose codes follow, from nextBit
    uint64_t nextBit = 0;
    // Where its coder stands while it codes on past its pixels.
    int64_t onAt = 0;
    int32_t onRun = 0;
    size_t in = 0, seen = 0, checked = 0;
};

// The first run of at least five pixels that starts in p .. end - 1, or
// end; p[-1] must be readable, and 64 bytes from each block start.
const uint8_t* LongRunFrom(const uint8_t* p, const uint8_t* end) {
    for (; end - p >= 64; p += 64) {
        const uint64_t starts = RunStarts(p), same = ~starts;
        // Runs that start near a block's end are left to the next block's
        // search, or missed: the search need not find every one.
        const uint64_t long5 = starts & (same >> 1) & (same >> 2) & (same >> 3) & (same >> 4);
        if (long5 != 0) return p + std::countr_zero(long5);
    }
    return end;
}

// How far past its share a part may start.
constexpr int64_t kStartSearch = 16384;

// Pixels where parts start, near equal shares apart: each at a run of five
// or more, which a coder in almost any state begins with a Clear, so that
// the coder before meets a fresh start at once. A share with no such run
// near its start stays with the part before.
std::vector<int64_t> PartStarts(const uint8_t* pixels, int64_t total, int64_t parts) {
    std::vector<int64_t> starts{0};
    for (int64_t k = 1; k < parts; ++k) {
        const int64_t near = std::max(total * k / parts, starts.back() + 1);
        const int64_t last = std::min(near + kStartSearch, total - 64);
        if (near >= last) break;
        const int64_t start = LongRunFrom(pixels + near, pixels + last) - pixels;
        if (start < last) starts.push_back(start);
    }
    return starts;
}

template <bool Big>
void Finish(Part<Big>& part) {
    part.coder->FinishFrame();
    part.toEnd = true;
    part.endBit = part.coder->sink.BitOffset();
    part.coder->sink.Close();
}

// A part's own pixels, from the guess that a Clear came before them.
template <bool Big>
void CodeOwn(const TRLEEncoder& e, Part<Big>& part, bool last) {
    const uint8_t* pixels = e.PixelData;
    if (FirstOutside(pixels + part.from, pixels + part.to, e.ColorLimit) != pixels + part.to) {
        part.outside = true;
        return;
    }
    // Room for more codes than a part is likely to make, so the store never
    // moves: untouched room costs no memory.
    part.store.bytes.reserve(size_t(part.to - part.from) * 5 / 4 + kOutBytes);
    const PartSink sink{{&part.store, part.buffer}, &part.own, part.from};
    auto& coder = part.coder.emplace(CoderOf(e, sink), ThreadRunSteps(e.MinCodeSize));
    coder.EmitClear();
    coder.runPixel = -1;
    coder.sink.ClearedBeforeRun();
    int32_t n = 0;
    EncodeStretch(coder, pixels + part.from, pixels + part.to, 256, n);  // colours checked above
    coder.sink.MakeRoom();
    coder.EndRun(n);
    if (last) Finish(part);
}

// The pixels a coder goes on with between two looks for a match.
constexpr int64_t kCheckPixels = 4096;

// Part k's coder on past its pixels, until it makes a fresh start where the
// part it is in made one, reaches the frame's end, or reaches pixel stop
// unmatched; it can be taken on from there.
template <bool Big>
void CodeOn(const TRLEEncoder& e, std::vector<Part<Big>>& parts, size_t k, int64_t stop) {
    Part<Big>& part = parts[k];
    auto& coder = *part.coder;
    coder.UseSteps(ThreadRunSteps(e.MinCodeSize));
    coder.sink.fresh = &part.later;
    const uint8_t* pixels = e.PixelData;
    const int64_t total = parts.back().to;
    if (part.onAt == 0) {
        part.onAt = part.to;
        part.in = k + 1;
    }
    while (part.onAt < std::min(stop, total)) {
        const int64_t until = std::min(total, part.onAt + kCheckPixels);
        EncodeStretch(coder, pixels + part.onAt, pixels + until, 256, part.onRun);
        part.onAt = until;
        for (; part.checked < part.later.size(); ++part.checked) {
            const FreshStart mine = part.later[part.checked];
            while (mine.at >= parts[part.in].to) {
                ++part.in;
                part.seen = 0;
            }
            const std::vector<FreshStart>& theirs = parts[part.in].own;
            while (part.seen < theirs.size() && theirs[part.seen].at < mine.at) ++part.seen;
            if (part.seen < theirs.size() && theirs[part.seen].at == mine.at) {
                part.matched = true;
                part.endBit = mine.bit;
                part.next = part.in;
                part.nextBit = theirs[part.seen].bit;
                coder.sink.Close();
                return;
            }
        }
    }
    if (part.onAt < total) return;
    coder.sink.MakeRoom();
    coder.EndRun(part.onRun);
    Finish(part);
}

// The frame's codes as pieces of the parts' stores: piece i puts its bits
// from `from` on at bit `at` of the frame, up to where the next one starts.
struct Piece {
    const uint8_t* bytes;
    uint64_t from, at;
};

class Chain {
public:
    std::vector<Piece> pieces;
    uint64_t bits = 0;

    uint64_t End(size_t i) const { return i + 1 < pieces.size() ? pieces[i + 1].at : bits; }

    // Bytes x .. x1 - 1 of the frame's codes into out; bits past the end
    // are 0.
    void Gather(uint8_t* out, uint64_t x, uint64_t x1) const {
        size_t i = size_t(std::upper_bound(pieces.begin(), pieces.end(), 8 * x,
                                           [](uint64_t bit, const Piece& p) { return bit < p.at; }) -
                          pieces.begin()) -
                   1;
        while (x < x1) {
            while (End(i) <= 8 * x && i + 1 < pieces.size()) ++i;
            const Piece& p = pieces[i];
            if (8 * x + 8 <= End(i)) {  // whole bytes of one piece
                const uint64_t n = std::min(x1, End(i) / 8) - x;
                ShiftedCopy(out, p.bytes, p.from + (8 * x - p.at), n);
                out += n;
                x += n;
                continue;
            }
            uint8_t byte = 0;  // a byte where pieces meet, bit by bit
            for (size_t b = 0, j = i; b < 8 && 8 * x + b < bits; ++b) {
                const uint64_t bit = 8 * x + b;
                while (End(j) <= bit) ++j;
                const uint64_t source = pieces[j].from + (bit - pieces[j].at);
                byte |= uint8_t(((pieces[j].bytes[source / 8] >> (source % 8)) & 1) << b);
            }
            *out++ = byte;
            ++x;
        }
    }

private:
    // n bytes from bit `from` of a store: eight at a time, none written past n.
    static void ShiftedCopy(uint8_t* out, const uint8_t* bytes, uint64_t from, uint64_t n) {
        const uint8_t* in = bytes + from / 8;
        const uint32_t shift = uint32_t(from % 8);
        for (; n >= 8; n -= 8, in += 8, out += 8) {
            uint64_t low, high;
            std::memcpy(&low, in, 8);
            std::memcpy(&high, in + 8, 8);
            const uint64_t word = shift == 0 ? low : (low >> shift) | (high << (64 - shift));
            std::memcpy(out, &word, 8);
        }
        for (; n > 0; --n, ++in, ++out) *out = uint8_t((uint32_t(in[0]) | uint32_t(in[1]) << 8) >> shift);
    }
};

template <class Job>
void RunAll(platform::TWorkers& workers, size_t count, const Job& job) {
    const std::function<void(int)> part = [&](int i) { job(size_t(i)); };
    if (!workers.TryRun(int(count), part))
        for (size_t i = 0; i < count; ++i) job(i);
}

// The chain's whole sub-blocks, laid out on the workers: straight into the
// target's memory where it lends it, else a batch at a time through one
// buffer, so a file costs little memory beyond the parts' codes. The rest
// goes through the block writer, and the last bits are left for the End
// code.
void WriteChain(TRLEEncoder& e, platform::TWorkers& workers, const Chain& chain, std::vector<uint8_t>& laid) {
    constexpr uint64_t kData = uint64_t(kSubBlockData), kBatch = 4096;  // sub-blocks laid out at once for a file
    const uint64_t bytes = chain.bits / 8, blocks = bytes / kData;
    const auto layOut = [&](uint8_t* laid, uint64_t first, uint64_t count) {
        const uint64_t tasks = std::min<uint64_t>(count, uint64_t(workers.Threads() + 1));
        RunAll(workers, tasks, [&](size_t t) {
            for (uint64_t b = count * t / tasks; b < count * (t + 1) / tasks; ++b) {
                laid[b * (kData + 1)] = uint8_t(kData);
                chain.Gather(&laid[b * (kData + 1) + 1], (first + b) * kData, (first + b + 1) * kData);
            }
        });
    };
    if (blocks > 0) {
        if (uint8_t* lent = e.BlockWriter->WholeBlockSpace(int64_t(blocks * (kData + 1)))) {
            layOut(lent, 0, blocks);
        } else {
            laid.resize(std::min(blocks, kBatch) * (kData + 1));
            for (uint64_t first = 0; first < blocks; first += kBatch) {
                const uint64_t count = std::min(kBatch, blocks - first);
                layOut(laid.data(), first, count);
                e.BlockWriter->WriteWholeBlocks(laid.data(), int64_t(count * (kData + 1)));
            }
        }
    }
    uint8_t rest[kData + 1];
    chain.Gather(rest, blocks * kData, bytes + 1);
    e.BlockWriter->Write(rest, int64_t(bytes - blocks * kData));
    e.BitBuffer = chain.bits % 8 == 0 ? 0 : rest[bytes - blocks * kData];
    e.BitCount = int32_t(chain.bits % 8);
}

template <bool Big>
bool EncodeParts(TRLEEncoder& e, platform::TWorkers& workers, const std::vector<int64_t>& starts, int64_t total) {
    FrameMemory& memory = ThreadFrameMemory();
    const platform::ScopeGuard trim([&] { memory.Trim(); });
    std::vector<Part<Big>> parts;
    parts.reserve(starts.size());
    for (PartMemory* m : memory.Lend(starts.size())) parts.emplace_back(*m);
    for (size_t k = 0; k < parts.size(); ++k) {
        parts[k].from = starts[k];
        parts[k].to = k + 1 < starts.size() ? starts[k + 1] : total;
    }
    const std::function<void(int)> own = [&](int k) { CodeOwn(e, parts[size_t(k)], size_t(k) + 1 == parts.size()); };
    if (!workers.TryRun(int(parts.size()), own)) return false;
    for (const Part<Big>& part : parts)
        if (part.outside) return false;
    // A coder that finds no match in a quarter of a part (or the smallest
    // part) most likely never will (a frame of runs of one, say): the chain
    // takes it on only if it needs it, rather than every coder running to
    // the end.
    const int64_t reach = std::max<int64_t>(e.SplitPixels, total / int64_t(parts.size()) / 4);
    RunAll(workers, parts.size() - 1, [&](size_t k) { CodeOn(e, parts, k, parts[k].to + reach); });

    Chain chain;
    size_t k = 0;
    for (uint64_t from = 0;; from = parts[k].nextBit, k = parts[k].next) {
        if (!parts[k].toEnd && !parts[k].matched) CodeOn(e, parts, k, total);
        chain.pieces.push_back({parts[k].store.bytes.data(), from, chain.bits});
        chain.bits += parts[k].endBit - from;
        if (parts[k].toEnd) break;
    }
    StoreInto(e, *parts[k].coder);
    WriteChain(e, workers, chain, memory.laid);
    return true;
}

}  // namespace

bool EncodeInParts(TRLEEncoder& e) {
    if (e.IsInterlaced || e.SplitPixels <= 0) return false;
    const int64_t total = int64_t(e.FrameWidth) * e.FrameHeight;
    // A frame with room for fewer than three parts (192K pixels) gains
    // nothing over one thread once the workers' wake-up and the chain are
    // paid for; only a frame that may be split starts the workers.
    constexpr int64_t kFewestParts = 3;
    const int64_t room = total / e.SplitPixels;
    if (e.SplitParts <= 0 && room < kFewestParts) return false;
    platform::TWorkers& workers = platform::TWorkers::Shared();
    const int64_t parts = e.SplitParts > 0        ? std::min<int64_t>(e.SplitParts, room)
                          : workers.Threads() > 0 ? std::min<int64_t>(workers.Threads() + 1, room)
                                                  : 0;
    if (parts < 2) return false;
    const std::vector<int64_t> starts = PartStarts(e.PixelData, total, parts);
    if (starts.size() < 2) return false;
    return ThreadRunSteps(e.MinCodeSize).BigCodes() ? EncodeParts<true>(e, workers, starts, total)
                                                    : EncodeParts<false>(e, workers, starts, total);
}

}  // namespace gif::rle
