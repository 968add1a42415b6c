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
#include "platform/Allocate.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>

namespace gif::rle {

constexpr int kStepRun = 32;  // the longest run a step covers
// A coded run longer than the run itself serves it as one of the run's own
// length would, so longest coded runs from 0 to kStepRun + 1 are the keys.
constexpr int kStepLongest = kStepRun + 2;
constexpr int kStepBits = 56;  // a step's codes fit one 64-bit packing

// A step's key: the count (exact for small codes, else whether it is 0), the
// longest coded run, whether the run is of that run's pixel, and the run's
// length. Keys are byte offsets into the table, ready to add; a step holds
// the next run's key but for its length, for a run of the coded run's pixel
// and for any other, so that the next lookup waits on this one only through
// a choice of the two.
// All zero is a step not made yet, so the table starts as zero pages.
struct alignas(32) RunStep {
    uint64_t codes;     // the codes in GIF bit order, 0 where a literal goes
    uint64_t literals;  // a 1 at the first bit of each literal
    uint32_t nextSame, nextOther;
    int16_t countBelow;  // the step holds while the count is below this (0: never)
    int16_t addCount;    // the count becomes (count & keepCount) + addCount
    int8_t keepCount;    // -1 or 0
    int8_t keepPixel;    // 0: the run's pixel becomes the coded run's pixel
    uint8_t bitCount;
    uint8_t made;  // 1 once made, plus 16 x the width of a Clear before the run
    int32_t ClearFirstWidth() const { return made >> 4; }
};
static_assert(sizeof(RunStep) == 32 && std::is_trivial_v<RunStep>);

// For codes that stay at their start width between runs, nearly every run
// changes nothing but the count: up to four pixels of another pixel than the
// coded run's are literals, and a run of the coded run's pixel is a few of
// its codes. Such a run's codes depend only on the longest coded run, not on
// the step before, so its lookup waits on no load; it holds while the count
// stays below the Clear limit.
struct alignas(32) QuickRun {
    uint64_t codes;     // as in RunStep
    uint64_t literals;  // as in RunStep
    uint32_t bitCount;
    int32_t codeCount;  // kNoQuickRun where the run changes more than the count
};
constexpr int32_t kNoQuickRun = 1 << 20;
// Rows of kStepRun lengths: another pixel, then the coded run's pixel for
// longest coded runs 2 to kStepRun + 1 (which serves any longer one too);
// row 1 is made but never used: a coded run of one pixel is never repeated.
constexpr int kQuickRows = kStepLongest;

// The frame's fixed numbers, all a function of the minimum code size; the
// encoder takes its own from here too.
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
    bool BigCodes() const { return !limits.SmallCodes(); }
    const RunLimits& Limits() const { return limits; }

    static size_t Index(int32_t countKey, int32_t longestKey, bool same, int32_t n) {
        return ((size_t(countKey) * kStepLongest + size_t(longestKey)) * 2 + size_t(same)) * kStepRun + size_t(n - 1);
    }
    // The key of a run of length 1 from this state, in bytes.
    uint32_t KeyOf(int32_t count, int32_t longest, bool same) const {
        return uint32_t(Index(std::min(count, limits.CountKeys() - 1), std::min(longest, kStepLongest - 1), same, 1) *
                        sizeof(RunStep));
    }
    static uint32_t RunPart(int32_t n) { return uint32_t(n - 1) * sizeof(RunStep); }
    // The longest coded run's part of a key, which is exact below kStepLongest - 1.
    static int32_t LongestKeyOf(uint32_t key) { return int32_t(key / (sizeof(RunStep) * kStepRun * 2) % kStepLongest); }

    const uint8_t* Bytes() const { return reinterpret_cast<const uint8_t*>(steps.get()); }
    const RunStep& Make(size_t key);

    // The quick runs of a run of the coded run's pixel (same) or of another,
    // for big codes only.
    const QuickRun* QuickRow(int32_t longest, bool same) const {
        return quick.get() + size_t(same && longest > 1 ? std::min(longest, kQuickRows - 1) : 0) * kStepRun;
    }

private:
    void MakeQuickRuns();

    RunLimits limits;
    platform::ZeroedArray<RunStep> steps;
    platform::ZeroedArray<QuickRun> quick;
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
// else by the plain decisions. While steps run, they keep the count and the
// next keys, which hold the longest coded run; the width, the limits and the
// pending Clear are settled before a plain decision and at the end of the
// frame.
//
// The coded run's pixel is kept one step late: codedRunPixel is its value
// before the last step, which replaced it with lastSet unless that is -1.
// Two runs in a row never share a pixel, so a run is of the coded run's
// pixel only if it was so before the last step, and the last step kept it;
// its key is nextSame then, and nextOther else.
//
// Steps leave longestCodedRun alone: the keys hold the longest coded run up
// to kStepLongest - 2, and a step never makes a longer one, so a longer one
// is still the value the plain decisions left.
//
// A sink that watches for a Clear before a run (see ClearBeforeRun) keeps
// runAt, the pixel where the run being coded starts, and is told the bit
// where each such Clear ends.
//
// With big codes, a run goes by its quick run where it has one, and the
// coder catches up after every step, so that the quick rows and the coded
// run's pixel are always those of the moment.
template <class Sink, bool Big>
struct SteppedCoder : RunCoder<Sink> {
    static constexpr bool kWatched = requires(Sink s) { s.ClearedBeforeRun(); };
    RunSteps* steps;
    const uint8_t* table;
    uint32_t nextSame = 0, nextOther = 0;
    int32_t lastSet = -1;
    const QuickRun* quickSame = nullptr;
    const QuickRun* quickOther = nullptr;
    int32_t quickLimit = 0;  // the count a quick run must stay below

    SteppedCoder(const RunCoder<Sink>& plain, RunSteps& s) : RunCoder<Sink>(plain), steps(&s), table(s.Bytes()) {
        Rekey();
    }
    // Steps are made on first use, so a coder that moves to another thread
    // takes that thread's own; their keys are the same.
    void UseSteps(RunSteps& s) {
        steps = &s;
        table = s.Bytes();
        if constexpr (Big) Requick();
    }

    int32_t CodedPixel() const { return lastSet < 0 ? this->codedRunPixel : lastSet; }
    int32_t Longest() const {
        const int32_t key = RunSteps::LongestKeyOf(nextOther);
        return key < kStepLongest - 1 ? key : this->longestCodedRun;
    }
    // Brings the coded run and its pixel up to date.
    void Catch() {
        this->codedRunPixel = CodedPixel();
        lastSet = -1;
        this->longestCodedRun = Longest();
    }
    // After anything but a step, with the state caught up: the next keys.
    void Rekey() {
        nextSame = steps->KeyOf(this->codesSinceClear, this->longestCodedRun, true);
        nextOther = steps->KeyOf(this->codesSinceClear, this->longestCodedRun, false);
        if constexpr (Big) Requick();
    }
    // A pending Clear makes the next run's codes depend on more than the
    // longest coded run, so no quick run serves it.
    void Requick() {
        quickSame = steps->QuickRow(this->longestCodedRun, true);
        quickOther = steps->QuickRow(this->longestCodedRun, false);
        quickLimit = this->codesSinceClear > 0 ? this->clearAtStart : 0;
    }
    void EmitClear() {
        RunCoder<Sink>::EmitClear();
        Rekey();
    }
    void FinishFrame() {
        Catch();
        Settle(*this);
    }

    [[gnu::always_inline]] void EndRun(int32_t n) {
        if constexpr (Big) {
            if (uint32_t(n - 1) < uint32_t(kStepRun)) [[likely]] {
                const QuickRun* row = this->runPixel == this->codedRunPixel ? quickSame : quickOther;
                if (TakeQuick(this->sink, this->codesSinceClear, row[n - 1], quickLimit, this->runPixel, n)) [[likely]]
                    return;
            }
        }
        StepOrPlainEndRun(n);
    }
    // A run that has no quick run, or a coder without them.
    [[gnu::always_inline]] void StepOrPlainEndRun(int32_t n) {
        if (uint32_t(n - 1) < uint32_t(kStepRun)) [[likely]] {
            const uint32_t key = (this->codedRunPixel == this->runPixel ? nextSame : nextOther) + RunSteps::RunPart(n);
            const RunStep& step = *reinterpret_cast<const RunStep*>(table + key);
            if (this->codesSinceClear < step.countBelow) [[likely]] {
                Take(step, n);
                return;
            }
            if (!step.made) {
                const RunStep& made = steps->Make(key / sizeof(RunStep));
                if (this->codesSinceClear < made.countBelow) {
                    Take(made, n);
                    return;
                }
            }
        }
        Catch();
        RunCoder<Sink> copy = *this;
        PlainEndRun(copy, n);
        static_cast<RunCoder<Sink>&>(*this) = copy;
        Rekey();
        if constexpr (kWatched) this->sink.runAt += n;
    }

    // The runs of a block of 64 pixels from scan, whose starts are the set
    // bits of starts, for big codes: those with a quick run in a tight loop
    // over a few locals, any other by EndRun out of line, so that the loop
    // keeps its values in registers. Returns where the run in progress at
    // the end begins.
    [[gnu::always_inline]] const uint8_t* QuickBlock(const uint8_t* scan, uint64_t starts,
                                                     const uint8_t* start) requires Big {
        while (starts != 0) {
            Sink sink = this->sink;
            int32_t count = this->codesSinceClear, runPixel = this->runPixel;
            const int32_t coded = this->codedRunPixel, limit = quickLimit;
            const QuickRun* const same = quickSame;
            const QuickRun* const other = quickOther;
            const uint8_t* next = start;
            for (; starts != 0; starts &= starts - 1) {
                next = scan + std::countr_zero(starts);
                const int32_t n = int32_t(next - start);
                if (uint32_t(n - 1) >= uint32_t(kStepRun)) break;
                if (!TakeQuick(sink, count, (runPixel == coded ? same : other)[n - 1], limit, runPixel, n)) break;
                runPixel = *next;
                start = next;
            }
            this->sink = sink;
            this->codesSinceClear = count;
            this->runPixel = runPixel;
            if (starts == 0) break;
            OtherEndRun(int32_t(next - start));
            this->runPixel = *next;
            start = next;
            starts &= starts - 1;
        }
        return start;
    }
    [[gnu::noinline]] void OtherEndRun(int32_t n) { StepOrPlainEndRun(n); }

    // A run of n pixels by its quick run q, if the count stays below limit.
    [[gnu::always_inline]] static bool TakeQuick(Sink& sink, int32_t& count, const QuickRun& q, int32_t limit,
                                                 int32_t runPixel, int32_t n) {
        if (count + q.codeCount >= limit) return false;
        if constexpr (kWatched) sink.runAt += n;
        sink.Bits(q.codes | uint64_t(uint32_t(runPixel)) * q.literals, q.bitCount);
        count += q.codeCount;
        return true;
    }

    [[gnu::always_inline]] void Take(const RunStep& step, int32_t n) {
        if constexpr (kWatched) {
            if (step.ClearFirstWidth() != 0) [[unlikely]]
                this->sink.ClearedAt(this->sink.BitOffset() + uint64_t(step.ClearFirstWidth()));
            this->sink.runAt += n;
        }
        this->sink.Bits(step.codes | uint64_t(uint32_t(this->runPixel)) * step.literals, step.bitCount);
        this->codesSinceClear = (this->codesSinceClear & step.keepCount) + step.addCount;
        this->codedRunPixel = CodedPixel();
        lastSet = this->runPixel | step.keepPixel;
        nextSame = step.nextSame;
        nextOther = step.nextOther;
        if constexpr (Big) {
            Catch();
            Rekey();
        }
    }

    // count pixels from p, each a run of one, when the width stays at its
    // start: literals, and a Clear after every clearAtStart codes.
    static constexpr bool TakesLiterals() { return Big; }
    void Literals(const uint8_t* p, int32_t count) {
        Catch();
        if constexpr (kWatched) this->sink.runAt += count;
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
