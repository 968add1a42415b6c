/*
 * Pins down the behaviour of the platform layer beneath the GIF code: streams, worker threads,
 * palettes, BMP loading and bitmap formats. Many bitmap checks compare pixels with a formula for
 * the colour at (x, y), so an error in row order, padding or byte order shows as a wrong pixel.
 * The nearest-colour index is held against the plain palette search over many colours. Damaged BMP
 * files must either load or end in one of the platform's own exceptions.
 */
#include "TestSupport.h"

#include "platform/Workers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <fstream>
#include <functional>
#include <random>
#include <stdexcept>
#include <thread>

using namespace platform;
using testing_support::HandMadeBMP;
using testing_support::Rgb;

namespace {

// A stream that takes at most `room` bytes in all.
class ShortStream : public TStream {
public:
    explicit ShortStream(int64_t room) : room_(room) {}
    int64_t Read(void*, int64_t) override { return 0; }
    // Room is shared by successive writes: from 5, a write of 3 is taken whole and leaves 2, and a
    // write of 8 then returns 2.
    int64_t Write(const void*, int64_t count) override {
        const int64_t n = std::min(count, room_);
        room_ -= n;
        return n;
    }
    int64_t Seek(int64_t, TSeekOrigin) override { return 0; }

private:
    int64_t room_;
};

std::unique_ptr<TBitmap> LoadBMP(const std::vector<uint8_t>& bytes) {
    TMemoryStream stream;
    stream.LoadFromBytes(bytes);
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->LoadFromStream(stream);
    return bitmap;
}

}  // namespace

TEST(Streams, BufferWriteFailsOnShortCountPlainWriteReportsIt) {
    ShortStream stream(5);
    const uint8_t data[8] = {};
    EXPECT_EQ(stream.Write(data, 3), 3);
    EXPECT_THAT([&] { stream.WriteBuffer(data, 8); }, testing::ThrowsMessage<EWriteError>("Stream write error"));
}

TEST(Streams, FileCreateErrorNamesPathAndReason) {
    // The directory must not exist on the machine that runs this. The end of the message is the
    // system's own text for that error.
    EXPECT_THAT([&] { TFileStream stream("/nonexistent-dir/x.gif", TFileStream::fmCreate); },
                testing::ThrowsMessage<EFCreateError>(
                    "Cannot create file \"/nonexistent-dir/x.gif\". No such file or directory"));
    EXPECT_THROW(TFileStream("/nonexistent-dir/x.gif", TFileStream::fmOpenRead), EFOpenError);
}

TEST(Streams, MemoryStreamReadsBackWhatWasWritten) {
    TMemoryStream stream;
    stream.WriteBuffer("abcdef", 6);
    stream.SetPosition(2);
    char buffer[8] = {};
    // From position 2 of 6, four bytes are left, so Read returns 4 without an error. The zeroed
    // buffer supplies the end of the string.
    EXPECT_EQ(stream.Read(buffer, 8), 4);
    EXPECT_STREQ(buffer, "cdef");
    EXPECT_EQ(stream.Size(), 6);
}

TEST(Workers, EveryPartRunsOnceJobAfterJob) {
    // Jobs back to back, with more parts than threads and fewer, so that
    // threads still in one job meet the next.
    for (int threads : {0, 1, 3}) {
        platform::TWorkers workers(threads);
        for (int job = 0; job < 300; ++job) {
            const int parts = 1 + job % 9;
            // The counters are atomic because parts may run on different threads. They live for
            // one round only, so TryRun must not return while a part is still running.
            std::vector<std::atomic<int>> runs(static_cast<size_t>(parts));
            const std::function<void(int)> part = [&](int i) { ++runs[size_t(i)]; };
            ASSERT_TRUE(workers.TryRun(parts, part));
            for (int i = 0; i < parts; ++i) ASSERT_EQ(runs[size_t(i)].load(), 1) << threads << " " << job << " " << i;
        }
    }
}

TEST(Workers, APartsFailureReachesTheCallerAndASecondCallerIsTurnedAway) {
    platform::TWorkers workers(2);
    const std::function<void(int)> failing = [](int i) {
        if (i == 3) throw std::runtime_error("part 3");
    };
    // The exception thrown in a part must come out of TryRun in the calling thread, and the
    // workers must stay usable for the calls below.
    EXPECT_THROW(workers.TryRun(6, failing), std::runtime_error);
    // While one caller waits in a part, another is told the workers are busy.
    std::atomic<bool> inside{false}, release{false};
    // Starts at -1, so that 0 can only mean that TryRun returned false.
    std::atomic<int> other = -1;
    const std::function<void(int)> holding = [&](int) {
        inside = true;
        while (!release) std::this_thread::yield();
    };
    std::thread first([&] { workers.TryRun(1, holding); });
    while (!inside) std::this_thread::yield();
    std::thread second([&] { other = workers.TryRun(1, [](int) {}) ? 1 : 0; });
    // The second caller is joined before the first is released: had it waited for its turn, the
    // test would hang here.
    second.join();
    release = true;
    first.join();
    EXPECT_EQ(other.load(), 0);
    int ran = 0;
    EXPECT_TRUE(workers.TryRun(1, [&](int) { ++ran; }));  // and the workers serve again
    EXPECT_EQ(ran, 1);
}

TEST(Streams, MemoryStreamLendsItsMemory) {
    platform::TMemoryStream stream;
    stream.WriteBuffer("ab", 2);
    // WriteSpace hands out the next 3 bytes of the stream and counts them as written. The caller
    // fills them itself, and the following write lands after them.
    uint8_t* space = stream.WriteSpace(3);
    ASSERT_NE(space, nullptr);
    std::memcpy(space, "cde", 3);
    stream.WriteBuffer("f", 1);
    EXPECT_EQ(std::string(stream.Bytes().begin(), stream.Bytes().end()), "abcdef");
    class Subclass : public platform::TMemoryStream {
    } subclass;  // whose Write may count or refuse bytes: it lends nothing
    EXPECT_EQ(subclass.WriteSpace(3), nullptr);
}

TEST(Persistent, DefaultCopyFromNamesBothClasses) {
    TBitmap bitmap;
    TMetafile metafile;
    EXPECT_THAT([&] { metafile.Assign(&bitmap); },
                testing::ThrowsMessage<EConvertError>("Cannot assign a TBitmap to a TMetafile"));
}

TEST(Palettes, NearestIndexUsesSquaredDistanceAndLowestIndexOnTie) {
    TLogPalette log;
    log.palPalEntry = {{10, 0, 0, 0}, {0, 0, 0, 0}, {20, 0, 0, 0}, {0, 0, 0, 0}};
    HPALETTE palette = CreatePalette(log);
    EXPECT_EQ(GetNearestPaletteIndex(palette, Rgb(15, 0, 0)), 0u);  // 10 and 20 tie
    EXPECT_EQ(GetNearestPaletteIndex(palette, Rgb(1, 0, 0)), 1u);   // 1 and 3 are equal: 1 wins
    // The squared distance is 1 + 25 = 26 to entry 2, against 81 + 25 = 106 to entry 0.
    EXPECT_EQ(GetNearestPaletteIndex(palette, Rgb(19, 5, 0)), 2u);
    EXPECT_EQ(GetPaletteEntries(palette, 0, 0, nullptr), 4u);
    TPaletteEntry two[2];
    // Two entries are asked for from index 3 of 4, and only the one that exists is counted.
    EXPECT_EQ(GetPaletteEntries(palette, 3, 2, two), 1u);
    EXPECT_TRUE(DeleteObject(palette));
    EXPECT_EQ(GetNearestPaletteIndex(nullptr, 0), CLR_INVALID);
}

// The cell index must give GetNearestPaletteIndex's answer for every colour:
// palettes with ties, duplicates, clusters far from most colours, a single
// entry and more than 256 entries, colours on and around every cell border.
TEST(Palettes, NearestIndexOfManyColoursIsThePlatformsSearch) {
    std::mt19937 random(41);
    const auto entry = [](int r, int g, int b) { return TPaletteEntry{uint8_t(r), uint8_t(g), uint8_t(b), 0}; };
    const auto randomEntries = [&](size_t n, int low, int high) {
        std::uniform_int_distribution<int> v(low, high);
        std::vector<TPaletteEntry> entries;
        for (size_t i = 0; i < n; ++i) entries.push_back(entry(v(random), v(random), v(random)));
        return entries;
    };
    struct Case {
        const char* name;
        std::vector<TPaletteEntry> entries;
    };
    std::vector<Case> cases = {
        {"one entry", {entry(200, 10, 90)}},
        {"ties and duplicates", {entry(10, 0, 0), entry(0, 0, 0), entry(20, 0, 0), entry(0, 0, 0), entry(10, 0, 0)}},
        {"the same colour four times", std::vector<TPaletteEntry>(4, entry(128, 128, 128))},
        {"stock", SystemColors20()},
        {"halftone", HalftoneColors256()},
        {"256 random", randomEntries(256, 0, 255)},
        {"a cluster in one corner", randomEntries(64, 240, 255)},
        {"300 random", randomEntries(300, 0, 255)},
    };
    // Cells are eight values wide: for v = 8 the list gets 7, 8, 9 and 15. Clamping turns the -1
    // at v = 0 into 0.
    std::vector<int> values;  // each cell's first and last values, and their neighbours
    for (int v = 0; v < 256; v += 8)
        for (int d : {-1, 0, 1, 7}) values.push_back(std::clamp(v + d, 0, 255));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TLogPalette log;
        log.palPalEntry = c.entries;
        const PalettePtr palette(CreatePalette(log));
        TNearestColorIndex index(palette.get());
        int wrong = 0;
        // Mismatches are counted, not asserted one by one, since a small palette is checked with
        // 128 * 128 * 128 = 2097152 border colours.
        const auto check = [&](int r, int g, int b) {
            if (index.Nearest(uint8_t(r), uint8_t(g), uint8_t(b)) !=
                GetNearestPaletteIndex(palette.get(), Rgb(r, g, b)))
                ++wrong;
        };
        if (c.entries.size() <= 20) {  // every colour on and around the borders
            for (int r : values)
                for (int g : values)
                    for (int b : values) check(r, g, b);
        } else {
            // Larger palettes get a random sample of the border colours instead of the full
            // product.
            for (int i = 0; i < 30000; ++i)
                check(values[random() % values.size()], values[random() % values.size()],
                      values[random() % values.size()]);
        }
        for (int i = 0; i < 20000; ++i) check(int(random() % 256), int(random() % 256), int(random() % 256));
        EXPECT_EQ(wrong, 0);
    }
    TNearestColorIndex none(nullptr);
    EXPECT_EQ(none.Nearest(1, 2, 3), CLR_INVALID);
}

TEST(Palettes, StockAndHalftonePalettes) {
    HPALETTE stock = GetStockObject(DEFAULT_PALETTE);
    ASSERT_EQ(GetPaletteEntries(stock, 0, 0, nullptr), 20u);
    TPaletteEntry e[20];
    GetPaletteEntries(stock, 0, 20, e);
    EXPECT_EQ(e[0].peRed + e[0].peGreen + e[0].peBlue, 0);
    // The AND is 255 only if all three channels are 255, so the last stock entry is white, just as
    // a sum of 0 above means black.
    EXPECT_EQ(e[19].peRed & e[19].peGreen & e[19].peBlue, 255);
    EXPECT_TRUE(DeleteObject(stock));  // shared: stays usable
    EXPECT_EQ(GetPaletteEntries(stock, 0, 0, nullptr), 20u);

    HDC screen = GetDC(nullptr);
    HPALETTE halftone = CreateHalftonePalette(screen);
    ReleaseDC(nullptr, screen);
    EXPECT_GT(GetPaletteEntries(halftone, 0, 0, nullptr), 0u);
    EXPECT_LE(GetPaletteEntries(halftone, 0, 0, nullptr), 256u);
    DeleteObject(halftone);
}

// Each bit depth, bottom-up and top-down: pixel (x, y) must come out where it was drawn.
class BMPLoad : public ::testing::TestWithParam<std::tuple<int, bool>> {};

TEST_P(BMPLoad, RowsAndPixelsLandTopRowFirst) {
    const auto [bits, topDown] = GetParam();
    // At 24 bits a row of 13 pixels is 39 bytes, padded to 40, so a loader that miscounts the
    // padding shifts the rows and fails the comparison.
    const int width = 13, height = 5;
    std::vector<TRGBQuad> table;
    if (bits <= 8)
        for (int i = 0; i < (1 << bits); ++i)
            table.push_back(TRGBQuad{uint8_t(i), uint8_t(255 - i), uint8_t(i * 3), 0});
    auto value = [&](int x, int y) -> uint32_t {
        if (bits <= 8) return uint32_t((x + 3 * y) % (1 << bits));
        // At (2, 1) this is 20 in the low byte, 40 in the next and 200 above them, which must read
        // back as red 200, green 40, blue 20.
        return uint32_t(x * 10) | (uint32_t(y * 40) << 8) | (200u << 16);  // blue, green, red bytes
    };
    auto bitmap = LoadBMP(HandMadeBMP(width, height, bits, topDown, table, value));
    ASSERT_EQ(bitmap->Width(), width);
    ASSERT_EQ(bitmap->Height(), height);
    EXPECT_EQ(TBitmap::BitsOf(bitmap->PixelFormat()), bits);
    EXPECT_EQ(bitmap->HandleType(), bmDIB);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint32_t v = value(x, y);
            ColorKey expected;
            if (bits <= 8) {
                expected = Rgb(table[v].rgbRed, table[v].rgbGreen, table[v].rgbBlue);
            } else {
                expected = Rgb(200, y * 40, x * 10);
            }
            ASSERT_EQ(bitmap->Pixel(x, y), expected) << "at " << x << "," << y;
        }
    if (bits <= 8) {
        EXPECT_EQ(bitmap->ColorTable().size(), table.size());
    }
}

INSTANTIATE_TEST_SUITE_P(Depths, BMPLoad, ::testing::Combine(::testing::Values(1, 4, 8, 24, 32), ::testing::Bool()));

TEST(BMPLoad, KeepsAShortColourTableAndRefusesBadFiles) {
    std::vector<TRGBQuad> table(20);
    auto bitmap = LoadBMP(HandMadeBMP(4, 4, 8, false, table, [](int x, int) { return uint32_t(x); }));
    // An 8-bit file may bring fewer than 256 colours; its 20 are kept as they are and not padded.
    EXPECT_EQ(bitmap->ColorTable().size(), 20u);

    std::vector<uint8_t> truncated = HandMadeBMP(40, 40, 24, false, {}, [](int, int) { return 0u; });
    // 40 rows of 120 bytes need 4800 bytes of pixels, so 200 bytes hold the headers but not the
    // picture.
    truncated.resize(200);
    EXPECT_THROW(LoadBMP(truncated), EReadError);
    // A BMP file has to start with the signature BM, which these bytes lack.
    std::vector<uint8_t> notBmp(100, 'x');
    EXPECT_THROW(LoadBMP(notBmp), EInvalidGraphic);
    std::vector<uint8_t> huge = HandMadeBMP(2, 2, 24, false, {}, [](int, int) { return 0u; });
    huge[18] = 0xFF, huge[19] = 0xFF, huge[20] = 0xFF, huge[21] = 0x7F;  // width 2^31 - 1
    EXPECT_THROW(LoadBMP(huge), EInvalidGraphic);
    // A size within the limits that the file does not hold fails before allocating it.
    std::vector<uint8_t> claims = HandMadeBMP(2, 2, 24, false, {}, [](int, int) { return 0u; });
    // The size fields are little-endian, so 0x00, 0x40 is 0x4000 = 16384. The claim amounts to
    // 16384 * 16384 * 3 = 805306368 bytes of pixels.
    claims[18] = 0x00, claims[19] = 0x40, claims[22] = 0x00, claims[23] = 0x40;  // 16384 x 16384
    EXPECT_THROW(LoadBMP(claims), EReadError);
}

TEST(Bitmap, ScanLinesAndFormatConversion) {
    auto bitmap = testing_support::MakeBitmap(3, 2, pfDevice, [](int x, int y) { return Rgb(x * 50, y * 100, 7); });
    EXPECT_EQ(bitmap->HandleType(), bmDDB);
    // A pfDevice pixel takes 4 bytes here: 3 * 4 = 12, which happens to equal the padded 24-bit
    // row below.
    EXPECT_EQ(bitmap->RowBytes(), 12);
    EXPECT_THROW(bitmap->ScanLine(2), EInvalidGraphicOperation);
    EXPECT_THAT([&] { bitmap->ScanLine(-1); },
                testing::ThrowsMessage<EInvalidGraphicOperation>("Scan line index out of range"));
    bitmap->SetPixelFormat(pf24bit);
    EXPECT_EQ(bitmap->RowBytes(), 12);  // 9 bytes padded to 12
    const uint8_t* row1 = bitmap->ScanLine(1);
    EXPECT_EQ(row1[3], 7);    // blue
    EXPECT_EQ(row1[4], 100);  // green
    EXPECT_EQ(row1[5], 50);   // red
    for (TPixelFormat f : {pf32bit, pf16bit, pf15bit, pf24bit}) bitmap->SetPixelFormat(f);
    // Five bits per channel keep the top bits and repeat them below.
    EXPECT_EQ(bitmap->Pixel(2, 1), Rgb(99, 99, 0));
    EXPECT_EQ(bitmap->Pixel(0, 0), Rgb(0, 0, 0));
}

// Four bytes a pixel become three in place, a large picture in rounds on
// the workers: every pixel must keep its colour and every row's padding be
// zero, whatever the width (padded or not) and the number of rows.
TEST(Bitmap, FourToThreeBytesInPlaceOverSizes) {
    const auto colour = [](int x, int y) { return Rgb((x * 7 + y) % 256, (y * 13) % 256, (x ^ y) % 256); };
    for (auto [width, height] : {std::pair{1, 1},
                                 {1, 300},
                                 {2, 5},
                                 {3, 4000},
                                 {5, 3},
                                 {4, 50000},
                                 {7, 2000},
                                 {513, 300},
                                 {4096, 40},
                                 {1920, 1080}}) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        auto bitmap = testing_support::MakeBitmap(width, height, pfDevice, colour);
        for (int y = 0; y < height; ++y)  // the unused byte must not reach the result
            for (int x = 0; x < width; ++x) bitmap->ScanLine(y)[4 * x + 3] = 0xA5;
        bitmap->SetPixelFormat(pf24bit);
        // Rounds up to a multiple of 4: width 5 has 15 bytes and gives 18 / 4 * 4 = 16, while
        // width 4 gives exactly 12 with no padding.
        ASSERT_EQ(bitmap->RowBytes(), (3 * width + 3) / 4 * 4);
        // Totals are checked once per size, so a broken conversion gives one failure and not one
        // for each of up to two million pixels.
        int wrong = 0, padding = 0;
        for (int y = 0; y < height; ++y) {
            const uint8_t* row = bitmap->ScanLine(y);
            for (int x = 0; x < width; ++x)
                if (Rgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]) != colour(x, y)) ++wrong;
            for (int i = 3 * width; i < bitmap->RowBytes(); ++i) padding += row[i] != 0;
        }
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(padding, 0);
    }
}

TEST(Bitmap, WideningAnIndexedFormatKeepsIndexes) {
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetPixelFormat(pf1bit);
    bitmap->SetSize(9, 2);
    bitmap->SetColorTable({TRGBQuad{0, 0, 255, 0}, TRGBQuad{255, 0, 0, 0}});
    // Column 8 is the first pixel in the second byte of a 1-bit row, so the test crosses a byte
    // border. A quad lists blue first, which makes table entry 1 the blue that is drawn here.
    bitmap->SetPixel(8, 1, Rgb(0, 0, 255));
    bitmap->SetPixelFormat(pf8bit);
    EXPECT_EQ(bitmap->ScanLine(1)[8], 1);
    EXPECT_EQ(bitmap->ScanLine(1)[7], 0);
    EXPECT_EQ(bitmap->ColorTable().size(), 2u);
}

TEST(BMPLoad, DamagedFilesFailCleanly) {
    // Headers and tables with random bytes: every load either succeeds with
    // a consistent bitmap or raises one of the platform's errors.
    std::vector<TRGBQuad> table(16);
    const std::vector<uint8_t> base =
        HandMadeBMP(9, 7, 4, false, table, [](int x, int y) { return uint32_t((x + y) % 16); });
    uint32_t seed = 99;
    // The fixed seed and the wrapping 32-bit arithmetic repeat the same damage in each run.
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (int round = 0; round < 400; ++round) {
        std::vector<uint8_t> bytes = base;
        // Offsets 0 to 79 take in the 54 bytes of the two headers and the start of the colour
        // table, but no pixels.
        for (int k = 0; k < 4; ++k) bytes[next() % 80] = uint8_t(next() >> 24);
        // The remainder is below the current size, so this can only shorten the file, in every
        // third round and possibly to nothing.
        if (round % 3 == 0) bytes.resize(next() % bytes.size());
        // Only the platform's own exceptions count as a proper refusal; an exception of another
        // type leaves the loop and fails the test.
        try {
            auto bitmap = LoadBMP(bytes);
            EXPECT_EQ(int64_t(bitmap->RowBytes()) * bitmap->Height() > 0, !bitmap->Empty());
            // Reading the last pixel of each row reaches the far end of what the loaded bitmap
            // claims to hold.
            for (int y = 0; y < bitmap->Height(); ++y) bitmap->Pixel(bitmap->Width() - 1, y);
        } catch (const platform::Exception&) {
        }
    }
}
