// What the run coder does with a short run, remembered. Between two runs the
// coder's whole state is its codes since the last Clear, the longest run it
// has coded and that run's pixel: the code width, the width and Clear limits
// and the pending Clear all follow from the count. So a run of n pixels,
// taken from a state, always gives the same codes, in which only the literals
// carry the pixel value, and the same next state. A step holds that outcome,
// worked out once by the plain coder itself, for runs of up to kStepRun
// pixels; a frame then costs a lookup and one bit packing per run.
#pragma once

#include "gif/RLERunCoder.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

namespace gif::rle {

constexpr int kStepRun = 16;  // the longest run a step covers
// A coded run longer than the run itself serves it as one of the run's own
// length would, so longest coded runs from 2 to kStepRun + 1 are the keys.
constexpr int kStepLongest = kStepRun + 2;
constexpr int kStepBits = 56;    // a step's codes fit one 64-bit packing
constexpr int16_t kUnmade = -2;  // maxCodes of a step not worked out yet
constexpr int16_t kUnusable = -1;

// The keep fields are -1 to keep a field, 0 to replace it, so that a step is
// taken without a branch. Keys are byte offsets into the table, ready to add.
struct alignas(32) RunStep {
    uint64_t codes = 0;           // the codes in GIF bit order, 0 where a literal goes
    uint64_t literals = 0;        // a 1 at the first bit of each literal
    uint32_t nextCountKey = 0;    // the count's part of the next run's key
    uint16_t nextLongestKey = 0;  // the longest coded run's part, for a run of its pixel
    int16_t maxCodes = kUnmade;   // the step holds while the count is at most this
    int16_t addCount = 0;         // the count becomes (count & keepCount) + addCount
    int8_t keepCount = 0;
    int8_t keepLongest = 0;  // the longest coded run and its key part stay
    int8_t keepPixel = 0;    // 0: the run's pixel becomes the coded run's pixel
    uint8_t bitCount = 0;
    uint8_t longest = 0;
};
static_assert(sizeof(RunStep) == 32);

// The frame's fixed numbers, all a function of the minimum code size.
struct RunLimits {
    int32_t maxRunCodes, widthBumpStart, clearAtStart, firstFree, clearCode, startWidth;
    // Below 4 bits the Clear limit lies past the first width bump, so the
    // width varies between runs and the count is part of every step's key;
    // above, the width stays at its start until the Clear, and a step only
    // needs to know whether a Clear is pending.
    bool SmallCodes() const { return clearAtStart >= widthBumpStart; }
    int32_t CountKeys() const { return SmallCodes() ? clearAtStart : 2; }
};

RunLimits LimitsFor(int32_t minCodeSize);

class RunSteps {
public:
    explicit RunSteps(int32_t minCodeSize);
    const RunLimits& Limits() const { return limits; }

    static size_t Key(int32_t countKey, int32_t longestKey, int32_t n) {
        return (size_t(countKey) * kStepLongest + size_t(longestKey)) * kStepRun + size_t(n - 1);
    }
    // The parts of a key in bytes: the count's, the longest coded run's, the run's.
    uint32_t CountPart(int32_t count) const {
        return uint32_t(std::min(count, limits.CountKeys() - 1)) * (kStepLongest * kStepRun * sizeof(RunStep));
    }
    static uint32_t LongestPart(int32_t longest) {
        return uint32_t(longest > 1 ? std::min(longest, kStepLongest - 1) : 0) * (kStepRun * sizeof(RunStep));
    }
    static uint32_t RunPart(int32_t n) { return uint32_t(n - 1) * sizeof(RunStep); }

    const uint8_t* Bytes() const { return reinterpret_cast<const uint8_t*>(steps.get()); }
    const RunStep& Make(size_t key);

private:
    RunLimits limits;
    std::unique_ptr<RunStep[]> steps;
};

// This thread's steps for a minimum code size of 2 to 8, made on first use
// and kept: they depend on nothing else.
RunSteps& ThreadRunSteps(int32_t minCodeSize);

// Sets the coder's width, limits and pending Clear from its count, as they
// stand between two runs.
template <class Sink>
void Settle(RunCoder<Sink>& c) {
    c.clearPending = c.codesSinceClear == 0;
    c.clearAt = c.clearAtStart;
    c.codeWidth = c.startWidth;
    c.widthBumpAt = c.widthBumpStart;
    while (c.codesSinceClear >= c.widthBumpAt) {
        c.widthBumpAt += 1 << c.codeWidth;
        ++c.codeWidth;
    }
}

// The plain decisions for one run, on a copy of the stepped coder's state, so
// that the state itself never leaves registers.
template <class Sink>
[[gnu::noinline]] void PlainEndRun(RunCoder<Sink>& c, int32_t n) {
    Settle(c);
    c.EndRun(n);
}

// The run coder on its direct road: short runs go by their steps, everything
// else by the plain decisions. While steps run, the count, the longest coded
// run and its pixel are kept, with the parts of the next key; the width,
// the limits and the pending Clear are settled before a plain decision and at
// the end of the frame.
template <class Sink>
struct SteppedCoder : RunCoder<Sink> {
    RunSteps& steps;
    const uint8_t* table;
    uint32_t countPart = 0, longestPart = 0;
    bool bigCodes;

    SteppedCoder(const RunCoder<Sink>& plain, RunSteps& s)
        : RunCoder<Sink>(plain), steps(s), table(s.Bytes()), bigCodes(!s.Limits().SmallCodes()) {
        Rekey();
    }

    void Rekey() {
        countPart = steps.CountPart(this->codesSinceClear);
        longestPart = RunSteps::LongestPart(this->longestCodedRun);
    }
    void EmitClear() {
        RunCoder<Sink>::EmitClear();
        Rekey();
    }
    void FinishFrame() { Settle(*this); }

    [[gnu::always_inline]] void EndRun(int32_t n) {
        if (uint32_t(n - 1) < uint32_t(kStepRun)) [[likely]] {
            // The longest coded run counts only for a run of its own pixel.
            const uint32_t same = -uint32_t(this->codedRunPixel == this->runPixel);
            const uint32_t key = countPart + (longestPart & same) + RunSteps::RunPart(n);
            const RunStep& step = *reinterpret_cast<const RunStep*>(table + key);
            if (this->codesSinceClear <= step.maxCodes) [[likely]] {
                Take(step);
                return;
            }
            if (step.maxCodes == kUnmade) {
                const RunStep& made = steps.Make(key / sizeof(RunStep));
                if (this->codesSinceClear <= made.maxCodes) {
                    Take(made);
                    return;
                }
            }
        }
        RunCoder<Sink> copy = *this;
        PlainEndRun(copy, n);
        static_cast<RunCoder<Sink>&>(*this) = copy;
        Rekey();
    }

    [[gnu::always_inline]] void Take(const RunStep& step) {
        this->sink.Bits(step.codes | uint64_t(uint32_t(this->runPixel)) * step.literals, step.bitCount);
        this->codesSinceClear = (this->codesSinceClear & step.keepCount) + step.addCount;
        const bool keepsLongest = step.keepLongest != 0;
        this->longestCodedRun = keepsLongest ? this->longestCodedRun : step.longest;
        longestPart = keepsLongest ? longestPart : step.nextLongestKey;
        this->codedRunPixel = step.keepPixel != 0 ? this->codedRunPixel : this->runPixel;
        countPart = step.nextCountKey;
    }

    // count pixels from p, each a run of one, when the width stays at its
    // start: literals, and a Clear after every clearAtStart codes.
    bool TakesLiterals() const { return bigCodes; }
    void Literals(const uint8_t* p, int32_t count) {
        const uint32_t w = uint32_t(this->startWidth);
        while (count > 0) {
            int32_t m = std::min(count, this->clearAtStart - this->codesSinceClear);
            this->codesSinceClear += m;
            count -= m;
            for (; m >= 8; m -= 6, p += 6) {  // six at a time from an eight-byte load
                uint64_t x;
                std::memcpy(&x, p, 8);
                uint64_t v = 0;
                for (uint32_t j = 0; j < 6; ++j) v |= ((x >> (8 * j)) & 0xFF) << (w * j);
                this->sink.Bits(v, 6 * w);
            }
            for (; m > 0; --m, ++p) this->sink.Bits(*p, w);
            if (this->codesSinceClear == this->clearAtStart) {
                this->sink.Bits(uint64_t(this->clearCode), w);
                this->codesSinceClear = 0;
                this->longestCodedRun = 0;
            }
        }
        Rekey();
    }
};

}  // namespace gif::rle
