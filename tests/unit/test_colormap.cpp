/*
 * Checks the colour tables of a GIF image: growth, lookup, conversion to and from quads and
 * palettes, and sorting by use. A table keeps red, green, blue byte triples in Entries, while
 * colours pass through its methods as 0x00BBGGRR values. EntryCount says how many triples are in
 * use and EntryCapacity how many there is room for. Sorting also rewrites the pixels of the frame
 * that uses the table, so those tests build a whole image, while most others use a map without an
 * owner.
 */
#include "TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace gif;
using testing_support::Rgb;

namespace {

struct Warnings {
    std::vector<std::string> messages;
    void Attach(TGIFImage& image) {
        // The handler captures this, so the Warnings object must stay where it is for as long as
        // the image may warn.
        image.WarningHandler = [this](platform::TObject*, int severity, const std::string& m) {
            EXPECT_EQ(severity, 1);
            messages.push_back(m);
        };
    }
};

}  // namespace

TEST(ColorMap, BitsNeeded) {
    // The result is the smallest width whose codes cover the count: 129 colours no longer fit in 7
    // bits and take 8. A single colour still takes one bit, and only an empty table gives 0.
    const std::pair<int, int> table[] = {{0, 0}, {1, 1},  {2, 1},  {3, 2},   {4, 2},   {5, 3},
                                         {8, 3}, {16, 4}, {17, 5}, {129, 8}, {216, 8}, {256, 8}};
    for (auto [count, bits] : table) EXPECT_EQ(BitsNeeded(count), bits) << count;
}

TEST(ColorMap, ReserveGrowsInSteps) {
    // Steps are not plain multiples of 16: 200 gives 224, not 208. Requests above 256 are capped
    // there without an error.
    const std::pair<int, int> table[] = {{5, 16}, {16, 16}, {17, 32}, {200, 224}, {250, 256}, {256, 256}, {300, 256}};
    for (auto [n, capacity] : table) {
        TGIFLocalColorMap map(nullptr);
        map.Reserve(n);
        EXPECT_EQ(map.EntryCapacity, capacity) << n;
        EXPECT_EQ(map.Entries.size(), size_t(capacity) * 3);
    }
    TGIFLocalColorMap map(nullptr);
    map.Reserve(5);
    // Ten entries fit in the 16 already reserved, so the capacity stays.
    map.Reserve(10);
    EXPECT_EQ(map.EntryCapacity, 16);
}

TEST(ColorMap, AppendBeyond256RaisesAndChangesNothing) {
    TGIFLocalColorMap map(nullptr);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(map.AppendColor(Rgb(i, 0, 0)), i);
    // Taken while the table is full, to show that the refused 257th colour leaves the bytes
    // untouched.
    const std::vector<uint8_t> before = map.Entries;
    EXPECT_THAT([&] { map.AppendColor(Rgb(1, 2, 3)); }, testing::ThrowsMessage<GIFException>("Color table overflow"));
    EXPECT_EQ(map.EntryCount, 256);
    EXPECT_EQ(map.Entries, before);
}

TEST(ColorMap, FindColorPrefersLatestUnlessOptimized) {
    TGIFLocalColorMap map(nullptr);
    // AppendColor does not merge duplicates, so the same colour ends up at both 3 and 9.
    for (int i = 0; i < 12; ++i) map.AppendColor(i == 3 || i == 9 ? Rgb(7, 7, 7) : Rgb(i, 100, 0));
    EXPECT_EQ(map.FindColor(Rgb(7, 7, 7)), 9);
    map.IsOptimized = true;
    EXPECT_EQ(map.FindColor(Rgb(7, 7, 7)), 3);
    EXPECT_EQ(map.FindColor(Rgb(1, 2, 3)), -1);
    // Indices 0 to 11 are taken, so the missing colour goes in at 12. Appending clears
    // IsOptimized, because the new last entry has no place in an order by use.
    EXPECT_EQ(map.FindOrAppend(Rgb(1, 2, 3)), 12);
    EXPECT_FALSE(map.IsOptimized);
}

TEST(ColorMap, ColorAtWarnsThenRaisesWhenEmpty) {
    TGIFImage image;
    Warnings warnings;
    warnings.Attach(image);
    TGIFGlobalColorMap& map = *image.ScreenHeader->GlobalColors;
    map.AppendColor(0x563412);
    for (int i = 0; i < 3; ++i) map.AppendColor(Rgb(i, i, i));
    EXPECT_EQ(map.ColorAt(0), 0x563412u);
    EXPECT_EQ(map.Entries[0], 0x12);
    // With four entries, index 300 is out of range: the map warns once and answers with entry 0.
    EXPECT_EQ(map.ColorAt(300), 0x563412u);
    EXPECT_EQ(warnings.messages, std::vector<std::string>{"Invalid color index"});

    map.ClearAll();
    // After ClearAll there is no entry 0 to fall back on, so the call raises, but only after
    // adding the second warning.
    EXPECT_THAT([&] { map.ColorAt(0); }, testing::ThrowsMessage<GIFException>("Color table is empty"));
    EXPECT_EQ(warnings.messages.size(), 2u);
}

TEST(ColorMap, RemoveEntryAndQuadsAndPalettes) {
    TGIFLocalColorMap map(nullptr);
    // Quads hold blue first, so the first one is red 0x12, green 0x34, blue 0x56 and must come out
    // reversed in Entries.
    const platform::TRGBQuad quads[2] = {{0x56, 0x34, 0x12, 0}, {1, 2, 3, 0}};
    map.LoadFromQuads(quads, 2);
    ASSERT_EQ(map.EntryCount, 2);
    EXPECT_EQ(map.Entries[0], 0x12);
    EXPECT_EQ(map.Entries[1], 0x34);
    EXPECT_EQ(map.Entries[2], 0x56);
    EXPECT_THROW(map.RemoveEntry(2), GIFException);
    map.RemoveEntry(0);
    EXPECT_EQ(map.EntryCount, 1);
    // The second quad, with red 3, has moved down to index 0.
    EXPECT_EQ(map.Entries[0], 3);

    const platform::PalettePtr palette = map.MakePalette();
    platform::TPaletteEntry entry;
    ASSERT_EQ(platform::GetPaletteEntries(palette.get(), 0, 1, &entry), 1u);
    EXPECT_EQ(entry.peRed, 3);
    EXPECT_EQ(entry.peFlags, platform::PC_NOCOLLAPSE);
    TGIFLocalColorMap copy(nullptr);
    copy.LoadFromPalette(palette.get());
    EXPECT_EQ(copy.EntryCount, 1);
    map.ClearAll();
    // An empty map yields a null palette, not one with zero entries.
    EXPECT_EQ(map.MakePalette(), nullptr);
}

TEST(ColorMap, AssignCopiesAndRefusesOtherKinds) {
    TGIFLocalColorMap a(nullptr), b(nullptr);
    a.AppendColor(Rgb(1, 2, 3));
    a.IsOptimized = true;
    b.Assign(&a);
    EXPECT_EQ(b.EntryCount, 1);
    EXPECT_EQ(b.EntryCapacity, a.EntryCapacity);
    EXPECT_TRUE(b.IsOptimized);
    platform::TBitmap bitmap;
    EXPECT_THROW(b.Assign(&bitmap), platform::EConvertError);
}

// Entries used by the given counts of pixels, in pixel order 0, 1, 2, ...
static std::unique_ptr<TGIFImage> FrameUsing(const std::vector<int>& uses) {
    // Uses of {0, 5, 10} give one row of 15 pixels: five of value 1, then ten of value 2, with
    // entry 0 unused.
    std::vector<uint8_t> pixels;
    for (size_t i = 0; i < uses.size(); ++i) pixels.insert(pixels.end(), size_t(uses[i]), uint8_t(i));
    return testing_support::ImageWithFrame(int(pixels.size()), 1, int(uses.size()), pixels);
}

TEST(ColorMap, SortByUseKeepsOrderedMapsWhole) {
    // The counts already fall, so nothing moves and even the unused third entry stays; the map is
    // still marked optimized.
    auto image = FrameUsing({10, 5, 0});
    TGIFLocalColorMap& map = *image->Images().FrameAt(0)->LocalColors;
    EXPECT_TRUE(map.SortByUse());
    EXPECT_TRUE(map.IsOptimized);
    EXPECT_EQ(map.EntryCount, 3);
}

TEST(ColorMap, SortByUseRemapsPixelsAndDropsUnused) {
    auto image = FrameUsing({0, 5, 10});
    TGIFSubImage& frame = *image->Images().FrameAt(0);
    TGIFLocalColorMap& map = *frame.LocalColors;
    // Read before sorting, since the sort moves the colours to other indices.
    const ColorKey c1 = map.ColorAt(1), c2 = map.ColorAt(2);
    EXPECT_TRUE(map.SortByUse());
    ASSERT_EQ(map.EntryCount, 2);
    EXPECT_EQ(map.ColorAt(0), c2);
    EXPECT_EQ(map.ColorAt(1), c1);
    // Entry 2, with ten uses, becomes 0; entry 1, with five, stays 1; entry 0 is dropped. Pixels
    // follow their colours, so the last ten change from 2 to 0.
    for (int x = 0; x < 5; ++x) EXPECT_EQ(frame.PixelAt(x, 0), 1);
    for (int x = 5; x < 15; ++x) EXPECT_EQ(frame.PixelAt(x, 0), 0);
    EXPECT_EQ(image->FormatVersion(), 2);  // sorted colours need 89a
}

TEST(ColorMap, SortByUseOfOneEntryOrOfAGlobalMapWithoutFrames) {
    auto image = FrameUsing({4});
    TGIFLocalColorMap& map = *image->Images().FrameAt(0)->LocalColors;
    EXPECT_FALSE(map.SortByUse());
    EXPECT_FALSE(map.IsOptimized);

    // Two entries could be ordered, but without frames there are no pixels to count.
    TGIFImage empty;
    empty.ScreenHeader->GlobalColors->AppendColor(1);
    empty.ScreenHeader->GlobalColors->AppendColor(2);
    EXPECT_FALSE(empty.ScreenHeader->GlobalColors->SortByUse());
}
