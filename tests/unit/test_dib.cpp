/*
 * Checks the passage between bitmaps and device-independent bitmaps, whose rows are stored
 * bottom-up and padded to four bytes. The writer lays out a header, an optional colour table and a
 * pixel block, lets the caller fill rows by address, and passes the result to the bitmap on Close.
 * The reader goes the other way, converting the bitmap to the requested format before giving out
 * row addresses. Both number rows from the top and refuse a row outside the image.
 */
#include "TestSupport.h"

#include "gif/DIB.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace gif;

namespace {
// Joins four little-endian bytes. The top byte is made unsigned before its shift, since 24 places
// could otherwise reach the sign bit of an int.
uint32_t Get32(const uint8_t* p) { return uint32_t(p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24)); }
}  // namespace

TEST(DIBWriter, ThreeByTwoRowsAreBottomUpAndPadded) {
    platform::TBitmap bitmap;
    TDIBWriter writer(bitmap, platform::pf8bit, 3, 2, nullptr);
    uint8_t* row0 = writer.RowAddress(0);
    uint8_t* row1 = writer.RowAddress(1);
    // Three one-byte pixels are padded to 4 bytes, and two rows make 8. The top row comes last in
    // the block, at offset 4.
    EXPECT_EQ(writer.PixelBlockSize, 8u);
    EXPECT_EQ(row0 - writer.PixelBlock.get(), 4);
    EXPECT_EQ(row1 - writer.PixelBlock.get(), 0);
    row0[0] = 1, row0[1] = 2, row0[2] = 3;
    row1[0] = 4, row1[1] = 5, row1[2] = 6;
    EXPECT_THROW(writer.RowAddress(2), platform::EInvalidGraphicOperation);
    EXPECT_THROW(writer.RowAddress(-1), platform::EInvalidGraphicOperation);
    writer.Close();
    ASSERT_EQ(bitmap.PixelFormat(), platform::pf8bit);
    EXPECT_EQ(bitmap.ScanLine(0)[2], 3);
    EXPECT_EQ(bitmap.ScanLine(1)[0], 4);
    EXPECT_EQ(bitmap.ColorTable().size(), 256u);
}

TEST(DIBWriter, HeaderAndColourTableOfA216ColourPalette) {
    platform::TLogPalette log;
    for (int i = 0; i < 216; ++i) log.palPalEntry.push_back({uint8_t(i), uint8_t(i + 1), uint8_t(i + 2), 0});
    platform::HPALETTE palette = platform::CreatePalette(log);
    platform::TBitmap bitmap;
    {
        TDIBWriter writer(bitmap, platform::pf8bit, 226, 218, palette);
        writer.RowAddress(0);
        const uint8_t* h = writer.InfoBlock.get();
        // 40 bytes of header plus 256 table entries of 4 bytes each. All 256 are present although
        // the palette has 216; the rest are zero.
        EXPECT_EQ(writer.InfoSize, 1064u);
        EXPECT_EQ(Get32(h), 40u);
        EXPECT_EQ(Get32(h + 4), 226u);
        EXPECT_EQ(Get32(h + 8), 218u);
        EXPECT_EQ(h[12], 1);
        EXPECT_EQ(h[14], 8);
        EXPECT_EQ(Get32(h + 16), 0u);
        EXPECT_EQ(Get32(h + 20), 0u);
        EXPECT_EQ(Get32(h + 32), 256u);
        // The header counts 256 colours as used but only the palette's 216 as important.
        EXPECT_EQ(Get32(h + 36), 216u);
        EXPECT_EQ(h[40 + 4 * 5], 7);      // blue of entry 5
        EXPECT_EQ(h[40 + 4 * 5 + 2], 5);  // red of entry 5
        for (int i = 216; i < 256; ++i) EXPECT_EQ(Get32(h + 40 + 4 * i), 0u) << i;
        EXPECT_EQ(TDIBWriter::RowBytes(226, 8, 32), 228);
        EXPECT_EQ(writer.PixelBlockSize, 228u * 218u);
        for (int y = 0; y < 218; ++y) std::fill_n(writer.RowAddress(y), 226, uint8_t(y));
        writer.Close();
    }
    EXPECT_EQ(bitmap.RowBytes(), 228);
    // Each row was filled with its own number, so the last pixel of the bottom row shows that
    // neither order nor padding slipped.
    EXPECT_EQ(bitmap.ScanLine(217)[225], 217);
    platform::DeleteObject(palette);
}

TEST(DIBWriter, RefusesBadFormatsAndSizes) {
    platform::TBitmap bitmap;
    // The constructor itself refuses, before any row is asked for.
    EXPECT_THAT([&] { TDIBWriter writer(bitmap, platform::pf16bit, 4, 4, nullptr); },
                testing::ThrowsMessage<GIFException>("Unsupported PixelFormat"));
    EXPECT_THAT([&] { TDIBWriter writer(bitmap, platform::pf24bit, 0, 4, nullptr); },
                testing::ThrowsMessage<GIFException>("Invalid image dimensions"));
    TDIBWriter truecolor(bitmap, platform::pf24bit, 5, 1, nullptr);
    truecolor.RowAddress(0);
    EXPECT_EQ(truecolor.InfoSize, 40u);
    // Five pixels of 3 bytes make 15, padded to 16. Without a colour table the info block is the
    // bare 40-byte header.
    EXPECT_EQ(truecolor.PixelBlockSize, 16u);
}

TEST(DIBReader, ConvertsTheBitmapAndLeavesItConverted) {
    auto bitmap = testing_support::MakeBitmap(2, 3, platform::pfDevice,
                                              [](int x, int y) { return testing_support::Rgb(x, y, 9); });
    {
        TDIBReader reader(*bitmap, platform::pf24bit);
        const uint8_t* row = reader.RowAddress(2);
        // Bytes 3 to 5 are the pixel at x = 1, y = 2 in blue, green, red order: 9, 2, 1.
        EXPECT_EQ(row[3], 9);
        EXPECT_EQ(row[4], 2);
        EXPECT_EQ(row[5], 1);
        EXPECT_THROW(reader.RowAddress(3), platform::EInvalidGraphicOperation);
    }
    // The conversion changes the caller's bitmap and outlasts the reader.
    EXPECT_EQ(bitmap->PixelFormat(), platform::pf24bit);
}
