// Run-length GIF encoder: no string table. Pixel values go out as literal
// codes, and a run of one value is coded with the codes that any GIF decoder's
// table is known to hold for runs of that value after a Clear code.
#pragma once

#include "gif/GIFEncoder.h"

#include <cstring>
#include <memory>

namespace gif {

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

    // Codes needed for a run of n equal pixels right after a Clear code when
    // r codes fit in a table.
    static int32_t TriangleCost(int32_t n, int32_t r);
    static int32_t IntegerSqrt(int32_t x);

protected:
    void EmitClear() override;
    void EncodePixels() override;

private:
    // Codes through the virtual EmitCode, one pixel at a time: what a
    // subclass that watches the hooks gets.
    void EncodeThroughHooks();
    // The same codes with runs found a word at a time and codes packed 64
    // bits at a time into a buffer that goes out in bulk.
    void EncodeDirect();
    void EncodeStretch(const uint8_t* p, const uint8_t* end, int32_t& n);
    void Send(int code) {
        if (direct_)
            PackDirect(uint32_t(code));
        else
            EmitCode(code);
    }
    void PackDirect(uint32_t code) {
        bits_ |= uint64_t(code) << bitCount_;
        bitCount_ += uint32_t(CodeWidth);
        std::memcpy(out_, &bits_, 8);
        const uint32_t whole = bitCount_ >> 3;
        out_ += whole;
        bits_ >>= whole * 8;
        bitCount_ &= 7;
        if (out_ >= buffer_ + kOutBytes) FlushDirect();
    }
    void FlushDirect();
    void EmitCounted(int code);
    void EndRun(int32_t n);
    void RunAfterClear(int32_t n);
    void RunFromTable(int32_t n);
    void RunByClearOrLiterals(int32_t n);
    void LiftClearLimit() { ClearAt = MaxRunCodes; }
    void RestoreClearLimit();
    int RunCode(int32_t length) const { return length == 1 ? RunPixel : FirstFreeCode + length - 2; }

    static constexpr size_t kOutBytes = 8192;
    bool direct_ = false;
    uint64_t bits_ = 0;
    uint32_t bitCount_ = 0;
    uint8_t* out_ = nullptr;
    std::unique_ptr<uint8_t[]> buffer_owner_;
    uint8_t* buffer_ = nullptr;
};

}  // namespace gif
