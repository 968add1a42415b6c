// Picture classes: the picture base with change and progress notification,
// bitmaps with pixel formats and scan lines, a minimal icon and metafile, and
// the picture holder with its registry of file formats.
#pragma once

#include "platform/Allocate.h"
#include "platform/Palette.h"
#include "platform/Persistent.h"
#include "platform/Streams.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

using ColorKey = uint32_t;  // 0x00BBGGRR
constexpr ColorKey clNone = 0x1FFFFFFF;
constexpr ColorKey clDefault = 0x20000000;
constexpr ColorKey clBlack = 0x000000;
constexpr ColorKey clWhite = 0xFFFFFF;

struct TRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
};

// The largest bitmap: 65535 pixels a side (a GIF's own limit) and 2^28 pixels
// in all (256 megapixels, 1 GB at 32 bits per pixel). Anything that makes a
// bitmap from outside numbers (a page size, a file's header) checks against
// these, so its message and the bitmap's agree.
constexpr int kMaxBitmapSide = 65535;
constexpr int64_t kMaxBitmapPixels = int64_t(1) << 28;
constexpr const char* sBitmapLimits = "at most 65535 pixels a side and 256 megapixels in all";

// True when a bitmap of this size can be made (0 x 0 included).
constexpr bool BitmapSizeFits(int64_t width, int64_t height) {
    return width >= 0 && height >= 0 && width <= kMaxBitmapSide && height <= kMaxBitmapSide &&
           width * height <= kMaxBitmapPixels;
}

enum class TProgressStage { psStarting, psRunning, psEnding };

using TNotifyEvent = std::function<void(TObject* sender)>;
using TProgressEvent = std::function<void(TObject* sender, TProgressStage stage, uint8_t percent, bool redraw,
                                          const TRect& rect, const std::string& message)>;

class TCanvas;

class TGraphic : public TPersistent {
public:
    std::string ClassName() const override { return "TGraphic"; }

    virtual bool Empty() const = 0;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    virtual void SetWidth(int width) = 0;
    virtual void SetHeight(int height) = 0;
    virtual bool Equals(const TGraphic* other) const { return other == this; }

    virtual void SaveToStream(TStream& stream) = 0;
    virtual void LoadFromStream(TStream& stream);
    // Creates (or empties) the file, writes the picture into it, and closes
    // it also when writing fails.
    void SaveToFile(const std::string& fileName);
    void LoadFromFile(const std::string& fileName);

    // Draws the picture with its top-left corner at rect's.
    virtual void Draw(TCanvas& canvas, const TRect& rect) const = 0;

    virtual HPALETTE Palette() { return nullptr; }
    virtual void SetPalette(HPALETTE) {}
    virtual bool Transparent() const { return transparent_; }
    virtual void SetTransparent(bool value) { transparent_ = value; }

    TNotifyEvent OnChange;
    TProgressEvent OnProgress;
    bool PaletteModified = false;

    void Changed() {
        if (OnChange) OnChange(this);
    }
    void Progress(TObject* sender, TProgressStage stage, uint8_t percent, bool redraw, const TRect& rect,
                  const std::string& message) {
        if (OnProgress) OnProgress(sender, stage, percent, redraw, rect, message);
    }

protected:
    bool transparent_ = false;
};

enum TPixelFormat { pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfCustom };

// The formats with a colour table: 1, 4 and 8 bits per pixel.
inline bool IsIndexed(TPixelFormat format) { return format == pf1bit || format == pf4bit || format == pf8bit; }

// The colour index of pixel x in a row of an indexed format: 1 bit per
// pixel from bit 7 down, 4 bits the high nibble first, else one byte.
inline int PixelIndex(TPixelFormat format, const uint8_t* row, int x) {
    switch (format) {
        case pf1bit: return (row[x >> 3] >> (7 - (x & 7))) & 1;
        case pf4bit: return (x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4);
        default: return row[x];
    }
}
enum TBitmapHandleType { bmDIB, bmDDB };
enum TCopyMode { cmSrcCopy, cmSrcInvert };

class TBitmap;
using HBITMAP = const TBitmap*;

class TCanvas {
public:
    explicit TCanvas(TBitmap& bitmap) : bitmap_(bitmap), dc_{&bitmap, false} {}

    ColorKey BrushColor = clWhite;
    TCopyMode CopyMode = cmSrcCopy;

    void FillRect(const TRect& rect);
    void Draw(int x, int y, const TGraphic& graphic);
    TRect ClipRect() const;
    HDC Handle() { return &dc_; }
    // Pixels are put in the way CopyMode says.
    void PutPixel(int x, int y, ColorKey color);
    TBitmap& Bitmap() { return bitmap_; }

private:
    TBitmap& bitmap_;
    TDeviceContext dc_;
};

// A bitmap. Rows are stored top row first, each padded to 4 bytes, in the
// layout of its pixel format. The device-dependent format is 32 bits per
// pixel (blue, green, red, unused), which is what a screen capture gives.
// Indexed formats carry a colour table of up to 2^bits entries.
class TBitmap : public TGraphic {
public:
    TBitmap();
    ~TBitmap() override;
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;

    std::string ClassName() const override { return "TBitmap"; }

    bool Empty() const override { return width_ == 0 || height_ == 0; }
    int Width() const override { return width_; }
    int Height() const override { return height_; }
    void SetWidth(int width) override { SetSize(width, height_); }
    void SetHeight(int height) override { SetSize(width_, height); }
    void SetSize(int width, int height);
    // A new size whose pixels are left undefined, for a caller that writes
    // every row next: a large bitmap is not zeroed only to be overwritten.
    void SetSizeForOverwrite(int width, int height);

    TPixelFormat PixelFormat() const { return format_; }
    // Converts the pixels in place.
    void SetPixelFormat(TPixelFormat format);

    TBitmapHandleType HandleType() const { return format_ == pfDevice ? bmDDB : bmDIB; }
    int BitsPerPixel() const { return BitsOf(format_); }
    static int BitsOf(TPixelFormat format);
    int RowBytes() const { return RowBytesFor(width_, BitsPerPixel()); }
    static int RowBytesFor(int width, int bits) { return ((width * bits + 31) / 32) * 4; }

    // Row 0 is the top row; EInvalidGraphicOperation outside the bitmap.
    uint8_t* ScanLine(int row);
    const uint8_t* ScanLine(int row) const;

    ColorKey Pixel(int x, int y) const;
    void SetPixel(int x, int y, ColorKey color);

    // The colour table of an indexed bitmap (its DIB section's).
    const std::vector<TRGBQuad>& ColorTable() const { return colors_; }
    void SetColorTable(std::vector<TRGBQuad> colors);

    // Logical palette: built from the colour table of an indexed bitmap,
    // else the one set on it. Owned by the bitmap.
    HPALETTE Palette() override;
    void SetPalette(HPALETTE palette) override;

    TCanvas& Canvas() { return canvas_; }

    // Transparency: the colour that counts as transparent (clDefault: the
    // bottom-left pixel's) and a 1-bit mask, 1 where that colour is.
    ColorKey TransparentColor = clDefault;
    HBITMAP MaskHandle();

    void Assign(const TPersistent* source) override;
    void LoadFromStream(TStream& stream) override;  // a BMP file
    void SaveToStream(TStream& stream) override;    // a BMP file
    void Draw(TCanvas& canvas, const TRect& rect) const override;

private:
    void CopyFrom(const TBitmap& source);
    void ConvertTo(TPixelFormat format);
    static void DropFourthBytes(uint8_t* bits, size_t oldStride, size_t stride, int width, int height);
    void DropPalette();
    ColorKey ReadPixel(const uint8_t* row, int x) const;
    void WritePixel(uint8_t* row, int x, ColorKey color, HPALETTE nearest);
    int IndexAt(const uint8_t* row, int x) const;
    void SetIndex(uint8_t* row, int x, int index);

    int width_ = 0, height_ = 0;
    TPixelFormat format_ = pfDevice;
    ByteBlock bits_;
    std::vector<TRGBQuad> colors_;
    PalettePtr palette_;
    std::unique_ptr<TBitmap> mask_;
    TCanvas canvas_;
};

// An icon: a colour image and a 1-bit mask, 1 where the icon is transparent.
class TIcon : public TGraphic {
public:
    TIcon();
    std::string ClassName() const override { return "TIcon"; }
    bool Empty() const override { return image_->Empty(); }
    int Width() const override { return image_->Width(); }
    int Height() const override { return image_->Height(); }
    void SetWidth(int width) override;
    void SetHeight(int height) override;
    void SaveToStream(TStream&) override;
    void Draw(TCanvas& canvas, const TRect& rect) const override;

    TBitmap& Image() { return *image_; }
    TBitmap& Mask() { return *mask_; }
    // The icon's mask bitmap; false when the icon holds none.
    bool GetIconInfo(HBITMAP& mask) const;

private:
    std::unique_ptr<TBitmap> image_, mask_;
};

// A metafile: a recorded list of filled rectangles, drawn in order. Pixels it
// covers by no record are left as they were on the canvas.
class TMetafile : public TGraphic {
public:
    struct Record {
        TRect rect;
        ColorKey color;
    };
    std::string ClassName() const override { return "TMetafile"; }
    bool Empty() const override { return width_ == 0 || height_ == 0; }
    int Width() const override { return width_; }
    int Height() const override { return height_; }
    void SetWidth(int width) override { width_ = width; }
    void SetHeight(int height) override { height_ = height; }
    void SaveToStream(TStream&) override;
    void Draw(TCanvas& canvas, const TRect& rect) const override;

    std::vector<Record> Records;

private:
    int width_ = 0, height_ = 0;
};

// The picture holder, and the registry of picture classes by file extension.
class TPicture : public TPersistent {
public:
    using Factory = std::function<std::unique_ptr<TGraphic>()>;
    struct FileFormat {
        std::string extension, description;
        Factory create;
    };

    std::string ClassName() const override { return "TPicture"; }
    TGraphic* Graphic() const { return graphic_.get(); }
    void SetGraphic(std::unique_ptr<TGraphic> graphic) { graphic_ = std::move(graphic); }
    void LoadFromFile(const std::string& fileName);

    static void RegisterFileFormat(const std::string& extension, const std::string& description, Factory factory);
    static void UnregisterFileFormat(const std::string& extension);
    static const FileFormat* FindFileFormat(const std::string& extension);

private:
    static std::vector<FileFormat>& Formats();
    std::unique_ptr<TGraphic> graphic_;
};

// Clipboard formats by name; the same name always gives the same number.
unsigned RegisterClipboardFormat(const std::string& name);

}  // namespace platform
