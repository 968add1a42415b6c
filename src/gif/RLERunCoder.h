// The run-length encoder's decisions (which codes a run becomes, when the
// width grows, when a Clear follows), written once over a plain state record
// so that the encoder can keep the state in registers. The Sink, held by
// value for the same reason, receives each code with its width: the
// encoder's virtual EmitCode, or a 64-bit packer.
#pragma once

#include "gif/RLEEncoder.h"

#include <algorithm>
#include <cstdint>

namespace gif::rle {

#define PAGELUX_HOT [[gnu::always_inline]] inline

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
inline constexpr SmallRunCosts kSmallRunCosts;

// TriangleCost, answered here for short runs when no table fills up.
PAGELUX_HOT int32_t RunCost(int32_t n, int32_t r) {
    if (n >= 0 && n < kSmallRuns && int64_t(n) < int64_t(r) * (r + 1) / 2) return kSmallRunCosts.k[n];
    return TRLEEncoder::TriangleCost(n, r);
}

template <class Sink>
struct RunCoder {
    Sink sink;
    // Fixed for the frame.
    int32_t maxRunCodes, widthBumpStart, clearAtStart, firstFree, clearCode, startWidth;
    // The decoder's table as the encoder tracks it.
    int32_t codeWidth;
    int32_t runPixel = -1;
    int32_t longestCodedRun = 0;
    int32_t codedRunPixel = 0;
    int32_t codesSinceClear = 0;
    int32_t clearAt = 0;
    int32_t widthBumpAt = 0;
    bool clearPending = false;

    PAGELUX_HOT void EmitClear() {
        widthBumpAt = widthBumpStart;
        clearAt = clearAtStart;
        codesSinceClear = 0;
        longestCodedRun = 0;
        clearPending = true;
        sink.Code(clearCode, codeWidth);
        codeWidth = startWidth;
    }

    PAGELUX_HOT void EmitCounted(int32_t code) {
        clearPending = false;
        sink.Code(code, codeWidth);
        ++codesSinceClear;
        if (codesSinceClear >= widthBumpAt) {
            widthBumpAt += 1 << codeWidth;
            ++codeWidth;
        }
        if (codesSinceClear >= clearAt) EmitClear();
    }

    // A Clear chosen before a run, so that the run starts the table afresh:
    // from here the codes depend on the pixels alone, which a sink that
    // splices parts of a frame wants to know.
    PAGELUX_HOT void ClearBeforeRun() {
        EmitClear();
        if constexpr (requires { sink.ClearedBeforeRun(); }) sink.ClearedBeforeRun();
    }

    // count times the same code, as that many EmitCounted. A sink that packs
    // codes in bulk takes many before the next width bump or Clear at once.
    PAGELUX_HOT void EmitRepeated(int32_t code, int32_t count) {
        if constexpr (requires { sink.Repeat(code, codeWidth, count); }) {
            constexpr int32_t kFewest = 8;  // fewer go as fast one by one
            while (count >= kFewest) {
                const int32_t alike = std::min({count, widthBumpAt - codesSinceClear, clearAt - codesSinceClear}) - 1;
                if (alike > 0) {
                    sink.Repeat(code, codeWidth, alike);
                    codesSinceClear += alike;
                    count -= alike;
                }
                EmitCounted(code);
                --count;
            }
        }
        for (; count > 0; --count) EmitCounted(code);
    }

    int32_t RunCode(int32_t length) const { return length == 1 ? runPixel : firstFree + length - 2; }
    PAGELUX_HOT void LiftClearLimit() { clearAt = maxRunCodes; }
    PAGELUX_HOT void RestoreClearLimit() {
        clearAt = clearAtStart;
        if (codesSinceClear >= clearAt) EmitClear();
    }

    PAGELUX_HOT void EndRun(int32_t n) {
        if (n == 1)
            EmitCounted(runPixel);
        else if (clearPending)
            RunAfterClear(n);
        else if (longestCodedRun > 1 && codedRunPixel == runPixel)
            RunFromTable(n);
        else
            RunByClearOrLiterals(n);
    }

    PAGELUX_HOT void RunAfterClear(int32_t n) {
        LiftClearLimit();
        codedRunPixel = runPixel;
        int32_t s = 1;
        while (n > 0) {
            if (s == 1) {
                longestCodedRun = 1;
                EmitCounted(runPixel);
                n -= 1;
            } else if (s <= n) {
                longestCodedRun = s;
                EmitCounted(firstFree + s - 2);
                n -= s;
            } else {
                ++longestCodedRun;
                EmitCounted(RunCode(n));
                n = 0;
            }
            s = codesSinceClear == 0 ? 1 : s + 1;
        }
        RestoreClearLimit();
    }

    PAGELUX_HOT void RunByClearOrLiterals(int32_t n) {
        // Up to four pixels, literals never cost more than a Clear and a run.
        if (n > 4 && RunCost(n, maxRunCodes) + 1 < n) {
            ClearBeforeRun();
            RunAfterClear(n);
            return;
        }
        for (int32_t i = 0; i < n; ++i) EmitCounted(runPixel);
    }

    PAGELUX_HOT void RunFromTable(int32_t n) {
        const int32_t length = longestCodedRun;
        int32_t full = n < length ? 0 : n / length;  // short runs spare the division
        int32_t rest = n < length ? n : n % length;
        int32_t extra = rest > 0 ? 1 : 0;
        if (maxRunCodes < full + codesSinceClear + extra) {
            full = maxRunCodes - codesSinceClear;
            rest = n - length * full;
            extra = RunCost(rest, maxRunCodes) + 1;
        }
        if (RunCost(n, maxRunCodes) + 1 < full + extra) {
            ClearBeforeRun();
            RunAfterClear(n);
            return;
        }
        LiftClearLimit();
        EmitRepeated(firstFree + length - 2, full);
        if (rest > 0) {
            if (clearPending)
                RunAfterClear(rest);
            else
                EmitCounted(RunCode(rest));
        }
        RestoreClearLimit();
    }
};

#undef PAGELUX_HOT

}  // namespace gif::rle
