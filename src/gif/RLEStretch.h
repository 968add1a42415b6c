// The run-length encoder's direct road, shared by the whole frame on one
// thread and by the parts of a frame split across threads: the 64-bit code
// sink, the run search a word at a time, and a stretch of pixels through a
// coder.
#pragma once

#include "gif/BitPacking.h"
#include "gif/RLERunSteps.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace gif::rle {

// Codes packed into a 64-bit word, stored whole and advanced by the bytes
// it completed; the bytes reach the block writer in bulk. A block of 64
// pixels sends at most 64 steps of 7 bytes, so a check for room per block
// does, with kRoomBytes to spare past kOutBytes.
constexpr size_t kOutBytes = 8192;
constexpr size_t kRoomBytes = 1024;

template <class Out>
[[gnu::noinline]] uint8_t* FlushBytes(Out& writer, uint8_t* buffer, uint8_t* out) {
    writer.Write(buffer, out - buffer);
    return buffer;
}

// Out takes the bytes: the frame's block writer, or a part's own store.
constexpr int32_t kPackBits = 56;  // the most that Bits takes at once

template <class Out>
struct DirectSink {
    Out* writer;
    uint8_t* buffer;
    uint8_t* out = buffer;
    uint64_t bits = 0;
    uint32_t bitCount = 0;

    // A code through the plain decisions, which may send any number of them.
    [[gnu::always_inline]] void Code(int32_t code, int32_t width) {
        Bits(uint64_t(uint32_t(code)), uint32_t(width));
        MakeRoom();
    }
    // Up to 56 bits at once, unchecked: between two calls of MakeRoom at
    // most kRoomBytes go out this way.
    [[gnu::always_inline]] void Bits(uint64_t value, uint32_t count) { PackBits(bits, bitCount, out, value, count); }
    // count times the same code, as many to a packing as fit.
    void Repeat(int32_t code, int32_t width, int32_t count) {
        const int32_t each = kPackBits / width;
        uint64_t word = 0;
        for (int32_t i = 0; i < each; ++i) word |= uint64_t(uint32_t(code)) << (i * width);
        for (; count >= each; count -= each) {
            Bits(word, uint32_t(each * width));
            MakeRoom();
        }
        if (count > 0) Bits(word & ((uint64_t(1) << (count * width)) - 1), uint32_t(count * width));
        MakeRoom();
    }
    [[gnu::always_inline]] void MakeRoom() {
        if (out >= buffer + kOutBytes) [[unlikely]]
            out = FlushBytes(*writer, buffer, out);
    }
    void Flush() { out = FlushBytes(*writer, buffer, out); }
};

// The end of the run of value v that starts at p, eight bytes at a time.
[[gnu::always_inline]] inline const uint8_t* RunEnd(const uint8_t* p, const uint8_t* end, uint8_t v) {
    if constexpr (std::endian::native == std::endian::little) {
        const uint64_t pattern = 0x0101010101010101ull * v;
        for (; end - p >= 8; p += 8) {
            uint64_t word;
            std::memcpy(&word, p, 8);
            if (const uint64_t diff = word ^ pattern) return p + (std::countr_zero(diff) >> 3);
        }
    }
    while (p != end && *p == v) ++p;
    return p;
}

// Bit i set where p[i] differs from p[i - 1], for i from 0 to 63; p[-1]
// must be readable.
inline uint64_t RunStarts(const uint8_t* p) {
#if defined(__SSE2__)
    uint64_t same = 0;
    for (int i = 0; i < 64; i += 16) {
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i - 1));
        same |= uint64_t(uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(here, before)))) << i;
    }
    return ~same;
#else
    uint64_t starts = 0;
    for (int i = 0; i < 64; ++i) starts |= uint64_t(p[i] != p[i - 1]) << i;
    return starts;
#endif
}

// The first pixel at or above the colour limit, or end.
inline const uint8_t* FirstOutside(const uint8_t* p, const uint8_t* end, int32_t limit) {
    if (limit > 255) return end;
    constexpr ptrdiff_t kChunk = 64;
    for (; end - p >= kChunk; p += kChunk) {
        uint8_t top = 0;
        for (ptrdiff_t i = 0; i < kChunk; ++i) top = std::max(top, p[i]);
        if (top >= limit) break;
    }
    while (p != end && *p < limit) ++p;
    return p;
}

// The runs of the 64 pixels from scan, whose starts are the set bits of
// starts; start is where the run in progress began. Returns where the run
// in progress at the end begins.
template <class Coder>
[[gnu::always_inline]] inline const uint8_t* Block(Coder& coder, const uint8_t* scan, uint64_t starts,
                                                   const uint8_t* start) {
    if constexpr (requires { coder.QuickBlock(scan, starts, start); }) return coder.QuickBlock(scan, starts, start);
    for (; starts != 0; starts &= starts - 1) {
        const uint8_t* next = scan + std::countr_zero(starts);
        coder.EndRun(int32_t(next - start));
        coder.runPixel = *next;
        start = next;
    }
    return start;
}

// Bit i set where p[i] equals v.
inline uint64_t EqualTo(const uint8_t* p, int32_t v) {
#if defined(__SSE2__)
    const __m128i value = _mm_set1_epi8(char(v));
    uint64_t equal = 0;
    for (int i = 0; i < 64; i += 16) {
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        equal |= uint64_t(uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(here, value)))) << i;
    }
    return equal;
#else
    uint64_t equal = 0;
    for (int i = 0; i < 64; ++i) equal |= uint64_t(p[i] == v) << i;
    return equal;
#endif
}

// Whether eight pixels in a row start runs somewhere: else the block holds
// no stretch of literals worth the search.
inline bool HasEightStarts(uint64_t starts) {
    const uint64_t two = starts & (starts >> 1), four = two & (two >> 2);
    return (four & (four >> 4)) != 0;
}

// Block, for codes that stay at their start width between runs: a run of up
// to four pixels is that many literals unless it follows a Clear or is of
// the coded run's pixel (and longer than one). From each run start, the runs
// up to the first one that may be more go out as literals in bulk; that one,
// and the run in progress at the end, take their steps.
template <class Coder>
[[gnu::always_inline]] inline const uint8_t* BlockWithLiterals(Coder& coder, const uint8_t* scan, uint64_t starts,
                                                               const uint8_t* start) {
    constexpr int kFewest = 8;  // fewer literals go as fast by their steps
    if (starts == 0) return start;
    const uint64_t same = ~starts;
    const uint64_t twoOrMore = starts & (same >> 1);
    const uint64_t fiveOrMore = twoOrMore & (same >> 2) & (same >> 3) & (same >> 4);
    const uint64_t last = uint64_t(1) << (63 - std::countl_zero(starts));
    const uint64_t stops = fiveOrMore | last;
    // Bit i set where a run starts at i and no stop lies in i .. i + kFewest - 1.
    const auto roomy = [allStarts = starts](uint64_t at) {
        uint64_t near = at;
        for (int k = 1; k < kFewest; ++k) near |= at >> k;
        return allStarts & ~near;
    };
    // Runs of the coded run's pixel stop a bulk too; they are found for the
    // pixel of the moment, and roomyStarts leaves their starts out.
    uint64_t roomyStarts = roomy(stops);
    int32_t codedPixel = -1;
    uint64_t ofCoded = 0;
    while (starts != 0) {
        const int at = std::countr_zero(starts);
        const uint8_t* next = scan + at;
        coder.EndRun(int32_t(next - start));
        coder.runPixel = *next;
        start = next;
        starts &= starts - 1;
        if (((roomyStarts >> at) & 1) == 0) continue;
        uint64_t stopsHere = stops;
        if (coder.Longest() > 1) {
            if (coder.CodedPixel() != codedPixel) {
                codedPixel = coder.CodedPixel();
                ofCoded = twoOrMore & EqualTo(scan, codedPixel);
                roomyStarts = roomy(stops | ofCoded);
                if (((roomyStarts >> at) & 1) == 0) continue;
            }
            stopsHere |= ofCoded;
        }
        if (coder.codesSinceClear == 0) stopsHere |= twoOrMore & (uint64_t(1) << at);
        int stop = std::countr_zero(stopsHere & (~uint64_t(0) << at));
        if (stop - at < kFewest) continue;
        // A Clear among the literals leaves the next run after a Clear.
        for (int c = at + coder.clearAtStart - coder.codesSinceClear; c < stop; c += coder.clearAtStart)
            if ((twoOrMore >> c) & 1) {
                stop = c;
                break;
            }
        coder.Literals(next, stop - at);
        start = scan + stop;
        coder.runPixel = *start;
        starts &= ~((uint64_t(2) << stop) - 1);
    }
    return start;
}

// Pixels p .. end - 1 in GIF order; n is the length of the run in progress.
// A pixel outside the colour table ends nothing: the run before it stays
// unsent, as when pixels are read one at a time.
template <class Coder>
[[gnu::always_inline]] inline void EncodeStretch(Coder& coder, const uint8_t* p, const uint8_t* end, int32_t limit,
                                                 int32_t& n) {
    coder.sink.MakeRoom();
    const uint8_t* bad = FirstOutside(p, end, limit);
    if (n > 0 && p != bad && *p == coder.runPixel) {  // the run goes on from the last stretch
        const uint8_t* q = RunEnd(p, bad, uint8_t(coder.runPixel));
        n += int32_t(q - p);
        p = q;
    }
    if (p != bad) {
        // From here every run ends at a pixel that differs from it (or at
        // bad). Run starts come from masks of 64 pixels, one bit a pixel, so
        // finding the next run waits on no load.
        if (n > 0) coder.EndRun(n);
        coder.runPixel = *p;
        const uint8_t* start = p;
        const uint8_t* scan = p + 1;
        for (; bad - scan >= 64; scan += 64) {
            coder.sink.MakeRoom();
            const uint64_t starts = RunStarts(scan);
            if constexpr (requires { coder.Literals(scan, 0); }) {
                if (coder.TakesLiterals() && HasEightStarts(starts)) {
                    start = BlockWithLiterals(coder, scan, starts, start);
                    continue;
                }
            }
            start = Block(coder, scan, starts, start);
        }
        coder.sink.MakeRoom();
        for (; scan != bad; ++scan)
            if (*scan != scan[-1]) {
                coder.EndRun(int32_t(scan - start));
                coder.runPixel = *scan;
                start = scan;
            }
        n = int32_t(bad - start);
    }
    if (bad != end) {
        coder.sink.Flush();
        throw GIFException(sColorNotInTable);
    }
}

template <class Sink>
RunCoder<Sink> CoderOf(const TRLEEncoder& e, const Sink& sink) {
    RunCoder<Sink> c{sink,        e.MaxRunCodes,    e.WidthBumpStart, e.ClearAtStart, e.FirstFreeCode,
                     e.ClearCode, e.StartCodeWidth, e.CodeWidth};
    c.runPixel = e.RunPixel;
    c.longestCodedRun = e.LongestCodedRun;
    c.codedRunPixel = e.CodedRunPixel;
    c.codesSinceClear = e.CodesSinceClear;
    c.clearAt = e.ClearAt;
    c.widthBumpAt = e.WidthBumpAt;
    c.clearPending = e.ClearPending;
    return c;
}

template <class Sink>
void StoreInto(TRLEEncoder& e, const RunCoder<Sink>& c) {
    e.CodeWidth = c.codeWidth;
    e.RunPixel = c.runPixel;
    e.LongestCodedRun = c.longestCodedRun;
    e.CodedRunPixel = c.codedRunPixel;
    e.CodesSinceClear = c.codesSinceClear;
    e.ClearAt = c.clearAt;
    e.WidthBumpAt = c.widthBumpAt;
    e.ClearPending = c.clearPending;
}

}  // namespace gif::rle
