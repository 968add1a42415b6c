#include "gif/RLEEncoder.h"

namespace gif {

void TRLEEncoder::EncodePixels() {
    WidthBumpStart = ClearCode - 1;
    ClearAtStart = MinCodeSize <= 3 ? 9 : ClearCode - 2;
    MaxRunCodes = 4095 - FirstFreeCode;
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

void TRLEEncoder::EmitClear() {
    WidthBumpAt = WidthBumpStart;
    ClearAt = ClearAtStart;
    CodesSinceClear = 0;
    LongestCodedRun = 0;
    ClearPending = true;
    EmitCode(ClearCode);
    CodeWidth = StartCodeWidth;
}

void TRLEEncoder::EmitCounted(int code) {
    ClearPending = false;
    EmitCode(code);
    ++CodesSinceClear;
    if (CodesSinceClear >= WidthBumpAt) {
        WidthBumpAt += 1 << CodeWidth;
        ++CodeWidth;
    }
    if (CodesSinceClear >= ClearAt) EmitClear();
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

int32_t TRLEEncoder::TriangleCost(int32_t n, int32_t r) {
    int32_t cost = 0;
    const int64_t t = int64_t(r) * (r + 1) / 2;
    while (n >= t) {
        cost += r;
        n -= int32_t(t);
    }
    if (n > 0) {
        int64_t k = IntegerSqrt(n);
        while (k * (k + 1) >= 2 * int64_t(n)) --k;
        while (k * (k + 1) < 2 * int64_t(n)) ++k;
        cost += int32_t(k);
    }
    return cost;
}

void TRLEEncoder::EndRun(int32_t n) {
    if (n == 1)
        EmitCounted(RunPixel);
    else if (ClearPending)
        RunAfterClear(n);
    else if (LongestCodedRun > 1 && CodedRunPixel == RunPixel)
        RunFromTable(n);
    else
        RunByClearOrLiterals(n);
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
