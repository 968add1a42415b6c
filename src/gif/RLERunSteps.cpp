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
    int32_t firstClear = -1;  // the number of codes before the first Clear

    void Code(int32_t code, int32_t width) {
        if (code == clearCode && firstClear < 0) firstClear = count;
        if (bitCount + uint32_t(width) <= uint32_t(kStepBits)) {
            if (code == kPixel)
                literals |= uint64_t(1) << bitCount;
            else
                codes |= uint64_t(uint32_t(code)) << bitCount;
        }
        bitCount += uint32_t(width);
        ++count;
    }
    void Flush() {}
};

}  // namespace

RunLimits LimitsFor(int32_t minCodeSize) {
    const int32_t clear = 1 << minCodeSize;
    return RunLimits{4095 - (clear + 2), clear - 1, minCodeSize <= 3 ? 9 : clear - 2,
                     clear + 2,          clear,     minCodeSize + 1};
}

RunSteps::RunSteps(int32_t minCodeSize) : limits(LimitsFor(minCodeSize)) {
    const size_t size = RunSteps::Key(limits.CountKeys(), 0, 1);
    steps = platform::AllocateArray<RunStep>(size);  // all unmade
}

const RunStep& RunSteps::Make(size_t key) {
    RunStep& step = steps[key];
    step = RunStep{};
    step.maxCodes = kUnusable;
    const int32_t n = int32_t(key % kStepRun) + 1;
    const int32_t longestKey = int32_t(key / kStepRun % kStepLongest);
    const int32_t countKey = int32_t(key / kStepRun / kStepLongest);
    if (longestKey == 1) return step;  // no key: a run of 1 is no coded run

    RunCoder<RecordingSink> c{RecordingSink{limits.clearCode},
                              limits.maxRunCodes,
                              limits.widthBumpStart,
                              limits.clearAtStart,
                              limits.firstFree,
                              limits.clearCode,
                              limits.startWidth,
                              limits.startWidth};
    c.codesSinceClear = countKey;
    Settle(c);
    c.runPixel = kPixel;
    c.longestCodedRun = longestKey;
    c.codedRunPixel = longestKey > 0 ? kPixel : kOtherPixel;
    c.EndRun(n);
    const RecordingSink& sink = c.sink;
    if (sink.bitCount > uint32_t(kStepBits)) return step;

    const bool cleared = sink.firstClear >= 0;
    // The count after the step is its own where the key held the count
    // itself (small codes, or a pending Clear) or where the step makes a
    // Clear; otherwise it grows by the codes the step sends.
    const bool exactCount = limits.SmallCodes() || countKey == 0;
    const bool ownCount = exactCount || cleared;
    step.keepCount = ownCount ? 0 : -1;
    step.addCount = int16_t(ownCount ? c.codesSinceClear : c.codesSinceClear - countKey);
    if (exactCount) {
        step.maxCodes = int16_t(countKey);
    } else {
        // Worked out from a count of 1, the step holds for any count at
        // which its codes before a Clear reach neither Clear limit nor width
        // bump, as they did not from 1.
        const int32_t before = cleared ? sink.firstClear : sink.count;
        const int32_t most = limits.clearAtStart - 1 - before;
        if (most < countKey) return step = RunStep{.maxCodes = kUnusable};
        step.maxCodes = int16_t(most);
    }
    step.codes = sink.codes;
    step.literals = sink.literals;
    step.bitCount = uint8_t(sink.bitCount);
    // Only a pending Clear or one the step makes lets the run become a new
    // coded run; otherwise the longest coded run stays the one before,
    // whatever the key stood for.
    const bool keepsLongest = countKey > 0 && !cleared;
    step.keepLongest = keepsLongest ? -1 : 0;
    step.longest = uint8_t(keepsLongest ? 0 : c.longestCodedRun);
    step.nextLongestKey = uint16_t(keepsLongest ? 0 : LongestPart(c.longestCodedRun));
    step.keepPixel = c.codedRunPixel == kPixel ? 0 : -1;
    // A count that grew from 1 or more stays at 1 or more, and so does the
    // count's part of the key of big codes.
    step.nextCountKey = CountPart(step.keepCount == 0 ? c.codesSinceClear : countKey + step.addCount);
    return step;
}

RunSteps& ThreadRunSteps(int32_t minCodeSize) {
    thread_local std::array<std::unique_ptr<RunSteps>, 9> tables;
    auto& table = tables[size_t(minCodeSize)];
    if (!table) table = std::make_unique<RunSteps>(minCodeSize);
    return *table;
}

}  // namespace gif::rle
