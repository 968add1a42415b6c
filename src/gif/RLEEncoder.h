// Run-length GIF encoder: no string table. Pixel values go out as literal
// codes, and a run of one value is coded with the codes that any GIF decoder's
// table is known to hold for runs of that value after a Clear code.
#pragma once

#include "gif/GIFEncoder.h"

namespace gif {

namespace rle {
struct HookSink;
}  // namespace rle

class TRLEEncoder : public TGIFEncoder {
public:
    int32_t MaxRunCodes = 0;
    int32_t WidthBumpStart = 0;
    int32_t ClearAtStart = 0;
    int32_t RunPixel = -1;
    int32_t LongestCodedRun = 0;
    int32_t CodedRunPixel = 0;
    int32_t CodesSinceClear = 0;
    int32_t ClearAt = 0;
    int32_t WidthBumpAt = 0;
    // A frame of at least three times SplitPixels pixels, not interlaced,
    // is coded in parts of at least SplitPixels on the shared worker
    // threads, one part a thread; SplitParts above 0 sets the parts (tests).
    // The codes are the same. 0 keeps every frame on the calling thread.
    int64_t SplitPixels = int64_t(1) << 16;
    int32_t SplitParts = 0;

    // Codes needed for a run of n equal pixels right after a Clear code when
    // r codes fit in a table.
    static int32_t TriangleCost(int32_t n, int32_t r);
    static int32_t IntegerSqrt(int32_t x);

protected:
    void EmitClear() override;
    void EncodePixels() override;

private:
    friend struct rle::HookSink;
};

}  // namespace gif
