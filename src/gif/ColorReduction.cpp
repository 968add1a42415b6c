#include "gif/ColorReduction.h"

#include "gif/DIB.h"
#include "gif/Ditherers.h"
#include "gif/Octree.h"
#include "platform/Workers.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace gif {

using platform::HPALETTE;
using platform::PalettePtr;
using platform::TLogPalette;
using platform::TPaletteEntry;

// ---- lookups ----------------------------------------------------------------------

TSlowColorLookup::TSlowColorLookup(HPALETTE palette) : TColorLookup(palette), nearest_(palette) {
    const unsigned n = platform::GetPaletteEntries(palette, 0, 0, nullptr);
    if (n == 0) return;
    entries_.resize(256);
    ColorCount = int32_t(platform::GetPaletteEntries(palette, 0, 256, entries_.data()));
    entries_.resize(size_t(ColorCount));
}

// ---- dither engine ----------------------------------------------------------------

TDitherEngine::TDitherEngine(int width, TColorLookup& lookup) : Lookup(lookup), Width(width) {
    if (dynamic_cast<TNetscapeColorLookup*>(&lookup) != nullptr)
        kind_ = LookupKind::Cube;
    else if (dynamic_cast<TGrayScaleLookup*>(&lookup) != nullptr)
        kind_ = LookupKind::Gray;
    else if (dynamic_cast<TMonochromeLookup*>(&lookup) != nullptr)
        kind_ = LookupKind::Mono;
    else if (dynamic_cast<TSlowColorLookup*>(&lookup) != nullptr)
        kind_ = LookupKind::Slow;
    else
        kind_ = LookupKind::Other;
}

uint8_t TDitherEngine::DitherPixel(Rgb8 color, Rgb8& chosen) {
    const uint8_t index = Lookup.MapColor(color, chosen);
    AdvanceColumn();
    return index;
}

void TDitherEngine::DitherRow(const uint8_t* source, uint8_t* destination) {
    WithLookup([&](auto& lookup) {
        Rgb8 chosen;
        for (; Column >= 0 && Column < Width; AdvanceColumn())
            destination[Column] = lookup.Map(SourcePixel(source, Column), chosen);
    });
}

void TDitherEngine::NextRow() {
    Direction = -Direction;
    Column = Direction == 1 ? 0 : Width - 1;
}

// ---- palettes ---------------------------------------------------------------------

namespace {

PalettePtr PaletteOf(const std::vector<TPaletteEntry>& entries) {
    TLogPalette log;
    log.palPalEntry = entries;
    return PalettePtr(platform::CreatePalette(log));
}

PalettePtr GrayPalette(std::initializer_list<int> levels) {
    std::vector<TPaletteEntry> entries;
    for (int v : levels) entries.push_back(TPaletteEntry{uint8_t(v), uint8_t(v), uint8_t(v), 0});
    return PaletteOf(entries);
}

}  // namespace

PalettePtr ColorCubePalette() {
    std::vector<TPaletteEntry> entries;
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                entries.push_back(TPaletteEntry{uint8_t(51 * r), uint8_t(51 * g), uint8_t(51 * b), 0});
    return PaletteOf(entries);
}

PalettePtr Gray256Palette() {
    std::vector<TPaletteEntry> entries;
    for (int i = 0; i < 256; ++i) entries.push_back(TPaletteEntry{uint8_t(i), uint8_t(i), uint8_t(i), 0});
    return PaletteOf(entries);
}

PalettePtr BlackWhitePalette() { return GrayPalette({0, 255}); }

PalettePtr SystemGray4Palette() { return GrayPalette({0, 128, 192, 255}); }

PalettePtr SystemHalftonePalette() {
    const platform::DCPtr screen(platform::GetDC(nullptr));
    return PalettePtr(platform::CreateHalftonePalette(screen.get()));
}

// ---- ReduceToPalette --------------------------------------------------------------

namespace {

PalettePtr CopyOf(HPALETTE palette) {
    if (palette == nullptr) return nullptr;
    return PaletteOf(palette->entries);
}

}  // namespace

std::unique_ptr<TDitherEngine> MakeDitherer(TDitherMode method, int width, TColorLookup& lookup) {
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

namespace {

// The fixed palettes without dithering map each pixel on its own, by the
// arithmetic of the method's lookup, so they go straight from the capture's
// 32-bit (or 24-bit) rows to the indices: no virtual call per pixel and no
// 8-bit DIB written out and read back.
bool FixedWithoutDither(TColorReduction reduction, TDitherMode dither, platform::TPixelFormat format) {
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
template <TColorReduction kReduction>
inline uint8_t IndexOf(uint16_t r, uint16_t g, uint16_t b) {
    if constexpr (kReduction == ColorCube216) return uint8_t(CubeLevel(r) * 36 + CubeLevel(g) * 6 + CubeLevel(b));
    const uint16_t sum = uint16_t(77 * r + 150 * g + 29 * b);  // at most 65280
    if constexpr (kReduction == Gray256) return uint8_t(sum >> 8);
    return uint8_t(sum > 32512);
}

// Each component's share of IndexOf's sum, by component value: for 24-bit
// rows, whose three-byte stride the compiler does not vectorise, three loads
// and two additions a pixel instead of the arithmetic.
template <TColorReduction kReduction>
struct ShareTables {
    uint16_t red[256], green[256], blue[256];
    ShareTables() {
        for (int c = 0; c < 256; ++c) {
            if constexpr (kReduction == ColorCube216) {
                red[c] = uint16_t(CubeLevel(uint16_t(c)) * 36);
                green[c] = uint16_t(CubeLevel(uint16_t(c)) * 6);
                blue[c] = CubeLevel(uint16_t(c));
            } else {
                red[c] = uint16_t(77 * c);
                green[c] = uint16_t(150 * c);
                blue[c] = uint16_t(29 * c);
            }
        }
    }
};

template <TColorReduction kReduction>
inline uint8_t IndexOfSum(uint16_t sum) {
    if constexpr (kReduction == ColorCube216) return uint8_t(sum);
    if constexpr (kReduction == Gray256) return uint8_t(sum >> 8);
    return uint8_t(sum > 32512);
}

// Rows hold blue, green, red (and an unused byte when kBytes is 4).
template <TColorReduction kReduction, int kBytes>
void MapRow(const uint8_t* src, uint8_t* dst, int width) {
    if constexpr (kBytes == 3) {
        static const ShareTables<kReduction> tables;
        for (int x = 0; x < width; ++x, src += 3)
            dst[x] = IndexOfSum<kReduction>(uint16_t(tables.red[src[2]] + tables.green[src[1]] + tables.blue[src[0]]));
    } else {
        for (int x = 0; x < width; ++x)
            dst[x] = IndexOf<kReduction>(src[kBytes * x + 2], src[kBytes * x + 1], src[kBytes * x]);
    }
}

// Each pixel on its own, so a large picture's rows go in bands on the
// workers: the arithmetic, and faulting in the fresh result, shared out.
// At well under a nanosecond a pixel from 32-bit rows, and about one from
// 24-bit rows, only a picture of some millions of pixels gains more than
// waking the workers costs. The source ends at 24 bits per pixel as every
// reduction leaves it.
template <TColorReduction kReduction>
void MapRowsOnly(const platform::TBitmap& source, platform::TBitmap& result) {
    const int width = source.Width();
    const size_t padding = size_t(result.RowBytes() - width);
    const bool fourBytes = source.PixelFormat() != platform::pf24bit;
    const int64_t bandsFrom = fourBytes ? int64_t(1) << 22 : int64_t(1) << 20;
    platform::ForEachRowBand(
        source.Height(), width,
        [&](int first, int last) {
            for (int y = first; y < last; ++y) {
                uint8_t* dst = result.ScanLine(y);
                if (fourBytes)
                    MapRow<kReduction, 4>(source.ScanLine(y), dst, width);
                else
                    MapRow<kReduction, 3>(source.ScanLine(y), dst, width);
                std::memset(dst + width, 0, padding);  // the result was not zeroed
            }
        },
        bandsFrom);
}

template <TColorReduction kReduction>
void MapRows(platform::TBitmap& source, platform::TBitmap& result) {
    MapRowsOnly<kReduction>(source, result);
    source.SetPixelFormat(platform::pf24bit);
}

std::unique_ptr<TColorLookup> LookupFor(TColorReduction reduction, HPALETTE palette) {
    switch (reduction) {
        case BlackWhite: return std::make_unique<TMonochromeLookup>(palette);
        case Gray256: return std::make_unique<TGrayScaleLookup>(palette);
        case ColorCube216: return std::make_unique<TNetscapeColorLookup>(palette);
        default: return std::make_unique<TSlowColorLookup>(palette);
    }
}

// Without dithering each pixel's index depends on that pixel alone, so a
// large picture's rows go in bands on the workers, each thread with a
// lookup of its own (the nearest-colour lookup learns the cells of the cube
// it meets) and taking the next band as it finishes one.
template <class MakeLookup>
void MapEachPixel(TDIBReader& reader, platform::TBitmap& result, const MakeLookup& makeLookup) {
    const int width = result.Width(), height = result.Height();
    constexpr int kBandRows = 16;
    const int bands = (height + kBandRows - 1) / kBandRows;
    std::atomic<int> next{0};
    const auto mapBands = [&](int) {
        std::unique_ptr<TColorLookup> lookup;
        std::unique_ptr<TDitherEngine> engine;
        for (int band; (band = next++) < bands;) {
            if (!lookup) {
                lookup = makeLookup();
                engine = MakeDitherer(NoDither, width, *lookup);
            }
            for (int y = band * kBandRows; y < std::min(height, (band + 1) * kBandRows); ++y) {
                engine->Column = 0;
                engine->Direction = 1;
                engine->DitherRow(reader.RowAddress(y), result.ScanLine(y));
            }
        }
    };
    if (int64_t(width) * height < platform::kBandPixels)
        mapBands(0);
    else
        platform::RunParts(platform::TWorkers::Shared().Threads() + 1, mapBands);
}

// Makes result the 8-bit bitmap the DIB writer would give for a palette,
// its rows not yet written: the caller fills every row.
void MakeIndexBitmap(HPALETTE palette, int width, int height, platform::TBitmap& result) {
    // The table the DIB writer gives: the palette's entries, black up to 256.
    std::vector<platform::TRGBQuad> table(256, platform::TRGBQuad{0, 0, 0, 0});
    for (size_t i = 0; i < std::min<size_t>(palette->entries.size(), 256); ++i) {
        const TPaletteEntry& e = palette->entries[i];
        table[i] = platform::TRGBQuad{e.peBlue, e.peGreen, e.peRed, 0};
    }
    if (result.PixelFormat() != platform::pf8bit) result.SetPixelFormat(platform::pf8bit);
    if (result.Width() != width || result.Height() != height) result.SetSizeForOverwrite(width, height);
    result.SetColorTable(std::move(table));
}

std::unique_ptr<platform::TBitmap> IndexBitmapFor(HPALETTE palette, int width, int height) {
    auto result = std::make_unique<platform::TBitmap>();
    MakeIndexBitmap(palette, width, height, *result);
    return result;
}

PalettePtr FixedPalette(TColorReduction reduction) {
    return reduction == ColorCube216 ? ColorCubePalette()
           : reduction == Gray256    ? Gray256Palette()
                                     : BlackWhitePalette();
}

std::unique_ptr<platform::TBitmap> ReduceFixedWithoutDither(platform::TBitmap& source, TColorReduction reduction) {
    auto result = IndexBitmapFor(FixedPalette(reduction).get(), source.Width(), source.Height());

    switch (reduction) {
        case ColorCube216: MapRows<ColorCube216>(source, *result); break;
        case Gray256: MapRows<Gray256>(source, *result); break;
        default: MapRows<BlackWhite>(source, *result);
    }
    return result;
}

}  // namespace

void ReduceFixedToPalette(const platform::TBitmap& source, TColorReduction reduction, platform::TBitmap& result) {
    const platform::TPixelFormat format = source.PixelFormat();
    if (!FixedWithoutDither(reduction, NoDither, format)) throw GIFException(sInvalidReduction);
    MakeIndexBitmap(FixedPalette(reduction).get(), source.Width(), source.Height(), result);
    if (source.Empty()) return;
    switch (reduction) {
        case ColorCube216: MapRowsOnly<ColorCube216>(source, result); break;
        case Gray256: MapRowsOnly<Gray256>(source, result); break;
        default: MapRowsOnly<BlackWhite>(source, result);
    }
}

std::unique_ptr<platform::TBitmap> ReduceToPalette(platform::TBitmap& source, TColorReduction reduction,
                                                   TDitherMode dither, int32_t paletteBits, HPALETTE customPalette) {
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
        case SystemHalftone: palette = SystemHalftonePalette(); break;
        case SystemGray4: palette = SystemGray4Palette(); break;
        case BlackWhite: palette = BlackWhitePalette(); break;
        case Gray256: palette = Gray256Palette(); break;
        case ColorCube216: palette = ColorCubePalette(); break;
        case Optimized: palette = BuildOptimizedPalette(*reader, 1 << std::clamp(paletteBits, 1, 8), 8); break;
        case OptimizedWithSystemColors: palette = BuildOptimizedPaletteWithSystemColors(*reader); break;
        case CustomPalette: palette = CopyOf(customPalette); break;
        default: throw GIFException(sInvalidReduction);
    }
    HPALETTE used = stock != nullptr ? stock : palette.get();

    lookup = LookupFor(reduction, used);
    if (lookup->ColorCount == 0) throw GIFException(sInvalidReduction);

    const int width = source.Width(), height = source.Height();
    ditherer = MakeDitherer(dither, width, *lookup);
    if (!ditherer) throw GIFException(sInvalidReduction);
    writer = std::make_unique<TDIBWriter>(*result, platform::pf8bit, width, height, used);  // checks the size
    // The rows go straight into the result, as the DIB writer would leave
    // them, instead of through a DIB block copied in at the end.
    auto direct = IndexBitmapFor(used, width, height);
    if (dither == NoDither) {
        MapEachPixel(*reader, *direct, [&] { return LookupFor(reduction, used); });
    } else {
        for (int y = 0; y < height; ++y) {
            ditherer->DitherRow(reader->RowAddress(y), direct->ScanLine(y));
            ditherer->NextRow();
        }
    }
    const size_t padding = size_t(direct->RowBytes() - width);
    for (int y = 0; y < height; ++y) std::memset(direct->ScanLine(y) + width, 0, padding);
    return direct;
}

}  // namespace gif
