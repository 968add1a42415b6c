#include "gif/RLEEncoder.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <typeinfo>

namespace gif {

[[gnu::always_inline]] inline void TRLEEncoder::EmitCounted(int code) {
    ClearPending = false;
    Send(code);
    ++CodesSinceClear;
    if (CodesSinceClear >= WidthBumpAt) {
        WidthBumpAt += 1 << CodeWidth;
        ++CodeWidth;
    }
    if (CodesSinceClear >= ClearAt) EmitClear();
}

[[gnu::always_inline]] inline void TRLEEncoder::EndRun(int32_t n) {
    if (n == 1)
        EmitCounted(RunPixel);
    else if (ClearPending)
        RunAfterClear(n);
    else if (LongestCodedRun > 1 && CodedRunPixel == RunPixel)
        RunFromTable(n);
    else
        RunByClearOrLiterals(n);
}

void TRLEEncoder::EncodePixels() {
    WidthBumpStart = ClearCode - 1;
    ClearAtStart = MinCodeSize <= 3 ? 9 : ClearCode - 2;
    MaxRunCodes = 4095 - FirstFreeCode;
    // Only the class itself may bypass the virtual EmitCode.
    if (typeid(*this) == typeid(TRLEEncoder))
        EncodeDirect();
    else
        EncodeThroughHooks();
}

void TRLEEncoder::EncodeThroughHooks() {
    EmitClear();
    RunPixel = -1;
    int32_t n = 0;
    do {
        const int32_t p = ReadPixel();
        if (n > 0 && p != RunPixel) {
            EndRun(n);
            n = 0;
        }
        if (p == RunPixel) {
            ++n;
        } else {
            RunPixel = p;
            n = 1;
        }
    } while (NextPixel());
    EndRun(n);
}

namespace {

// The end of the run of value v that starts at p, eight bytes at a time.
const uint8_t* RunEnd(const uint8_t* p, const uint8_t* end, uint8_t v) {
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

// The first pixel at or above the colour limit, or end.
const uint8_t* FirstOutside(const uint8_t* p, const uint8_t* end, int32_t limit) {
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

}  // namespace

void TRLEEncoder::EncodeDirect() {
    buffer_owner_.reset(new uint8_t[kOutBytes + 16]);
    buffer_ = out_ = buffer_owner_.get();
    bits_ = 0;
    bitCount_ = 0;
    direct_ = true;
    struct Back {  // whatever happens, later codes take the plain road
        TRLEEncoder& encoder;
        ~Back() {
            encoder.direct_ = false;
            encoder.buffer_owner_.reset();
        }
    } back{*this};

    EmitClear();
    RunPixel = -1;
    int32_t n = 0;
    const size_t width = size_t(FrameWidth);
    if (!IsInterlaced) {
        EncodeStretch(PixelData, PixelData + width * size_t(FrameHeight), n);
    } else {
        static const int kStep[4] = {8, 8, 4, 2};
        static const int kStart[4] = {0, 4, 2, 1};
        for (int pass = 0; pass < 4; ++pass)
            for (int row = kStart[pass]; row < FrameHeight; row += kStep[pass])
                EncodeStretch(PixelData + size_t(row) * width, PixelData + size_t(row + 1) * width, n);
    }
    EndRun(n);
    // The End code follows through the plain road: whole bytes out, the
    // rest of the bits handed over.
    FlushDirect();
    BitBuffer = uint32_t(bits_);
    BitCount = int32_t(bitCount_);
}

void TRLEEncoder::EncodeStretch(const uint8_t* p, const uint8_t* end, int32_t& n) {
    const uint8_t* bad = FirstOutside(p, end, ColorLimit);
    while (p != bad) {
        if (n > 0 && *p == RunPixel) {
            const uint8_t* q = RunEnd(p, bad, uint8_t(RunPixel));
            n += int32_t(q - p);
            p = q;
            continue;
        }
        if (n > 0) EndRun(n);
        RunPixel = *p;
        const uint8_t* q = RunEnd(p + 1, bad, *p);
        n = int32_t(q - p);
        p = q;
    }
    if (bad != end) {  // the run in progress is not ended by a pixel outside the table
        FlushDirect();
        throw GIFException(sColorNotInTable);
    }
}

void TRLEEncoder::FlushDirect() {
    BlockWriter->Write(buffer_, out_ - buffer_);
    out_ = buffer_;
}

void TRLEEncoder::EmitClear() {
    WidthBumpAt = WidthBumpStart;
    ClearAt = ClearAtStart;
    CodesSinceClear = 0;
    LongestCodedRun = 0;
    ClearPending = true;
    Send(ClearCode);
    CodeWidth = StartCodeWidth;
}

void TRLEEncoder::RestoreClearLimit() {
    ClearAt = ClearAtStart;
    if (CodesSinceClear >= ClearAt) EmitClear();
}

int32_t TRLEEncoder::IntegerSqrt(int32_t x) {
    if (x < 2) return x;
    int32_t r = 1;
    for (int32_t v = x; v > 0; v /= 4) r *= 2;
    for (;;) {
        const int32_t a = (x / r + r) / 2;
        if (a == r || a == r + 1) return r;
        r = a;
    }
}

namespace {

// The smallest k with k(k + 1)/2 >= n, for the run lengths met most.
constexpr int kSmallRuns = 8192;
struct SmallRunCosts {
    uint8_t k[kSmallRuns];
    constexpr SmallRunCosts() : k{} {
        int j = 0;
        for (int n = 0; n < kSmallRuns; ++n) {
            while (j * (j + 1) / 2 < n) ++j;
            k[n] = uint8_t(j);
        }
    }
};
constexpr SmallRunCosts kSmallRunCosts;

}  // namespace

int32_t TRLEEncoder::TriangleCost(int32_t n, int32_t r) {
    if (n >= 0 && n < kSmallRuns && int64_t(n) < int64_t(r) * (r + 1) / 2) return kSmallRunCosts.k[n];
    int32_t cost = 0;
    const int64_t t = int64_t(r) * (r + 1) / 2;
    while (n >= t) {
        cost += r;
        n -= int32_t(t);
    }
    if (n > 0) {
        // Any start works: the two walks below end on the one answer.
        int64_t k = int64_t(std::sqrt(2.0 * double(n)));
        while (k * (k + 1) >= 2 * int64_t(n)) --k;
        while (k * (k + 1) < 2 * int64_t(n)) ++k;
        cost += int32_t(k);
    }
    return cost;
}

void TRLEEncoder::RunAfterClear(int32_t n) {
    LiftClearLimit();
    CodedRunPixel = RunPixel;
    int32_t s = 1;
    while (n > 0) {
        if (s == 1) {
            LongestCodedRun = 1;
            EmitCounted(RunPixel);
            n -= 1;
        } else if (s <= n) {
            LongestCodedRun = s;
            EmitCounted(FirstFreeCode + s - 2);
            n -= s;
        } else {
            ++LongestCodedRun;
            EmitCounted(RunCode(n));
            n = 0;
        }
        s = CodesSinceClear == 0 ? 1 : s + 1;
    }
    RestoreClearLimit();
}

void TRLEEncoder::RunByClearOrLiterals(int32_t n) {
    if (TriangleCost(n, MaxRunCodes) + 1 < n) {
        EmitClear();
        RunAfterClear(n);
        return;
    }
    for (int32_t i = 0; i < n; ++i) EmitCounted(RunPixel);
}

void TRLEEncoder::RunFromTable(int32_t n) {
    const int32_t length = LongestCodedRun;
    int32_t full = n / length;
    int32_t rest = n % length;
    int32_t extra = rest > 0 ? 1 : 0;
    if (MaxRunCodes < full + CodesSinceClear + extra) {
        full = MaxRunCodes - CodesSinceClear;
        rest = n - length * full;
        extra = TriangleCost(rest, MaxRunCodes) + 1;
    }
    if (TriangleCost(n, MaxRunCodes) + 1 < full + extra) {
        EmitClear();
        RunAfterClear(n);
        return;
    }
    LiftClearLimit();
    for (int32_t i = 0; i < full; ++i) EmitCounted(FirstFreeCode + length - 2);
    if (rest > 0) {
        if (ClearPending)
            RunAfterClear(rest);
        else
            EmitCounted(RunCode(rest));
    }
    RestoreClearLimit();
}

}  // namespace gif
