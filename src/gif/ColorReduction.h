// Colour reduction: from a true-colour bitmap to an 8-bit bitmap on a palette
// of at most 256 colours. A palette builder, a lookup that maps one colour to
// a palette index, and a ditherer that walks the rows.
#pragma once

#include "gif/GIFTypes.h"
#include "platform/Graphics.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace gif {

class TDIBReader;

class TColorLookup {
public:
    explicit TColorLookup(platform::HPALETTE) {}
    virtual ~TColorLookup() = default;
    // The index for the colour; out the colour that index stands for.
    virtual uint8_t MapColor(uint8_t red, uint8_t green, uint8_t blue, uint8_t& outRed, uint8_t& outGreen,
                             uint8_t& outBlue) = 0;

    int32_t ColorCount = 0;  // 0: the lookup is unusable
};

// The 6 x 6 x 6 cube: level = (component + 3) div 51.
class TNetscapeColorLookup : public TColorLookup {
public:
    explicit TNetscapeColorLookup(platform::HPALETTE palette);
    uint8_t MapColor(uint8_t red, uint8_t green, uint8_t blue, uint8_t& outRed, uint8_t& outGreen,
                     uint8_t& outBlue) override;
};

class TGrayScaleLookup : public TColorLookup {
public:
    explicit TGrayScaleLookup(platform::HPALETTE palette);
    uint8_t MapColor(uint8_t red, uint8_t green, uint8_t blue, uint8_t& outRed, uint8_t& outGreen,
                     uint8_t& outBlue) override;
};

class TMonochromeLookup : public TColorLookup {
public:
    explicit TMonochromeLookup(platform::HPALETTE palette);
    uint8_t MapColor(uint8_t red, uint8_t green, uint8_t blue, uint8_t& outRed, uint8_t& outGreen,
                     uint8_t& outBlue) override;
};

// The nearest entry of any palette, asked of the platform for every pixel.
class TSlowColorLookup : public TColorLookup {
public:
    explicit TSlowColorLookup(platform::HPALETTE palette);
    uint8_t MapColor(uint8_t red, uint8_t green, uint8_t blue, uint8_t& outRed, uint8_t& outGreen,
                     uint8_t& outBlue) override;

private:
    platform::HPALETTE palette_;  // not owned
    std::vector<platform::TPaletteEntry> entries_;
};

// Walks the pixels of a row in its direction and maps each through the
// lookup; diffuses no error. Rows alternate direction (serpentine).
class TDitherEngine {
public:
    TDitherEngine(int width, TColorLookup& lookup) : Lookup(lookup), Width(width) {}
    virtual ~TDitherEngine() = default;
    TDitherEngine(const TDitherEngine&) = delete;
    TDitherEngine& operator=(const TDitherEngine&) = delete;

    virtual uint8_t DitherPixel(uint8_t red, uint8_t green, uint8_t blue, uint8_t& outRed, uint8_t& outGreen,
                                uint8_t& outBlue);
    virtual void NextRow();

    int32_t Direction = 1;
    int32_t Column = 0;
    TColorLookup& Lookup;  // not owned
    int32_t Width;

protected:
    void AdvanceColumn() { Column += Direction; }
};

// Palette builders; the caller deletes the palette.
platform::HPALETTE ColorCubePalette();
platform::HPALETTE Gray256Palette();
platform::HPALETTE BlackWhitePalette();
platform::HPALETTE SystemGray4Palette();
platform::HPALETTE SystemHalftonePalette();

// A new bitmap that the caller owns: with KeepTrueColor a 24-bit copy of the
// source, else an 8-bit bitmap on the method's palette. The source is
// converted to 24 bits per pixel in place (except with KeepTrueColor). A
// method above 9, a dither method above 6 or an unusable lookup give an empty
// bitmap.
std::unique_ptr<platform::TBitmap> ReduceToPalette(platform::TBitmap& source, uint8_t reduction,
                                                   uint8_t dither, int32_t paletteBits,
                                                   platform::HPALETTE customPalette);

}  // namespace gif
