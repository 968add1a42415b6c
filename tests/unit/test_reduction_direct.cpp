// The fixed palettes without dithering take a direct road from the capture's
// rows to the indices. Every one of the 2^24 colours must get the index the
// method's lookup gives, from 32-bit and from 24-bit sources, and the result
// must be the bitmap the 8-bit DIB writer would have made; so must the
// dithered result, whose rows also skip the DIB block.
#include "TestSupport.h"

#include "gif/ColorReduction.h"
#include "gif/DIB.h"
#include "gif/Octree.h"
#include "platform/Workers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

using namespace gif;

namespace {

// 4096 x 4096 pixels: pixel i has the colour i (blue, green, red from the
// low byte up in the row's byte order).
std::unique_ptr<platform::TBitmap> EveryColour(platform::TPixelFormat format) {
    auto bitmap = std::make_unique<platform::TBitmap>();
    bitmap->SetPixelFormat(format);
    bitmap->SetSize(4096, 4096);
    const int bytes = format == platform::pf24bit ? 3 : 4;
    for (int y = 0; y < 4096; ++y) {
        uint8_t* row = bitmap->ScanLine(y);
        for (int x = 0; x < 4096; ++x) {
            const uint32_t c = uint32_t(y) * 4096 + uint32_t(x);
            row[bytes * x] = uint8_t(c), row[bytes * x + 1] = uint8_t(c >> 8), row[bytes * x + 2] = uint8_t(c >> 16);
            if (bytes == 4) row[4 * x + 3] = 0x5A;  // the unused byte must not matter
        }
    }
    return bitmap;
}

std::unique_ptr<TColorLookup> LookupFor(TColorReduction method) {
    switch (method) {
        case ColorCube216: return std::make_unique<TNetscapeColorLookup>(nullptr);
        case Gray256: return std::make_unique<TGrayScaleLookup>(nullptr);
        default: return std::make_unique<TMonochromeLookup>(nullptr);
    }
}

platform::PalettePtr PaletteFor(TColorReduction method) {
    switch (method) {
        case ColorCube216: return ColorCubePalette();
        case Gray256: return Gray256Palette();
        default: return BlackWhitePalette();
    }
}

struct Road {
    const char* name;
    TColorReduction method;
    platform::TPixelFormat format;
};

void PrintTo(const Road& r, std::ostream* os) { *os << r.name; }

// The same entries, in order; a size that differs ends the test.
void ExpectSameColorTable(const platform::TBitmap& result, const platform::TBitmap& expected) {
    ASSERT_EQ(result.ColorTable().size(), expected.ColorTable().size());
    for (size_t i = 0; i < expected.ColorTable().size(); ++i) {
        const platform::TRGBQuad a = result.ColorTable()[i], e = expected.ColorTable()[i];
        EXPECT_EQ(std::tie(a.rgbBlue, a.rgbGreen, a.rgbRed, a.rgbReserved),
                  std::tie(e.rgbBlue, e.rgbGreen, e.rgbRed, e.rgbReserved))
            << i;
    }
}

// The result must be the bitmap the DIB writer makes of the ditherer's rows
// of the source as it was (copy): format, row size, table and rows (the
// writer leaves its padding undefined).
void ExpectTheDIBWritersBitmap(const platform::TBitmap& result, platform::TBitmap& copy, TColorLookup& lookup,
                               TDitherMode dither, platform::HPALETTE palette) {
    const int width = copy.Width(), height = copy.Height();
    platform::TBitmap expected;
    {
        TDIBReader reader(copy, platform::pf24bit);
        auto ditherer = MakeDitherer(dither, width, lookup);
        TDIBWriter writer(expected, platform::pf8bit, width, height, palette);
        for (int y = 0; y < height; ++y) {
            ditherer->DitherRow(reader.RowAddress(y), writer.RowAddress(y));
            ditherer->NextRow();
        }
        writer.Close();
    }
    ASSERT_EQ(result.PixelFormat(), expected.PixelFormat());
    ASSERT_EQ(result.RowBytes(), expected.RowBytes());
    ExpectSameColorTable(result, expected);
    if (testing::Test::HasFatalFailure()) return;
    for (int y = 0; y < height; ++y)
        EXPECT_EQ(0, std::memcmp(result.ScanLine(y), expected.ScanLine(y), size_t(width))) << y;
}

class FixedPaletteRoad : public testing::TestWithParam<Road> {};

TEST_P(FixedPaletteRoad, EveryColourGetsTheLookupsIndex) {
    const Road& road = GetParam();
    auto source = EveryColour(road.format);
    auto result = ReduceToPalette(*source, road.method, NoDither, 8, nullptr);
    EXPECT_EQ(source->PixelFormat(), platform::pf24bit);
    ASSERT_EQ(result->PixelFormat(), platform::pf8bit);
    ASSERT_EQ(result->Width(), 4096);
    ASSERT_EQ(result->Height(), 4096);

    // The lookup answers per colour; a table of its answers keeps this quick.
    auto lookup = LookupFor(road.method);
    Rgb8 chosen;
    size_t wrong = 0;
    for (int y = 0; y < 4096; ++y) {
        const uint8_t* row = result->ScanLine(y);
        for (int x = 0; x < 4096; ++x) {
            const uint32_t c = uint32_t(y) * 4096 + uint32_t(x);
            const uint8_t want = lookup->MapColor(Rgb8{uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)}, chosen);
            if (row[x] != want && ++wrong < 5)
                ADD_FAILURE() << "colour " << std::hex << c << ": " << int(row[x]) << " instead of " << int(want);
        }
    }
    EXPECT_EQ(wrong, 0u);
}

TEST_P(FixedPaletteRoad, TheResultIsTheDIBWritersBitmap) {
    const Road& road = GetParam();
    auto source = testing_support::MakeBitmap(
        3, 2, road.format, [](int x, int y) { return testing_support::Rgb(40 * x, 200 - 90 * y, 255); });
    auto result = ReduceToPalette(*source, road.method, NoDither, 8, nullptr);

    platform::TBitmap expected;
    const platform::PalettePtr palette = PaletteFor(road.method);
    {
        TDIBWriter writer(expected, platform::pf8bit, 3, 2, palette.get());
        for (int y = 0; y < 2; ++y) std::memcpy(writer.RowAddress(y), result->ScanLine(y), 3);
        writer.Close();
    }
    EXPECT_EQ(result->PixelFormat(), expected.PixelFormat());
    ExpectSameColorTable(*result, expected);
    if (testing::Test::HasFatalFailure()) return;
    EXPECT_EQ(result->RowBytes(), expected.RowBytes());
}

// Into a bitmap of the caller's, frame after frame: the same bitmap as
// ReduceToPalette gives (rows, table, row size), the source left at its own
// pixel format and bytes, the result's memory kept for a frame of its size;
// a method without a direct road is refused.
TEST_P(FixedPaletteRoad, IntoTheCallersBitmapTheSourceLeftAsItIs) {
    const Road& road = GetParam();
    auto source = testing_support::MakeBitmap(
        5, 3, road.format, [](int x, int y) { return testing_support::Rgb(50 * x, 200 - 90 * y, 120 + 30 * x); });
    auto copy = testing_support::MakeBitmap(
        5, 3, road.format, [](int x, int y) { return testing_support::Rgb(50 * x, 200 - 90 * y, 120 + 30 * x); });
    const auto expected = ReduceToPalette(*copy, road.method, NoDither, 8, nullptr);
    platform::TBitmap result;
    for (int frame = 0; frame < 2; ++frame) {
        ReduceFixedToPalette(*source, road.method, result);
        EXPECT_EQ(source->PixelFormat(), road.format);
        ASSERT_EQ(result.PixelFormat(), platform::pf8bit);
        ASSERT_EQ(result.RowBytes(), expected->RowBytes());
        ExpectSameColorTable(result, *expected);
        for (int y = 0; y < 3; ++y)
            EXPECT_EQ(0, std::memcmp(result.ScanLine(y), expected->ScanLine(y), size_t(result.RowBytes()))) << y;
    }
    const uint8_t* kept = result.ScanLine(0);
    ReduceFixedToPalette(*source, road.method, result);
    EXPECT_EQ(result.ScanLine(0), kept);
    const auto again = testing_support::MakeBitmap(
        5, 3, road.format, [](int x, int y) { return testing_support::Rgb(50 * x, 200 - 90 * y, 120 + 30 * x); });
    for (int y = 0; y < 3; ++y)
        EXPECT_EQ(0, std::memcmp(source->ScanLine(y), again->ScanLine(y), size_t(source->RowBytes()))) << y;
    EXPECT_THROW(ReduceFixedToPalette(*source, Optimized, result), GIFException);
}

// Dithered, the rows go into the result as they are made: the bitmap must be
// the one the DIB writer makes of the same ditherer's rows, table and row
// size included (the writer leaves its padding undefined; ours is zero).
TEST_P(FixedPaletteRoad, DitheredRowsAreTheDIBWritersBitmap) {
    const Road& road = GetParam();
    auto picture = [&] {
        return testing_support::MakeBitmap(37, 9, road.format, [](int x, int y) {
            return testing_support::Rgb(7 * x, 255 - 13 * y, (x * y * 11) % 256);
        });
    };
    for (TDitherMode dither : {DitherFloydSteinberg, DitherStucki}) {
        SCOPED_TRACE(int(dither));
        auto source = picture();
        auto result = ReduceToPalette(*source, road.method, dither, 8, nullptr);

        auto copy = picture();
        const platform::PalettePtr palette = PaletteFor(road.method);
        ExpectTheDIBWritersBitmap(*result, *copy, *LookupFor(road.method), dither, palette.get());
        EXPECT_EQ(source->PixelFormat(), platform::pf24bit);
    }
}

const Road kRoads[] = {
    {"Cube32", ColorCube216, platform::pfDevice},     {"Cube24", ColorCube216, platform::pf24bit},
    {"Gray32", Gray256, platform::pf32bit},           {"Gray24", Gray256, platform::pf24bit},
    {"BlackWhite32", BlackWhite, platform::pfDevice}, {"BlackWhite24", BlackWhite, platform::pf24bit},
};

INSTANTIATE_TEST_SUITE_P(Methods, FixedPaletteRoad, testing::ValuesIn(kRoads),
                         [](const testing::TestParamInfo<Road>& info) { return std::string(info.param.name); });

// ---- palettes fitted to the picture, or chosen, roads of every palette ----------

// Smooth shading with noise from a fixed seed, like a photo: many colours,
// many cells of the cube, runs of none.
platform::ColorKey Shade(int x, int y) {
    uint32_t h = uint32_t(x) * 2654435761u ^ uint32_t(y) * 2246822519u;
    h ^= h >> 15;
    const int noise = int(h % 23) - 11;
    return testing_support::Rgb(std::clamp(60 + x % 180 + noise, 0, 255), std::clamp(200 - y % 150 - noise, 0, 255),
                                std::clamp((x + y) % 256 + noise / 2, 0, 255));
}

std::unique_ptr<platform::TBitmap> ShadedPicture(int width, int height) {
    return testing_support::MakeBitmap(width, height, platform::pfDevice, Shade);
}

// 300 entries: more than a colour table holds, so the nearest entry may lie
// past what the result's table keeps.
platform::PalettePtr CustomEntries() {
    platform::TLogPalette log;
    for (int i = 0; i < 300; ++i)
        log.palPalEntry.push_back({uint8_t(i * 97 % 256), uint8_t(i * 41 % 256), uint8_t(i * 13 % 256), 0});
    return platform::PalettePtr(platform::CreatePalette(log));
}

struct PaletteRoad {
    const char* name;
    TColorReduction method;
    int32_t bits;
};

void PrintTo(const PaletteRoad& r, std::ostream* os) { *os << r.name; }

// The palette the reduction searches, made on its own from a copy of the
// source; the stock palette is shared and its handle deletes nothing.
platform::PalettePtr PaletteOfRoad(const PaletteRoad& road, int width, int height) {
    auto copy = ShadedPicture(width, height);
    TDIBReader reader(*copy, platform::pf24bit);
    switch (road.method) {
        case Optimized: return BuildOptimizedPalette(reader, 1 << road.bits, 8);
        case OptimizedWithSystemColors: return BuildOptimizedPaletteWithSystemColors(reader);
        case SystemHalftone: return SystemHalftonePalette();
        case SystemGray4: return SystemGray4Palette();
        case SystemColors20: return platform::PalettePtr(platform::GetStockObject(platform::DEFAULT_PALETTE));
        default: return CustomEntries();
    }
}

const std::pair<int, int> kSizes[] = {{1, 1},     {2, 3},     {1, 517},   {17, 9},
                                      {363, 361}, {364, 361}, {641, 480}, {1001, 257}};

class PaletteRoads : public testing::TestWithParam<PaletteRoad> {
protected:
    std::unique_ptr<platform::TBitmap> Reduce(platform::TBitmap& source, TDitherMode dither = NoDither) {
        return ReduceToPalette(source, GetParam().method, dither, GetParam().bits, custom_.get());
    }
    const platform::PalettePtr custom_ = CustomEntries();
};

// Without dithering, each pixel gets the entry the platform finds nearest,
// whether the rows went in bands on the workers (from 128K pixels) or not.
TEST_P(PaletteRoads, EveryPixelGetsTheNearestEntry) {
    for (auto [width, height] : kSizes) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        auto source = ShadedPicture(width, height);
        auto result = Reduce(*source);
        const platform::PalettePtr palette = PaletteOfRoad(GetParam(), width, height);
        ASSERT_EQ(result->Width(), width);
        ASSERT_EQ(result->Height(), height);
        // Every pixel of a small picture, a sample of a large one.
        const int64_t step = int64_t(width) * height > 20000 ? 37 : 1;
        int wrong = 0;
        for (int64_t i = 0; i < int64_t(width) * height; i += step) {
            const int x = int(i % width), y = int(i / width);
            const uint32_t nearest = platform::GetNearestPaletteIndex(palette.get(), Shade(x, y));
            if (result->ScanLine(y)[x] != uint8_t(nearest)) ++wrong;
        }
        EXPECT_EQ(wrong, 0);
        for (int y = 0; y < height; ++y)
            for (int i = width; i < result->RowBytes(); ++i) EXPECT_EQ(result->ScanLine(y)[i], 0) << y;
    }
}

// The workers held by another caller: every band on the calling thread,
// row for row the bitmap the bands on the workers give.
TEST_P(PaletteRoads, TheSameRowsWithTheWorkersBusy) {
    for (auto [width, height] : kSizes) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        auto source = ShadedPicture(width, height);
        auto banded = Reduce(*source);
        std::unique_ptr<platform::TBitmap> alone;
        const bool held = platform::TWorkers::Shared().TryRun(1, [&](int) {
            auto copy = ShadedPicture(width, height);
            alone = Reduce(*copy);
        });
        ASSERT_TRUE(held);
        ASSERT_EQ(alone->RowBytes(), banded->RowBytes());
        ExpectSameColorTable(*alone, *banded);
        for (int y = 0; y < height; ++y)
            EXPECT_EQ(0, std::memcmp(alone->ScanLine(y), banded->ScanLine(y), size_t(banded->RowBytes()))) << y;
    }
}

// Rows straight into the result, dithered or not: the bitmap the DIB writer
// makes of the same ditherer's rows, table and row size included.
TEST_P(PaletteRoads, TheResultIsTheDIBWritersBitmap) {
    for (TDitherMode dither : {NoDither, DitherFloydSteinberg}) {
        SCOPED_TRACE(int(dither));
        auto source = ShadedPicture(37, 9);
        auto result = Reduce(*source, dither);

        const platform::PalettePtr palette = PaletteOfRoad(GetParam(), 37, 9);
        auto copy = ShadedPicture(37, 9);
        TSlowColorLookup lookup(palette.get());
        ExpectTheDIBWritersBitmap(*result, *copy, lookup, dither, palette.get());
        EXPECT_EQ(source->PixelFormat(), platform::pf24bit);
    }
}

const PaletteRoad kPaletteRoads[] = {
    {"Optimized", Optimized, 8},
    {"Optimized3Bits", Optimized, 3},
    {"OptimizedWithSystemColors", OptimizedWithSystemColors, 8},
    {"Halftone", SystemHalftone, 8},
    {"Gray4", SystemGray4, 8},
    {"SystemColors20", SystemColors20, 8},
    {"Custom300", CustomPalette, 8},
};

INSTANTIATE_TEST_SUITE_P(Methods, PaletteRoads, testing::ValuesIn(kPaletteRoads),
                         [](const testing::TestParamInfo<PaletteRoad>& info) { return std::string(info.param.name); });

}  // namespace
