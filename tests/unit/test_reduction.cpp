/*
 * Checks small hand-worked cases of reducing true-colour bitmaps to palette indices. Most tests
 * build a source bitmap, pass it to ReduceToPalette and compare the indices, colour table and
 * pixel formats; a few call the colour lookups or the dither engine directly. The source is shared
 * state: a palette method converts it to 24 bits in place, even when the call then throws, while
 * KeepTrueColor leaves it alone. A test that checks the source's format therefore needs a fresh
 * bitmap for each call.
 */
#include "TestSupport.h"

#include "gif/ColorReduction.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace gif;
using testing_support::Rgb;

namespace {

// The index each pixel of a one-row device bitmap gets.
std::vector<uint8_t> Reduce(const std::vector<ColorKey>& colors, TColorReduction method,
                            TDitherMode dither = NoDither) {
    auto source = testing_support::MakeBitmap(int(colors.size()), 1, platform::pfDevice,
                                              [&](int x, int) { return colors[size_t(x)]; });
    auto result = ReduceToPalette(*source, method, dither, 8, nullptr);
    // Rows can be padded beyond the width, so just colors.size() bytes are taken. They are copied
    // because the bitmap that owns them goes away on return.
    std::vector<uint8_t> out(result->ScanLine(0), result->ScanLine(0) + colors.size());
    return out;
}

}  // namespace

TEST(ColorCube, ExamplesAndLevelBoundaries) {
    // The index is 36 * red + 6 * green + blue, with each level from 0 to 5. Levels step up at 48,
    // 99, 150, 201 and 252, which is (value + 3) / 51 rounded down. So (47, 48, 255) has levels 0,
    // 1 and 5 and gets 6 + 5 = 11.
    const std::pair<ColorKey, int> table[] = {{Rgb(255, 255, 255), 215},
                                              {Rgb(0, 0, 0), 0},
                                              {Rgb(255, 0, 0), 180},
                                              {Rgb(0, 255, 0), 30},
                                              {Rgb(0, 0, 255), 5},
                                              {Rgb(47, 48, 255), 11},
                                              {Rgb(192, 192, 192), 129},
                                              {Rgb(236, 233, 216), 172},
                                              {Rgb(98, 99, 149), 36 + 12 + 2},
                                              {Rgb(150, 200, 201), 36 * 3 + 6 * 3 + 4},
                                              {Rgb(251, 252, 0), 36 * 4 + 6 * 5}};
    std::vector<ColorKey> colors;
    for (auto [c, i] : table) colors.push_back(c);
    const std::vector<uint8_t> indexes = Reduce(colors, ColorCube216);
    for (size_t i = 0; i < colors.size(); ++i) EXPECT_EQ(indexes[i], table[i].second) << i;

    Rgb8 chosen;
    TNetscapeColorLookup cube(nullptr);
    // MapColor returns the index and also writes the palette colour into chosen. 192 is level 3,
    // so chosen gets 3 * 51 = 153, although 204 lies closer.
    EXPECT_EQ(cube.MapColor(Rgb8{192, 192, 192}, chosen), 129);
    EXPECT_EQ(chosen.Red, 153);
    EXPECT_EQ(cube.MapColor(Rgb8{236, 233, 216}, chosen), 172);
    EXPECT_EQ(chosen.Blue, 204);
}

TEST(ColorCube, ResultTableIsTheCubeThenBlack) {
    auto source = testing_support::MakeBitmap(5, 4, platform::pfDevice, [](int, int) { return Rgb(255, 255, 255); });
    auto result = ReduceToPalette(*source, ColorCube216, NoDither, 8, nullptr);
    EXPECT_EQ(source->PixelFormat(), platform::pf24bit) << "the source is converted in place";
    ASSERT_EQ(result->PixelFormat(), platform::pf8bit);
    ASSERT_EQ(result->ColorTable().size(), 256u);
    // Splits the index back into its levels: 129 gives 129 / 36 = 3, 21 % 6 = 3 and 129 % 6 = 3, a
    // gray of 153.
    for (int n = 0; n < 216; ++n) {
        const platform::TRGBQuad q = result->ColorTable()[size_t(n)];
        EXPECT_EQ(q.rgbRed, 51 * (n / 36));
        EXPECT_EQ(q.rgbGreen, 51 * (n / 6 % 6));
        EXPECT_EQ(q.rgbBlue, 51 * (n % 6));
    }
    for (int n = 216; n < 256; ++n)
        EXPECT_EQ(result->ColorTable()[size_t(n)].rgbRed + result->ColorTable()[size_t(n)].rgbBlue, 0);
}

TEST(Reduction, BlackWhiteAndGrayThresholds) {
    // The switch from black to white lies between 127 and 128.
    EXPECT_EQ(Reduce({Rgb(127, 127, 127), Rgb(128, 128, 128)}, BlackWhite), (std::vector<uint8_t>{0, 1}));
    // For Gray256 the index is the gray level itself; pure red weighs in at about 0.3 of 255,
    // hence 76.
    EXPECT_EQ(Reduce({Rgb(255, 0, 0), Rgb(255, 255, 255), Rgb(0, 0, 0)}, Gray256), (std::vector<uint8_t>{76, 255, 0}));
    EXPECT_EQ(Reduce({Rgb(0, 0, 0), Rgb(100, 100, 100), Rgb(170, 170, 170), Rgb(250, 250, 250)}, SystemGray4),
              (std::vector<uint8_t>{0, 1, 2, 3}));
    const std::vector<uint8_t> system = Reduce({Rgb(255, 0, 0), Rgb(0, 0, 130)}, SystemColors20);
    EXPECT_EQ(system, (std::vector<uint8_t>{13, 4}));
    // The cube starts at entry 10 of this palette, and white is its last cell, 215.
    const std::vector<uint8_t> halftone = Reduce({Rgb(255, 255, 255)}, SystemHalftone);
    EXPECT_EQ(halftone[0], 10 + 215) << "white of our halftone cube";
}

TEST(Reduction, KeepTrueColorCopiesAndLeavesTheSource) {
    auto source = testing_support::MakeBitmap(3, 3, platform::pfDevice, [](int x, int) { return Rgb(x, 2, 3); });
    auto result = ReduceToPalette(*source, KeepTrueColor, NoDither, 8, nullptr);
    EXPECT_EQ(result->PixelFormat(), platform::pf24bit);
    EXPECT_EQ(source->PixelFormat(), platform::pfDevice);
    EXPECT_EQ(result->Pixel(2, 1), Rgb(2, 2, 3));
}

// Refused like every other bad setting of the library, instead of an empty
// bitmap that a caller would have to notice.
TEST(Reduction, BadSettingsRaise) {
    struct Row {
        TColorReduction method;
        TDitherMode dither;
    };
    // In turn: a method out of range, a dither mode out of range, and a custom palette without a
    // handle.
    for (Row row :
         {Row{TColorReduction(10), NoDither}, Row{ColorCube216, TDitherMode(7)}, Row{CustomPalette, NoDither}}) {
        auto source = testing_support::MakeBitmap(2, 2, platform::pfDevice, [](int, int) { return Rgb(1, 2, 3); });
        EXPECT_THAT([&] { ReduceToPalette(*source, row.method, row.dither, 8, nullptr); },
                    testing::ThrowsMessage<GIFException>(sInvalidReduction));
        // The refusal comes with the source already converted, so a caller that catches the
        // exception holds a 24-bit bitmap.
        EXPECT_EQ(source->PixelFormat(), platform::pf24bit);
    }
}

TEST(Reduction, CustomPaletteIsCopiedAndUsed) {
    platform::TLogPalette log;
    log.palPalEntry = {{0, 0, 0, 0}, {200, 10, 10, 0}, {10, 10, 200, 0}};
    platform::HPALETTE palette = platform::CreatePalette(log);
    // None of the pixels equals an entry, so each index shows a nearest match: (5, 5, 5) is
    // closest to black, entry 0.
    auto source = testing_support::MakeBitmap(3, 1, platform::pfDevice, [](int x, int) {
        return x == 0 ? Rgb(250, 0, 0) : x == 1 ? Rgb(0, 0, 250) : Rgb(5, 5, 5);
    });
    auto result = ReduceToPalette(*source, CustomPalette, NoDither, 8, palette);
    EXPECT_EQ(result->ScanLine(0)[0], 1);
    EXPECT_EQ(result->ScanLine(0)[1], 2);
    EXPECT_EQ(result->ScanLine(0)[2], 0);
    EXPECT_EQ(result->ColorTable()[1].rgbRed, 200);
    // The handle stays the caller's: ReduceToPalette reads it, and the caller deletes it
    // afterwards.
    platform::DeleteObject(palette);
}

TEST(DitherEngine, RowsAlternateDirectionEvenOnePixelWide) {
    TNetscapeColorLookup lookup(nullptr);
    TDitherEngine engine(1, lookup);
    Rgb8 chosen;
    // DitherPixel moves Column one step in Direction, so after the single pixel it stands just
    // outside the row until NextRow is called.
    EXPECT_EQ(engine.DitherPixel(Rgb8{255, 255, 255}, chosen), 215);
    EXPECT_EQ(engine.Column, 1);
    // NextRow reverses Direction and puts Column on the new row's first pixel. At width 1 that is
    // column 0 both ways, reached from 1 here and from -1 after the second row.
    engine.NextRow();
    EXPECT_EQ(engine.Direction, -1);
    EXPECT_EQ(engine.Column, 0);
    engine.DitherPixel(Rgb8{0, 0, 0}, chosen);
    EXPECT_EQ(engine.Column, -1);
    engine.NextRow();
    EXPECT_EQ(engine.Direction, 1);
    EXPECT_EQ(engine.Column, 0);

    auto tall = testing_support::MakeBitmap(1, 4, platform::pfDevice,
                                            [](int, int y) { return y % 2 ? Rgb(255, 0, 0) : Rgb(0, 0, 255); });
    auto result = ReduceToPalette(*tall, ColorCube216, NoDither, 8, nullptr);
    for (int y = 0; y < 4; ++y) EXPECT_EQ(result->ScanLine(y)[0], y % 2 ? 180 : 5);
}

TEST(SlowLookup, CountsThePaletteAndIsUnusableWithout) {
    TSlowColorLookup none(nullptr);
    EXPECT_EQ(none.ColorCount, 0);
    TSlowColorLookup stock(platform::GetStockObject(platform::DEFAULT_PALETTE));
    EXPECT_EQ(stock.ColorCount, 20);
    Rgb8 chosen;
    // The search returns the nearest entry, here white as the last of 20, and chosen receives that
    // entry's 255 rather than the 250 passed in.
    EXPECT_EQ(stock.MapColor(Rgb8{250, 250, 250}, chosen), 19);
    EXPECT_EQ(chosen.Red, 255);
}

TEST(Reduction, AnExceptionOnTheWayPassesOnAndLeaksNothing) {
    // An empty source reaches the writer, which refuses a size of 0; the
    // sanitizer build checks that everything made before was released.
    platform::TBitmap empty;
    EXPECT_THAT([&] { ReduceToPalette(empty, ColorCube216, DitherFloydSteinberg, 8, nullptr); },
                testing::ThrowsMessage<GIFException>("Invalid image dimensions"));
    EXPECT_EQ(empty.PixelFormat(), platform::pf24bit);
}
