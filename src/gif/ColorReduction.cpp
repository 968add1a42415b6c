#include "gif/ColorReduction.h"

#include "gif/DIB.h"
#include "gif/Ditherers.h"
#include "gif/Octree.h"

#include <algorithm>

namespace gif {

using platform::HPALETTE;
using platform::TLogPalette;
using platform::TPaletteEntry;

// ---- lookups ----------------------------------------------------------------------

TNetscapeColorLookup::TNetscapeColorLookup(HPALETTE palette) : TColorLookup(palette) { ColorCount = 216; }

uint8_t TNetscapeColorLookup::MapColor(uint8_t red, uint8_t green, uint8_t blue, uint8_t& outRed,
                                       uint8_t& outGreen, uint8_t& outBlue) {
    const int r = (red + 3) / 51, g = (green + 3) / 51, b = (blue + 3) / 51;
    outRed = uint8_t(51 * r);
    outGreen = uint8_t(51 * g);
    outBlue = uint8_t(51 * b);
    return uint8_t(36 * r + 6 * g + b);
}

TGrayScaleLookup::TGrayScaleLookup(HPALETTE palette) : TColorLookup(palette) { ColorCount = 256; }

uint8_t TGrayScaleLookup::MapColor(uint8_t red, uint8_t green, uint8_t blue, uint8_t& outRed, uint8_t& outGreen,
                                   uint8_t& outBlue) {
    const uint8_t i = uint8_t((77 * red + 150 * green + 29 * blue) >> 8);
    outRed = outGreen = outBlue = i;
    return i;
}

TMonochromeLookup::TMonochromeLookup(HPALETTE palette) : TColorLookup(palette) { ColorCount = 2; }

uint8_t TMonochromeLookup::MapColor(uint8_t red, uint8_t green, uint8_t blue, uint8_t& outRed,
                                    uint8_t& outGreen, uint8_t& outBlue) {
    const int s = 77 * red + 150 * green + 29 * blue;
    const bool white = s > 32512;
    outRed = outGreen = outBlue = white ? 255 : 0;
    return white ? 1 : 0;
}

TSlowColorLookup::TSlowColorLookup(HPALETTE palette) : TColorLookup(palette), palette_(palette) {
    const unsigned n = platform::GetPaletteEntries(palette, 0, 0, nullptr);
    if (n == 0) return;
    entries_.resize(256);
    ColorCount = int32_t(platform::GetPaletteEntries(palette, 0, 256, entries_.data()));
    entries_.resize(size_t(ColorCount));
}

uint8_t TSlowColorLookup::MapColor(uint8_t red, uint8_t green, uint8_t blue, uint8_t& outRed,
                                   uint8_t& outGreen, uint8_t& outBlue) {
    const uint32_t index = platform::GetNearestPaletteIndex(palette_, red + 256u * green + 65536u * blue);
    const TPaletteEntry& e = entries_[index < entries_.size() ? index : 0];
    outRed = e.peRed;
    outGreen = e.peGreen;
    outBlue = e.peBlue;
    return uint8_t(index);
}

// ---- dither engine ----------------------------------------------------------------

uint8_t TDitherEngine::DitherPixel(uint8_t red, uint8_t green, uint8_t blue, uint8_t& outRed, uint8_t& outGreen,
                                   uint8_t& outBlue) {
    const uint8_t index = Lookup.MapColor(red, green, blue, outRed, outGreen, outBlue);
    AdvanceColumn();
    return index;
}

void TDitherEngine::NextRow() {
    Direction = -Direction;
    Column = Direction == 1 ? 0 : Width - 1;
}

// ---- palettes ---------------------------------------------------------------------

namespace {

HPALETTE PaletteOf(const std::vector<TPaletteEntry>& entries) {
    TLogPalette log;
    log.palPalEntry = entries;
    return platform::CreatePalette(log);
}

HPALETTE GrayPalette(std::initializer_list<int> levels) {
    std::vector<TPaletteEntry> entries;
    for (int v : levels) entries.push_back(TPaletteEntry{uint8_t(v), uint8_t(v), uint8_t(v), 0});
    return PaletteOf(entries);
}

}  // namespace

HPALETTE ColorCubePalette() {
    std::vector<TPaletteEntry> entries;
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                entries.push_back(TPaletteEntry{uint8_t(51 * r), uint8_t(51 * g), uint8_t(51 * b), 0});
    return PaletteOf(entries);
}

HPALETTE Gray256Palette() {
    std::vector<TPaletteEntry> entries;
    for (int i = 0; i < 256; ++i) entries.push_back(TPaletteEntry{uint8_t(i), uint8_t(i), uint8_t(i), 0});
    return PaletteOf(entries);
}

HPALETTE BlackWhitePalette() { return GrayPalette({0, 255}); }

HPALETTE SystemGray4Palette() { return GrayPalette({0, 128, 192, 255}); }

HPALETTE SystemHalftonePalette() {
    platform::HDC dc = platform::GetDC(nullptr);
    struct Release {
        platform::HDC dc;
        ~Release() { platform::ReleaseDC(nullptr, dc); }
    } release{dc};
    return platform::CreateHalftonePalette(dc);
}

// ---- ReduceToPalette --------------------------------------------------------------

namespace {

// Owns a palette unless it is the shared stock one.
struct PaletteDeleter {
    void operator()(platform::TPaletteObject* p) const { platform::DeleteObject(p); }
};
using PalettePtr = std::unique_ptr<platform::TPaletteObject, PaletteDeleter>;

PalettePtr CopyOf(HPALETTE palette) {
    if (palette == nullptr) return nullptr;
    return PalettePtr(PaletteOf(palette->entries));
}

std::unique_ptr<TDitherEngine> MakeDitherer(uint8_t method, int width, TColorLookup& lookup) {
    switch (method) {
        case NoDither: return std::make_unique<TDitherEngine>(width, lookup);
        case DitherFloydSteinberg: return std::make_unique<TFloydSteinbergDitherer>(width, lookup);
        case DitherStucki: return std::make_unique<TStuckiDitherer>(width, lookup);
        case DitherSierra: return std::make_unique<TSierraDitherer>(width, lookup);
        case DitherJarvisJudiceNinke: return std::make_unique<TJaJuNiDitherer>(width, lookup);
        case DitherStevensonArce: return std::make_unique<TSteveArcheDitherer>(width, lookup);
        case DitherBurkes: return std::make_unique<TBurkesDitherer>(width, lookup);
        default: return nullptr;
    }
}

// The fixed palettes without dithering map each pixel on its own, by the
// arithmetic of the method's lookup, so they go straight from the capture's
// 32-bit (or 24-bit) rows to the indices: no virtual call per pixel and no
// 8-bit DIB written out and read back.
bool FixedWithoutDither(uint8_t reduction, uint8_t dither, platform::TPixelFormat format) {
    const bool fixed = reduction == ColorCube216 || reduction == Gray256 || reduction == BlackWhite;
    const bool direct = format == platform::pfDevice || format == platform::pf32bit || format == platform::pf24bit;
    return fixed && dither == NoDither && direct;
}

// (c + 3) div 51 for every component c: 1286 / 65536 is close enough to
// 1 / 51 over 3 .. 258 that the quotient never differs (the tests try all).
// Everything stays within 16 bits, so the compiler maps eight or sixteen
// pixels at once.
inline uint16_t CubeLevel(uint16_t c) { return uint16_t((uint32_t(uint16_t(c + 3)) * 1286u) >> 16); }

// The index of a colour, by the lookup's own arithmetic.
template <uint8_t kReduction>
inline uint8_t IndexOf(uint16_t r, uint16_t g, uint16_t b) {
    if constexpr (kReduction == ColorCube216)
        return uint8_t(CubeLevel(r) * 36 + CubeLevel(g) * 6 + CubeLevel(b));
    const uint16_t sum = uint16_t(77 * r + 150 * g + 29 * b);  // at most 65280
    if constexpr (kReduction == Gray256) return uint8_t(sum >> 8);
    return uint8_t(sum > 32512);
}

// Rows hold blue, green, red (and an unused byte when kBytes is 4).
template <uint8_t kReduction, int kBytes>
void MapRow(const uint8_t* src, uint8_t* dst, int width) {
    for (int x = 0; x < width; ++x)
        dst[x] = IndexOf<kReduction>(src[kBytes * x + 2], src[kBytes * x + 1], src[kBytes * x]);
}

template <uint8_t kReduction>
void MapRows(platform::TBitmap& source, platform::TBitmap& result) {
    const int width = source.Width();
    const bool fourBytes = source.PixelFormat() != platform::pf24bit;
    for (int y = 0; y < source.Height(); ++y) {
        if (fourBytes)
            MapRow<kReduction, 4>(source.ScanLine(y), result.ScanLine(y), width);
        else
            MapRow<kReduction, 3>(source.ScanLine(y), result.ScanLine(y), width);
    }
}

std::unique_ptr<platform::TBitmap> ReduceFixedWithoutDither(platform::TBitmap& source, uint8_t reduction) {
    PalettePtr palette(reduction == ColorCube216 ? ColorCubePalette()
                       : reduction == Gray256    ? Gray256Palette()
                                                 : BlackWhitePalette());
    // The table the DIB writer gives: the palette's entries, black up to 256.
    std::vector<platform::TRGBQuad> table(256, platform::TRGBQuad{0, 0, 0, 0});
    for (size_t i = 0; i < palette->entries.size(); ++i) {
        const TPaletteEntry& e = palette->entries[i];
        table[i] = platform::TRGBQuad{e.peBlue, e.peGreen, e.peRed, 0};
    }
    const int width = source.Width(), height = source.Height();
    auto result = std::make_unique<platform::TBitmap>();
    result->SetPixelFormat(platform::pf8bit);
    result->SetSize(width, height);
    result->SetColorTable(std::move(table));

    switch (reduction) {
        case ColorCube216: MapRows<ColorCube216>(source, *result); break;
        case Gray256: MapRows<Gray256>(source, *result); break;
        default: MapRows<BlackWhite>(source, *result);
    }
    source.SetPixelFormat(platform::pf24bit);  // the caller's capture ends as every reduction leaves it
    return result;
}

}  // namespace

std::unique_ptr<platform::TBitmap> ReduceToPalette(platform::TBitmap& source, uint8_t reduction, uint8_t dither,
                                                   int32_t paletteBits, HPALETTE customPalette) {
    if (FixedWithoutDither(reduction, dither, source.PixelFormat()) && !source.Empty())
        return ReduceFixedWithoutDither(source, reduction);
    auto result = std::make_unique<platform::TBitmap>();
    if (reduction == KeepTrueColor) {
        result->Assign(&source);
        result->SetPixelFormat(platform::pf24bit);
        return result;
    }

    // Declared in reverse release order: the lookup goes first, the palette
    // last, whether the call ends normally or by an exception.
    PalettePtr palette;
    HPALETTE stock = nullptr;  // shared; never deleted
    std::unique_ptr<TDIBReader> reader;
    std::unique_ptr<TDIBWriter> writer;
    std::unique_ptr<TDitherEngine> ditherer;
    std::unique_ptr<TColorLookup> lookup;

    reader = std::make_unique<TDIBReader>(source, platform::pf24bit);
    switch (reduction) {
        case SystemColors20: stock = platform::GetStockObject(platform::DEFAULT_PALETTE); break;
        case SystemHalftone: palette.reset(SystemHalftonePalette()); break;
        case SystemGray4: palette.reset(SystemGray4Palette()); break;
        case BlackWhite: palette.reset(BlackWhitePalette()); break;
        case Gray256: palette.reset(Gray256Palette()); break;
        case ColorCube216: palette.reset(ColorCubePalette()); break;
        case Optimized:
            palette.reset(BuildOptimizedPalette(*reader, 1 << std::clamp(paletteBits, 1, 8), 8, false));
            break;
        case OptimizedWithSystemColors: palette.reset(BuildOptimizedPaletteWithSystemColors(source)); break;
        case CustomPalette: palette = CopyOf(customPalette); break;
        default: return result;
    }
    HPALETTE used = stock != nullptr ? stock : palette.get();

    switch (reduction) {
        case BlackWhite: lookup = std::make_unique<TMonochromeLookup>(used); break;
        case Gray256: lookup = std::make_unique<TGrayScaleLookup>(used); break;
        case ColorCube216: lookup = std::make_unique<TNetscapeColorLookup>(used); break;
        default: lookup = std::make_unique<TSlowColorLookup>(used);
    }
    if (lookup->ColorCount == 0) return result;

    const int width = source.Width(), height = source.Height();
    ditherer = MakeDitherer(dither, width, *lookup);
    if (!ditherer) return result;
    writer = std::make_unique<TDIBWriter>(*result, platform::pf8bit, width, height, used);

    uint8_t scratchR, scratchG, scratchB;
    for (int y = 0; y < height; ++y) {
        const uint8_t* src = reader->RowAddress(y);
        uint8_t* dst = writer->RowAddress(y);
        int s = 3 * ditherer->Column, d = ditherer->Column;
        while (ditherer->Column >= 0 && ditherer->Column < width) {
            dst[d] = ditherer->DitherPixel(src[s + 2], src[s + 1], src[s], scratchR, scratchG, scratchB);
            s += 3 * ditherer->Direction;
            d += ditherer->Direction;
        }
        ditherer->NextRow();
    }

    lookup.reset();
    ditherer.reset();
    writer->Close();
    return result;
}

}  // namespace gif
