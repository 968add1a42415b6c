#include "TestSupport.h"

#include "gif/DIB.h"
#include "gif/Octree.h"

#include <gtest/gtest.h>

#include <set>

using namespace gif;
using testing_support::Rgb;

namespace {

std::vector<ColorKey> PaletteOf(const std::vector<ColorKey>& pixels, int count, bool system = false) {
    auto bitmap = testing_support::MakeBitmap(int(pixels.size()), 1, platform::pf24bit,
                                              [&](int x, int) { return pixels[size_t(x)]; });
    TDIBReader reader(*bitmap, platform::pf24bit);
    const platform::PalettePtr palette =
        system ? BuildOptimizedPaletteWithSystemColors(reader) : BuildOptimizedPalette(reader, count, 8);
    std::vector<platform::TPaletteEntry> entries(platform::GetPaletteEntries(palette.get(), 0, 0, nullptr));
    platform::GetPaletteEntries(palette.get(), 0, unsigned(entries.size()), entries.data());
    std::vector<ColorKey> colors;
    for (auto e : entries) colors.push_back(Rgb(e.peRed, e.peGreen, e.peBlue));
    return colors;
}

}  // namespace

TEST(Octree, PrimariesComeOutInTreeOrder) {
    const ColorKey red = Rgb(255, 0, 0), green = Rgb(0, 255, 0), blue = Rgb(0, 0, 255);
    for (const auto& order : {std::vector<ColorKey>{red, green, blue}, std::vector<ColorKey>{blue, red, green, red}}) {
        const auto palette = PaletteOf(order, 4);
        ASSERT_EQ(palette.size(), 4u);
        EXPECT_EQ(palette[0], blue);
        EXPECT_EQ(palette[1], green);
        EXPECT_EQ(palette[2], red);
        EXPECT_EQ(palette[3], 0u) << "entries after the last leaf are black";
    }
    const auto bw = PaletteOf({Rgb(255, 255, 255), Rgb(0, 0, 0)}, 2);
    EXPECT_EQ(bw, (std::vector<ColorKey>{0, Rgb(255, 255, 255)}));
}

TEST(Octree, MergingWithRoomForTwo) {
    const auto palette = PaletteOf({Rgb(0, 0, 0), Rgb(255, 255, 255), Rgb(0, 0, 1)}, 2);
    EXPECT_EQ(palette, (std::vector<ColorKey>{Rgb(0, 0, 0), Rgb(255, 255, 255)}));
}

TEST(Octree, FewColoursAreKeptExactly) {
    std::vector<ColorKey> pixels;
    std::set<ColorKey> distinct;
    for (int i = 0; i < 300; ++i) {
        const ColorKey c = Rgb((i * 37) % 64 * 4, (i * 11) % 8 * 32, i % 3 * 100);
        pixels.push_back(c);
        distinct.insert(c);
    }
    ASSERT_LE(distinct.size(), 256u);
    const auto palette = PaletteOf(pixels, 256);
    const std::set<ColorKey> produced(palette.begin(), palette.begin() + long(distinct.size()));
    EXPECT_EQ(produced, distinct);
}

TEST(Octree, SystemColoursFrameTheLeafColours) {
    const auto palette = PaletteOf({Rgb(1, 2, 3), Rgb(200, 100, 50)}, 256, true);
    ASSERT_EQ(palette.size(), 256u);
    const auto& stock = platform::SystemColors20();
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(palette[size_t(i)], Rgb(stock[size_t(i)].peRed, stock[size_t(i)].peGreen, stock[size_t(i)].peBlue));
        EXPECT_EQ(palette[size_t(246 + i)],
                  Rgb(stock[size_t(10 + i)].peRed, stock[size_t(10 + i)].peGreen, stock[size_t(10 + i)].peBlue));
    }
    EXPECT_EQ(palette[10], Rgb(1, 2, 3));
    EXPECT_EQ(palette[11], Rgb(200, 100, 50));
    EXPECT_EQ(palette[12], 0u);
}

TEST(Octree, LargeBrightLeafDoesNotOverflow) {
    // More pixels of 255 than a 32-bit sum could hold.
    TColorQuantizer quantizer(2, 8);
    for (int i = 0; i < 8500000; ++i) quantizer.InsertColor(255, 255, 255);
    quantizer.InsertColor(0, 0, 0);
    platform::TRGBQuad table[256] = {};
    int index = 0;
    quantizer.CollectLeafColors(table, index);
    ASSERT_EQ(index, 2);
    EXPECT_EQ(table[1].rgbRed, 255);
    EXPECT_EQ(table[1].rgbBlue, 255);
}

TEST(Octree, ReductionMethodsSevenAndEight) {
    auto source =
        testing_support::MakeBitmap(8, 8, platform::pfDevice, [](int x, int y) { return Rgb(x * 30, y * 30, 90); });
    gif::TGIFImage image;
    image.ReductionMethod = Optimized;
    image.PaletteBits = 3;
    image.Assign(source.get());
    const TGIFSubImage& frame = *image.Images().FrameAt(0);
    EXPECT_EQ(frame.LocalColors->EntryCount, 256) << "the DIB's table";
    for (uint32_t i = 0; i < frame.PixelBytes; ++i) ASSERT_LT(frame.Pixels[i], 8);

    auto again = testing_support::MakeBitmap(8, 8, platform::pfDevice, [](int x, int) { return Rgb(0, x * 30, 0); });
    image.ReductionMethod = OptimizedWithSystemColors;
    image.Assign(again.get());
    const TGIFSubImage& withSystem = *image.Images().FrameAt(0);
    // Eight exact greens live between the system colours.
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ(withSystem.LocalColors->ColorAt(withSystem.Pixels[size_t(x)]), Rgb(0, x * 30, 0)) << x;
}
