/*
 * Checks how bitmaps, icons, metafiles and picture holders turn into GIF frames through Assign.
 * Sources are built in memory, either pixel by pixel or as BMP bytes read through a stream, and
 * the tests then look at the frame's colour table, pixel indices, size and transparency. Default
 * imports of device bitmaps are expected to use a fixed 216-colour cube, while indexed sources
 * keep their own tables and KeepTrueColor collects the colours it meets. Reduction options and
 * handlers must be set before Assign, since the conversion runs inside that call. Failing and
 * empty sources are covered too, including what the image holds afterwards.
 */
#include "TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace gif;
using testing_support::Rgb;

namespace {

struct ProgressLog {
    std::vector<std::pair<platform::TProgressStage, int>> reports;
    // The handler keeps the address of this log, so the log must stay where it is for as long as
    // the image may report. Each report must carry the same message, whatever its stage.
    void Attach(TGIFImage& image) {
        image.OnProgress = [this](platform::TObject*, platform::TProgressStage stage, uint8_t percent, bool,
                                  const platform::TRect&, const std::string& message) {
            EXPECT_EQ(message, "Converting...");
            reports.emplace_back(stage, percent);
        };
    }
};

// The bytes take the stream route of a real file, so the loaded bitmap keeps the pixel depth and
// table of the BMP.
std::unique_ptr<platform::TBitmap> LoadBMP(const std::vector<uint8_t>& bytes) {
    platform::TMemoryStream stream;
    stream.LoadFromBytes(bytes);
    auto bitmap = std::make_unique<platform::TBitmap>();
    bitmap->LoadFromStream(stream);
    return bitmap;
}

}  // namespace

TEST(BitmapImport, ScreenCaptureBecomesOneCubeFrame) {
    auto capture = testing_support::MakeBitmap(240, 320, platform::pfDevice,
                                               [](int x, int y) { return Rgb(x, y & 255, (x * y) & 255); });
    TGIFImage image;
    ProgressLog progress;
    progress.Attach(image);
    std::vector<std::string> warnings;
    image.WarningHandler = [&](platform::TObject*, int, const std::string& m) { warnings.push_back(m); };
    image.Assign(capture.get());
    EXPECT_TRUE(warnings.empty());
    ASSERT_EQ(image.Images().Count(), 1);
    TGIFSubImage& frame = *image.Images().FrameAt(0);
    EXPECT_EQ(frame.Left(), 0);
    EXPECT_EQ(frame.Top(), 0);
    EXPECT_EQ(frame.Width(), 240);
    EXPECT_EQ(frame.Height(), 320);
    EXPECT_EQ(image.Width(), 240);
    EXPECT_EQ(image.Height(), 320);
    EXPECT_EQ(frame.LocalColors->EntryCount, 256);
    EXPECT_EQ(frame.ExtensionBlocks->Count(), 0);
    for (int n = 0; n < 256; ++n) {
        // The index of a cube colour is 36 * red + 6 * green + blue, with levels 0 to 5 that are
        // 51 apart. For n = 47 the levels are 1, 1 and 5, so the colour is (51, 51, 255). The 40
        // entries from 216 up are black filling.
        const ColorKey expected = n < 216 ? Rgb(51 * (n / 36), 51 * (n / 6 % 6), 51 * (n % 6)) : 0;
        ASSERT_EQ(frame.LocalColors->ColorAt(n), expected) << n;
    }
    int highest = 0;
    for (uint32_t i = 0; i < frame.PixelBytes; ++i) highest = std::max<int>(highest, frame.Pixels[i]);
    // No pixel may point into the filling behind the cube.
    EXPECT_LT(highest, 216);
    EXPECT_EQ(frame.PixelAt(239, 0), 36 * 4) << "(239, 0, 0): 239 is level 4";
    EXPECT_EQ(capture->PixelFormat(), platform::pf24bit);
    // Starting, one report every 32 rows, ending.
    ASSERT_EQ(progress.reports.size(), 2u + 10u);
    EXPECT_EQ(progress.reports.front(), std::make_pair(platform::TProgressStage::psStarting, 0));
    // reports[1] belongs to row 0, so this one is for row 32: 32 * 100 / 320 = 10 percent.
    EXPECT_EQ(progress.reports[2], std::make_pair(platform::TProgressStage::psRunning, 10));
    EXPECT_EQ(progress.reports.back(), std::make_pair(platform::TProgressStage::psEnding, 100));
}

TEST(BitmapImport, PageOf226By218KeepsRowsUnpadded) {
    auto capture = testing_support::MakeBitmap(226, 218, platform::pfDevice, [](int x, int y) {
        // The white last column gives a row-length mistake away: if padding were counted as
        // pixels, it would drift from row to row.
        return x == 225 ? Rgb(255, 255, 255) : Rgb(0, y % 2 ? 255 : 0, 0);
    });
    TGIFImage image;
    image.Assign(capture.get());
    TGIFSubImage& frame = *image.Images().FrameAt(0);
    EXPECT_EQ(frame.PixelBytes, 226u * 218u);
    // The cached bitmap pads its rows to a multiple of four bytes, 226 to 228, while the frame's
    // own pixels have no padding.
    EXPECT_EQ(frame.BitmapCache->RowBytes(), 228);
    for (int y = 0; y < 218; ++y) {
        // White is 36 * 5 + 6 * 5 + 5 = 215, and pure green in the next check is 6 * 5 = 30.
        ASSERT_EQ(frame.PixelAt(225, y), 215);
        ASSERT_EQ(frame.PixelAt(0, y), y % 2 ? 30 : 0);
    }
}

TEST(BitmapImport, IndexedSourcesKeepTheirTablesAndIndexes) {
    std::vector<platform::TRGBQuad> table;
    // TRGBQuad starts with blue, so entry 7 is blue 7, green 14, red 21 and must come back as
    // Rgb(21, 14, 7).
    for (int i = 0; i < 20; ++i) table.push_back({uint8_t(i), uint8_t(2 * i), uint8_t(3 * i), 0});
    auto eight = LoadBMP(
        testing_support::HandMadeBMP(7, 3, 8, false, table, [](int x, int y) { return uint32_t((x + y) % 20); }));
    TGIFImage image;
    image.Assign(eight.get());
    TGIFSubImage& frame = *image.Images().FrameAt(0);
    // The table keeps its 20 entries and is not filled up to the 256 that eight bits allow.
    ASSERT_EQ(frame.LocalColors->EntryCount, 20);
    EXPECT_EQ(frame.LocalColors->ColorAt(7), Rgb(21, 14, 7));
    EXPECT_EQ(frame.PixelAt(6, 2), 8);

    auto one = LoadBMP(testing_support::HandMadeBMP(11, 2, 1, true, {{10, 20, 30, 0}, {200, 210, 220, 0}},
                                                    [](int x, int y) { return uint32_t((x * y) & 1); }));
    image.Assign(one.get());
    // Fetch the frame again after each Assign; FrameAt(0) now holds the new import.
    TGIFSubImage& mono = *image.Images().FrameAt(0);
    ASSERT_EQ(mono.LocalColors->EntryCount, 2);
    EXPECT_EQ(mono.LocalColors->ColorAt(1), Rgb(220, 210, 200));
    // At one bit a pixel, columns 9 and 10 lie in the second byte of the row, so this also tests
    // the step across a byte border.
    EXPECT_EQ(mono.PixelAt(9, 1), 1);
    EXPECT_EQ(mono.PixelAt(10, 1), 0);

    std::vector<platform::TRGBQuad> sixteen(16);
    for (int i = 0; i < 16; ++i) sixteen[size_t(i)].rgbRed = uint8_t(i * 16);
    auto four = LoadBMP(
        testing_support::HandMadeBMP(5, 2, 4, false, sixteen, [](int x, int y) { return uint32_t(x + 5 * y); }));
    image.Assign(four.get());
    TGIFSubImage& nibbles = *image.Images().FrameAt(0);
    EXPECT_EQ(nibbles.LocalColors->EntryCount, 16);
    // With two pixels to a byte, column 4 is the high half of the third byte and column 3 the low
    // half of the second. The expected values are 4 + 5 * 1 = 9 and 3.
    EXPECT_EQ(nibbles.PixelAt(4, 1), 9);
    EXPECT_EQ(nibbles.PixelAt(3, 0), 3);
}

TEST(BitmapImport, TrueColourKeepsColoursInOrderOfAppearance) {
    const ColorKey a = Rgb(1, 2, 3), b = Rgb(4, 5, 6), c = Rgb(7, 8, 9);
    const std::vector<ColorKey> pixels = {a, b, a, c, a};
    auto source = testing_support::MakeBitmap(5, 1, platform::pf24bit, [&](int x, int) { return pixels[size_t(x)]; });
    TGIFImage image;
    image.ReductionMethod = KeepTrueColor;
    image.Assign(source.get());
    TGIFSubImage& frame = *image.Images().FrameAt(0);
    ASSERT_EQ(frame.LocalColors->EntryCount, 3);
    EXPECT_EQ(frame.LocalColors->ColorAt(0), a);
    EXPECT_EQ(frame.LocalColors->ColorAt(1), b);
    EXPECT_EQ(frame.LocalColors->ColorAt(2), c);
    // A repeated colour gets the index of its first appearance: a, b, a, c, a becomes 0, 1, 0, 2,
    // 0.
    for (int x = 0; x < 5; ++x) EXPECT_EQ(frame.PixelAt(x, 0), (std::vector<int>{0, 1, 0, 2, 0})[size_t(x)]);
}

TEST(BitmapImport, TrueColourOf256ColoursFitsAndOneMoreOverflows) {
    auto fits =
        testing_support::MakeBitmap(16, 16, platform::pfDevice, [](int x, int y) { return Rgb(x * 16, y * 16, 77); });
    TGIFImage image;
    image.ReductionMethod = KeepTrueColor;
    image.Assign(fits.get());
    ASSERT_EQ(image.Images().FrameAt(0)->LocalColors->EntryCount, 256);
    // Entry 17 is the second pixel of the second row, 16 * 1 + 1.
    EXPECT_EQ(image.Images().FrameAt(0)->LocalColors->ColorAt(17), Rgb(16, 16, 77));

    auto tooMany =
        testing_support::MakeBitmap(257, 1, platform::pfDevice, [](int x, int) { return Rgb(x & 255, x >> 8, 0); });
    EXPECT_THAT([&] { image.Assign(tooMany.get()); }, testing::ThrowsMessage<GIFException>("Color table overflow"));
    // The frame that failed must not stay in the image.
    EXPECT_TRUE(image.Empty());
    EXPECT_EQ(image.Width(), 257) << "the logical screen was already set";
}

TEST(BitmapImport, EmptySourceGivesAnEmptyFrameWithoutProgress) {
    platform::TBitmap empty;
    TGIFImage image;
    ProgressLog progress;
    progress.Attach(image);
    image.Assign(&empty);
    ASSERT_EQ(image.Images().Count(), 1);
    EXPECT_TRUE(image.Images().FrameAt(0)->IsEmpty());
    EXPECT_TRUE(progress.reports.empty());
}

TEST(BitmapImport, UnrelatedSourcesRaiseTheConversionError) {
    TGIFImage image;
    // Any object that is not a picture would do; the colour map shows that both class names reach
    // the message.
    TGIFLocalColorMap map(nullptr);
    EXPECT_THAT([&] { image.Assign(&map); },
                testing::ThrowsMessage<platform::EConvertError>("Cannot assign a TGIFLocalColorMap to a TGIFImage"));
    EXPECT_TRUE(image.Empty());
}

TEST(BitmapImport, TransparentBitmapGetsAMaskedColour) {
    // Bottom-left pixel's colour (blue) is transparent.
    auto source = testing_support::MakeBitmap(4, 4, platform::pf24bit,
                                              [](int x, int) { return x < 2 ? Rgb(0, 0, 255) : Rgb(255, 0, 0); });
    source->SetTransparent(true);
    TGIFImage image;
    image.Assign(source.get());
    TGIFSubImage& frame = *image.Images().FrameAt(0);
    ASSERT_TRUE(frame.IsTransparent);
    ASSERT_NE(frame.ControlBlock, nullptr);
    const int t = frame.ControlBlock->TransparentColorIndex();
    // The transparent entry comes after the real colours, so their indices are not disturbed.
    EXPECT_EQ(t, frame.LocalColors->EntryCount - 1);
    EXPECT_EQ(frame.LocalColors->ColorAt(t), 0u);
    EXPECT_EQ(frame.LocalColors->EntryCount, 3) << "sorted: red, blue, then the transparent entry";
    // The top-left pixel has the same blue as the bottom-left one, so it has to be masked as well.
    EXPECT_EQ(frame.PixelAt(0, 0), t);
    EXPECT_EQ(frame.LocalColors->ColorAt(frame.PixelAt(3, 0)), Rgb(255, 0, 0));
    EXPECT_EQ(image.FormatVersion(), 2);
}

TEST(BitmapImport, IconAndMetafileMasks) {
    platform::TIcon icon;
    icon.SetWidth(3);
    icon.SetHeight(2);
    icon.Image().Canvas().BrushColor = Rgb(0, 255, 0);
    // The whole icon is painted green, so only the mask can make a pixel transparent.
    icon.Image().Canvas().FillRect({0, 0, 3, 2});
    icon.Mask().SetPixel(2, 1, platform::clWhite);  // one transparent pixel
    TGIFImage image;
    image.Assign(&icon);
    TGIFSubImage& frame = *image.Images().FrameAt(0);
    ASSERT_TRUE(frame.IsTransparent);
    EXPECT_EQ(frame.PixelAt(2, 1), frame.ControlBlock->TransparentColorIndex());
    EXPECT_NE(frame.PixelAt(0, 0), frame.ControlBlock->TransparentColorIndex());

    platform::TMetafile metafile;
    metafile.SetWidth(4);
    metafile.SetHeight(4);
    // The rectangle covers columns 0 and 1 only. What a metafile leaves undrawn becomes
    // transparent, so column 2 is the first masked one.
    metafile.Records.push_back({{0, 0, 2, 4}, Rgb(255, 0, 0)});
    image.Assign(&metafile);
    TGIFSubImage& drawn = *image.Images().FrameAt(0);
    ASSERT_TRUE(drawn.IsTransparent);
    const int t = drawn.ControlBlock->TransparentColorIndex();
    EXPECT_NE(drawn.PixelAt(1, 3), t);
    EXPECT_EQ(drawn.PixelAt(2, 0), t);
    EXPECT_EQ(drawn.LocalColors->ColorAt(drawn.PixelAt(0, 0)), Rgb(255, 0, 0));
}

TEST(BitmapImport, PictureHolderPassesItsGraphicOn) {
    platform::TPicture picture;
    picture.SetGraphic(testing_support::MakeBitmap(2, 2, platform::pfDevice, [](int, int) { return Rgb(0, 0, 255); }));
    // The frame belongs to no image here, so the import must work without an owner.
    TGIFSubImage frame(nullptr);
    frame.Assign(&picture);
    EXPECT_EQ(frame.Width(), 2);
    // Blue alone at level 5 has the cube index 5.
    EXPECT_EQ(frame.PixelAt(1, 1), 5);
}
