#include "gif/RLEEncoder.h"

#include "gif/RLERunSteps.h"
#include "gif/RLESplit.h"
#include "gif/RLEStretch.h"

#include <cmath>
#include <memory>
#include <typeinfo>

namespace gif {

namespace rle {

// Every code through the encoder's virtual EmitCode, at the coder's width.
struct HookSink {
    TRLEEncoder& encoder;
    void Code(int32_t code, int32_t width) {
        encoder.CodeWidth = width;
        encoder.EmitCode(code);
    }
    void MakeRoom() {}
    void Flush() {}
};

// The whole frame with the coder's and the sink's state in locals; both
// are handed back at the end. Made wraps the plain coder for its road.
template <class Sink, class Made>
Sink EncodeFrameWith(TRLEEncoder& e, Sink sink, Made made) {
    auto coder = made(CoderOf(e, sink));
    coder.EmitClear();
    coder.runPixel = -1;
    int32_t n = 0;
    const size_t width = size_t(e.FrameWidth);
    const uint8_t* pixels = e.PixelData;
    if (!e.IsInterlaced) {
        EncodeStretch(coder, pixels, pixels + width * size_t(e.FrameHeight), e.ColorLimit, n);
    } else {
        static const int kStep[4] = {8, 8, 4, 2};
        static const int kStart[4] = {0, 4, 2, 1};
        for (int pass = 0; pass < 4; ++pass)
            for (int row = kStart[pass]; row < e.FrameHeight; row += kStep[pass])
                EncodeStretch(coder, pixels + size_t(row) * width, pixels + size_t(row + 1) * width, e.ColorLimit, n);
    }
    coder.sink.MakeRoom();
    coder.EndRun(n);
    if constexpr (requires { coder.FinishFrame(); }) coder.FinishFrame();
    coder.sink.Flush();
    StoreInto(e, coder);
    return coder.sink;
}

template <bool Big>
DirectSink<TGIFWriter> EncodeBySteps(TRLEEncoder& e, const DirectSink<TGIFWriter>& sink, RunSteps& steps) {
    return EncodeFrameWith(e, sink,
                           [&](const auto& plain) { return SteppedCoder<DirectSink<TGIFWriter>, Big>(plain, steps); });
}

}  // namespace rle

void TRLEEncoder::EncodePixels() {
    const rle::RunLimits limits = rle::LimitsFor(MinCodeSize);
    WidthBumpStart = limits.widthBumpStart;
    ClearAtStart = limits.clearAtStart;
    MaxRunCodes = limits.maxRunCodes;
    // A subclass may watch every code; steps are kept for code sizes up to 8.
    if (typeid(*this) != typeid(TRLEEncoder) || MinCodeSize > 8) {
        rle::HookSink sink{*this};
        rle::EncodeFrameWith(*this, sink, [](const auto& plain) { return plain; });
        return;
    }
    if (rle::EncodeInParts(*this)) return;
    // The code bytes gather in memory the thread keeps from frame to frame.
    thread_local const auto buffer = std::make_unique_for_overwrite<uint8_t[]>(rle::kOutBytes + rle::kRoomBytes + 16);
    rle::RunSteps& steps = rle::ThreadRunSteps(MinCodeSize);
    const rle::DirectSink<TGIFWriter> start{BlockWriter, buffer.get()};
    const rle::DirectSink<TGIFWriter> sink = steps.BigCodes() ? rle::EncodeBySteps<true>(*this, start, steps)
                                                              : rle::EncodeBySteps<false>(*this, start, steps);
    // The End code follows through the plain road with the bits left over.
    BitBuffer = uint32_t(sink.bits);
    BitCount = int32_t(sink.bitCount);
}

void TRLEEncoder::EmitClear() {
    rle::HookSink sink{*this};
    auto coder = rle::CoderOf(*this, sink);
    coder.EmitClear();
    rle::StoreInto(*this, coder);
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
    if (n >= 0 && n < rle::kSmallRuns && int64_t(n) < int64_t(r) * (r + 1) / 2) return rle::kSmallRunCosts.k[n];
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

}  // namespace gif
