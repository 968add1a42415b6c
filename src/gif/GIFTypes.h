// Value types, settings and messages shared across the GIF library.
#pragma once

#include "platform/Exceptions.h"
#include "platform/Graphics.h"

#include <cstdint>
#include <string>

namespace gif {

using platform::clNone;
using platform::ColorKey;

// The one exception class of the GIF library.
class GIFException : public platform::Exception {
public:
    using platform::Exception::Exception;
    // Returns a string literal, so asking for the name while an exception is being handled
    // allocates nothing.
    const char* ClassName() const override { return "GIFException"; }
};

// Colour reduction methods (TGIFImage::ReductionMethod).
enum TColorReduction : uint8_t {
    // The underlying type is fixed to one byte, so a cast from any value from 0 to 255 gives a
    // valid object. Code that chooses by method must therefore cope with values above 9;
    // sInvalidReduction is worded for that case.
    KeepTrueColor = 0,
    SystemColors20 = 1,
    SystemHalftone = 2,
    SystemGray4 = 3,
    BlackWhite = 4,
    Gray256 = 5,
    ColorCube216 = 6,
    Optimized = 7,
    // BuildOptimizedPaletteWithSystemColors in Octree.cpp makes a palette of this kind: 236
    // picture colours and the 20 stock ones fill all 256 entries.
    OptimizedWithSystemColors = 8,
    CustomPalette = 9,
};

// Dither methods (TGIFImage::DitherMethod).
enum TDitherMode : uint8_t {
    NoDither = 0,
    DitherFloydSteinberg = 1,
    DitherStucki = 2,
    DitherSierra = 3,
    DitherJarvisJudiceNinke = 4,
    DitherStevensonArce = 5,
    DitherBurkes = 6,
};

// Frame data encoders (TGIFImage::EncoderKind).
enum TGIFEncoderKind : uint8_t { EncodeLZW = 0, EncodeRLE = 1 };

// Defaults every new image copies; nothing changes them at run time.
constexpr TColorReduction DefaultReductionMethod = ColorCube216;
constexpr TDitherMode DefaultDitherMethod = NoDither;
constexpr int32_t DefaultPaletteBits = 8;
constexpr TGIFEncoderKind DefaultEncoderKind = EncodeLZW;
constexpr uint16_t DefaultDisplayOptions = 0x060F;
constexpr uint8_t DefaultPainterPriority = 3;
constexpr int32_t DefaultAnimationPercent = 100;

// Largest value of the 16-bit size and position fields.
constexpr int kMaxGIFSide = 65535;

// Fixed messages.
inline constexpr const char* sInvalidPixelCoordinates = "Invalid pixel coordinates";
inline constexpr const char* sImageEmpty = "Image is empty";
inline constexpr const char* sWidthTooSmall = "Image width too small for contained frames";
inline constexpr const char* sHeightTooSmall = "Image height too small for contained frames";
inline constexpr const char* sScreenSizeExceeded = "Image exceeds Logical Screen size";
inline constexpr const char* sUnsupportedClass = "Object type not supported for operation";
inline constexpr const char* sNoColorTable = "No global or local color table defined";
inline constexpr const char* sInvalidColor = "Invalid color index";
inline constexpr const char* sColorTableOverflow = "Color table overflow";
inline constexpr const char* sColorTableEmpty = "Color table is empty";
inline constexpr const char* sUnsupportedVersion = "Unsupported GIF version";
// The LZW encoder throws this for a pixel at or above its colour limit: with a limit of 16, index
// 16 is the first one refused. By then it has already handed the completed code bytes to the block
// writer, so the output holds part of a frame.
inline constexpr const char* sColorNotInTable = "Color not in color table";
inline constexpr const char* sInvalidStream = "Invalid stream operation";
inline constexpr const char* sUnsupportedPixelFormat = "Unsupported PixelFormat";
inline constexpr const char* sInvalidDimensions = "Invalid image dimensions";
inline constexpr const char* sNoDIB = "Image has no DIB";
inline constexpr const char* sOutOfMemoryDIB = "Failed to allocate memory for GIF DIB";
inline constexpr const char* sScanLineRange = "Scan line index out of range";
// The range is spelled out in the text here and in sImageTooLarge, so both must change together
// with kMaxGIFSide.
inline constexpr const char* sFrameTooLarge = "Frame position or size out of range (0 to 65535 pixels)";
inline constexpr const char* sImageTooLarge = "Image size out of range (0 to 65535 pixels)";
inline constexpr const char* sInvalidReduction =
    "Invalid color reduction: unknown method or dither method, or no colors";

inline constexpr const char* sProgressConverting = "Converting...";
inline constexpr const char* sProgressSaving = "Saving...";
inline constexpr const char* sProgressCopying = "Copying...";

// a * 100 / b rounded to the nearest integer (halves away from zero).
inline uint8_t Percent(int64_t a, int64_t b) {
    // A zero total, as with an empty picture, gives 0 instead of a division by zero.
    if (b <= 0) return 0;
    // Adding b before dividing by 2 * b rounds to nearest without floating point: 2 of 3 gives
    // (400 + 3) / 6 = 67, and 1 of 8 gives (200 + 8) / 16 = 13. The result must fit a byte, so a
    // may be at most about 2.55 times b.
    return uint8_t((a * 200 + b) / (2 * b));
}

}  // namespace gif
