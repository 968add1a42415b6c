// Every file the encoders write must decode with giflib to exactly the
// frame's pixels and colour table.
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <random>

using namespace gif;
using Bytes = std::vector<uint8_t>;

namespace {

enum class Pattern { Random, Stripes, Flat, Gradient, Runs };

// Values stay below colors in each pattern, so up to 256 colours fit a byte and 1 colour gives
// only zeros. The seed matters only to Random and Runs.
Bytes MakePixels(int width, int height, int colors, Pattern pattern, uint32_t seed) {
    std::mt19937 random(seed);
    Bytes pixels(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t& p = pixels[size_t(y) * size_t(width) + size_t(x)];
            switch (pattern) {
                case Pattern::Random: p = uint8_t(random() % uint32_t(colors)); break;
                // Bands three pixels wide that move on by one colour with each row.
                case Pattern::Stripes: p = uint8_t((x / 3 + y) % colors); break;
                case Pattern::Flat: p = uint8_t(colors - 1); break;
                case Pattern::Gradient: p = uint8_t((x * colors) / std::max(1, width)); break;
                case Pattern::Runs:
                    // About one pixel in eight is random. The others form runs of 97 pixels that
                    // carry on across row ends: at width 2000, pixel (0, 1) has 2000 / 97 = 20
                    // before the remainder is taken.
                    p = uint8_t((random() % 8 == 0 ? random() : (y * width + x) / 97) % uint32_t(colors));
                    break;
            }
        }
    return pixels;
}

// An ASSERT in here ends only this helper, so callers with loops ask HasFatalFailure() and stop
// themselves.
void ExpectRoundTrip(int width, int height, int colors, Pattern pattern, bool interlaced, TGIFEncoderKind encoder,
                     uint32_t seed = 1) {
    const Bytes pixels = MakePixels(width, height, colors, pattern, seed);
    auto image = testing_support::ImageWithFrame(width, height, colors, pixels, interlaced);
    image->EncoderKind = encoder;
    const TGIFColorMap& map = *image->Images().FrameAt(0)->LocalColors;
    const Bytes bytes = testing_support::SaveToBytes(*image);
    const auto decoded = testing_support::DecodeWithGiflib(bytes);
    ASSERT_EQ(decoded.width, width);
    ASSERT_EQ(decoded.height, height);
    ASSERT_EQ(decoded.frames.size(), 1u);
    const auto& frame = decoded.frames[0];
    EXPECT_EQ(frame.interlaced, interlaced);
    // A GIF colour table holds a power of two entries, at least 2, so short maps are filled up.
    // For 5 colours 8 entries are written: bytes 0 to 14 come from the map and 15 to 23 must be
    // zero.
    const size_t written = size_t(1) << std::max(1, BitsNeeded(colors));
    ASSERT_EQ(frame.colors.size(), written * 3);
    for (size_t i = 0; i < written * 3; ++i)
        ASSERT_EQ(frame.colors[i], i < size_t(colors) * 3 ? map.Entries[i] : 0) << "colour byte " << i;
    ASSERT_EQ(frame.pixels, pixels) << width << "x" << height << " colours " << colors;
}

}  // namespace

class RoundTrip : public ::testing::TestWithParam<TGIFEncoderKind> {};

TEST_P(RoundTrip, EveryColourCount) {
    for (int colors = 1; colors <= 256; ++colors) {
        // Even counts are interlaced, odd ones are not. Seven rows put at least one row in each of
        // the four interlace passes: 0, then 4, then 2 and 6, then 1, 3 and 5.
        ExpectRoundTrip(23, 7, colors, Pattern::Random, colors % 2 == 0, GetParam(), uint32_t(colors));
        if (HasFatalFailure()) return;
    }
}

TEST_P(RoundTrip, SizesAndPatterns) {
    struct Row {
        int width, height, colors;
    };
    // Heights 1 and 3 leave some interlace passes without a row.
    const Row rows[] = {{1, 1, 1},    {1, 1, 2},     {2, 3, 3},       {17, 5, 16},     {255, 1, 2},
                        {256, 1, 2},  {1, 300, 4},   {240, 320, 216}, {226, 218, 256}, {640, 480, 256},
                        {333, 77, 5}, {1024, 64, 2}, {64, 1024, 129}};
    for (const Row& row : rows)
        for (Pattern pattern : {Pattern::Random, Pattern::Stripes, Pattern::Flat, Pattern::Gradient, Pattern::Runs})
            for (bool interlaced : {false, true}) {
                ExpectRoundTrip(row.width, row.height, row.colors, pattern, interlaced, GetParam());
                if (HasFatalFailure()) return;
            }
}

TEST_P(RoundTrip, LongFramesFillTheStringTableManyTimes) {
    // GIF codes stop at 12 bits, so a string table ends at 4096 entries, far too few for 1.5
    // million random pixels.
    ExpectRoundTrip(1500, 1000, 256, Pattern::Random, false, GetParam(), 11);
    ExpectRoundTrip(1500, 1000, 4, Pattern::Random, true, GetParam(), 12);
    ExpectRoundTrip(2000, 800, 2, Pattern::Runs, false, GetParam(), 13);
    ExpectRoundTrip(2000, 800, 256, Pattern::Flat, false, GetParam(), 14);
}

// gtest needs unique names, so a third encoder needs its own branch here; it would otherwise be
// called RLE too.
INSTANTIATE_TEST_SUITE_P(Encoders, RoundTrip, ::testing::Values(EncodeLZW, EncodeRLE),
                         [](const auto& info) { return info.param == EncodeLZW ? "LZW" : "RLE"; });
