// Direct access to bitmap rows: a reader over an existing bitmap in a chosen
// pixel format, and a writer that builds an 8- or 24-bit device-independent
// bitmap in memory and hands it to a bitmap in one load.
#pragma once

#include "gif/GIFTypes.h"
#include "platform/Graphics.h"

#include <cstdint>
#include <memory>

namespace gif {

class TDIB {
public:
    TDIB(platform::TBitmap& bitmap, platform::TPixelFormat format) : TargetBitmap(bitmap), TargetFormat(format) {}
    virtual ~TDIB() = default;
    TDIB(const TDIB&) = delete;
    TDIB& operator=(const TDIB&) = delete;

    // Row 0 is the top row of the picture.
    virtual uint8_t* RowAddress(int row) = 0;

    platform::TBitmap& TargetBitmap;  // not owned
    platform::TPixelFormat TargetFormat;
};

// Converts the bitmap to the format on construction; it stays converted.
class TDIBReader : public TDIB {
public:
    TDIBReader(platform::TBitmap& bitmap, platform::TPixelFormat format);
    uint8_t* RowAddress(int row) override { return TargetBitmap.ScanLine(row); }
};

class TDIBWriter : public TDIB {
public:
    TDIBWriter(platform::TBitmap& bitmap, platform::TPixelFormat format, int width, int height,
               platform::HPALETTE palette);
    ~TDIBWriter() override;

    uint8_t* RowAddress(int row) override;
    // Hands the finished image to the bitmap and frees the blocks. Freeing the
    // writer without it (on a failure road) discards the image.
    void Close();

    static int RowBytes(int width, int bits, int alignment) {
        return int((int64_t(width) * bits + alignment - 1) / alignment * alignment / 8);
    }

    std::unique_ptr<uint8_t[]> InfoBlock;
    std::unique_ptr<uint8_t[]> PixelBlock;
    uint32_t InfoSize = 0;
    uint32_t PixelBlockSize = 0;
    platform::HPALETTE SourcePalette;  // not owned
    int32_t DIBRows;
    int32_t DIBColumns;

private:
    int Bits() const { return TargetFormat == platform::pf8bit ? 8 : 24; }
    void EnsureDIB();
    void BuildDIB();
    void ReleaseDIB();
    void CommitToBitmap();
};

}  // namespace gif
