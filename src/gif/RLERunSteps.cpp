#include "gif/RLERunSteps.h"

#include "platform/Allocate.h"

#include <array>

namespace gif::rle {

namespace {

constexpr int32_t kPixel = 0;        // the run's pixel while a step is worked out
constexpr int32_t kOtherPixel = -2;  // a coded run pixel that is no pixel

// Takes the plain coder's codes down: literals (the code kPixel) as marks,
// the rest as bits.
struct RecordingSink {
    int32_t clearCode;
    uint64_t codes = 0, literals = 0;
    uint32_t bitCount = 0;
    int32_t count = 0;
    int32_t firstClear = -1;      // the number of codes before the first Clear
    int32_t lastWidth = 0;        // of the code sent last
    int32_t clearFirstWidth = 0;  // the width of a Clear before the run, or 0

    void Code(int32_t code, int32_t width) {
        if (code == clearCode && firstClear < 0) firstClear = count;
        lastWidth = width;
        if (bitCount + uint32_t(width) <= uint32_t(kStepBits)) {
            if (code == kPixel)
                literals |= uint64_t(1) << bitCount;
            else
                codes |= uint64_t(uint32_t(code)) << bitCount;
        }
        bitCount += uint32_t(width);
        ++count;
    }
    // The coder's word that the Clear just sent came before the run.
    void ClearedBeforeRun() { clearFirstWidth = lastWidth; }
    void Flush() {}
};

// A step that the plain decisions must take instead.
const RunStep& Unusable(RunStep& step) {
    step = RunStep{};
    step.made = 1;
    return step;
}

// The plain coder between two runs, from a count, a longest coded run and
// whether the next run is of that run's pixel, about to code a run of kPixel.
RunCoder<RecordingSink> Recorder(const RunLimits& limits, int32_t count, int32_t longest, bool same) {
    RunCoder<RecordingSink> c{RecordingSink{limits.clearCode},
                              limits.maxRunCodes,
                              limits.widthBumpStart,
                              limits.clearAtStart,
                              limits.firstFree,
                              limits.clearCode,
                              limits.startWidth,
                              limits.startWidth};
    c.codesSinceClear = count;
    Settle(c);
    c.runPixel = kPixel;
    c.longestCodedRun = longest;
    c.codedRunPixel = same ? kPixel : kOtherPixel;
    return c;
}

}  // namespace

RunLimits LimitsFor(int32_t minCodeSize) {
    const int32_t clear = 1 << minCodeSize;
    return RunLimits{4095 - (clear + 2), clear - 1, minCodeSize <= 3 ? 9 : clear - 2,
                     clear + 2,          clear,     minCodeSize + 1};
}

RunSteps::RunSteps(int32_t minCodeSize) : limits(LimitsFor(minCodeSize)) {
    const size_t size = RunSteps::Index(limits.CountKeys(), 0, false, 1);
    steps = platform::AllocateZeroed<RunStep>(size);  // all unmade
    if (!limits.SmallCodes()) MakeQuickRuns();
}

void RunSteps::MakeQuickRuns() {
    quick = platform::AllocateZeroed<QuickRun>(size_t(kQuickRows) * kStepRun);
    for (int32_t row = 0; row < kQuickRows; ++row)
        for (int32_t n = 1; n <= kStepRun; ++n) {
            // From a count of 1, far from both limits: the codes are those
            // of any count the run keeps below the Clear limit.
            const bool same = row > 0;
            RunCoder<RecordingSink> c = Recorder(limits, 1, row, same);
            c.EndRun(n);
            QuickRun& q = quick[size_t(row) * kStepRun + size_t(n - 1)];
            q.codeCount = kNoQuickRun;
            const bool countOnly = c.longestCodedRun == row && c.codedRunPixel == (same ? kPixel : kOtherPixel);
            if (c.sink.firstClear >= 0 || !countOnly || c.sink.bitCount > uint32_t(kStepBits)) continue;
            q.codes = c.sink.codes;
            q.literals = c.sink.literals;
            q.bitCount = c.sink.bitCount;
            q.codeCount = c.sink.count;
        }
}

const RunStep& RunSteps::Make(size_t key) {
    RunStep& step = steps[key];
    step = RunStep{};
    step.made = 1;
    const int32_t n = int32_t(key % kStepRun) + 1;
    const bool same = (key / kStepRun) % 2 != 0;
    const int32_t longestKey = int32_t(key / kStepRun / 2 % kStepLongest);
    const int32_t countKey = int32_t(key / kStepRun / 2 / kStepLongest);

    RunCoder<RecordingSink> c = Recorder(limits, countKey, longestKey, same);
    c.EndRun(n);
    const RecordingSink& sink = c.sink;
    if (sink.bitCount > uint32_t(kStepBits)) return step;

    const bool cleared = sink.firstClear >= 0;
    // The count after the step is its own where the key held the count
    // itself (small codes, or a pending Clear) or where the step makes a
    // Clear; otherwise it grows by the codes the step sends.
    const bool exactCount = limits.SmallCodes() || countKey == 0;
    const bool ownCount = exactCount || cleared;
    step.addCount = int16_t(ownCount ? c.codesSinceClear : c.codesSinceClear - countKey);
    if (exactCount) {
        step.countBelow = int16_t(countKey + 1);
    } else {
        // Worked out from a count of 1, the step holds for any count at
        // which its codes before a Clear reach neither Clear limit nor width
        // bump, as they did not from 1.
        const int32_t before = cleared ? sink.firstClear : sink.count;
        const int32_t most = limits.clearAtStart - 1 - before;
        if (most < countKey) return Unusable(step);
        step.countBelow = int16_t(most + 1);
    }
    step.made = uint8_t(1 | sink.clearFirstWidth << 4);
    step.codes = sink.codes;
    step.literals = sink.literals;
    step.bitCount = uint8_t(sink.bitCount);
    // Only a pending Clear or one the step makes lets the run become a new
    // coded run; otherwise the longest coded run stays the one before,
    // whatever the key stood for.
    const bool keepsLongest = countKey > 0 && !cleared;
    // A step never makes a coded run as long as the last key for one.
    if (!keepsLongest && c.longestCodedRun >= kStepLongest - 1) return Unusable(step);
    step.keepCount = ownCount ? 0 : -1;
    const bool setsPixel = c.codedRunPixel == kPixel && !same;
    step.keepPixel = setsPixel ? 0 : -1;
    // A count that grew from 1 or more stays at 1 or more, and so does the
    // count's part of the key of big codes.
    const int32_t nextCount = ownCount ? c.codesSinceClear : countKey + step.addCount;
    const int32_t nextLongest = keepsLongest ? longestKey : c.longestCodedRun;
    step.nextOther = KeyOf(nextCount, nextLongest, false);
    // After a step that made the run's pixel the coded run's, the next run
    // is of another pixel.
    step.nextSame = setsPixel ? step.nextOther : KeyOf(nextCount, nextLongest, true);
    return step;
}

RunSteps& ThreadRunSteps(int32_t minCodeSize) {
    thread_local std::array<std::unique_ptr<RunSteps>, 9> tables;
    auto& table = tables[size_t(minCodeSize)];
    if (!table) table = std::make_unique<RunSteps>(minCodeSize);
    return *table;
}

}  // namespace gif::rle
