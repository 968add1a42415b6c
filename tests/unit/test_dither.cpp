// Each ditherer against a plain reference written here: a full error plane,
// serpentine rows, mirrored kernels, one rounding division per pixel.
#include "TestSupport.h"

#include "gif/Ditherers.h"

#include <gtest/gtest.h>

#include <random>

using namespace gif;
using testing_support::Rgb;

namespace {

// dy counts rows down and dx counts columns ahead in the direction of travel, so a right-to-left
// row negates dx. w is the share of the error, out of Kernel::divisor.
struct Weight {
    int dy, dx, w;
};

// In each table below the weights add up to divisor (Floyd-Steinberg: 7 + 3 + 5 + 1 = 16), so the
// whole error of a pixel is passed on, except for shares that fall outside the image. Check that
// sum after changing a weight.
struct Kernel {
    TDitherMode method;
    int divisor;
    std::vector<Weight> weights;
};

// Order matters: TruncationTowardZero picks Sierra by position, as Kernels()[2].
const std::vector<Kernel>& Kernels() {
    static const std::vector<Kernel> kernels = {
        {DitherFloydSteinberg, 16, {{0, 1, 7}, {1, -1, 3}, {1, 0, 5}, {1, 1, 1}}},
        {DitherStucki,
         42,
         {{0, 1, 8},
          {0, 2, 4},
          {1, -2, 2},
          {1, -1, 4},
          {1, 0, 8},
          {1, 1, 4},
          {1, 2, 2},
          {2, -2, 1},
          {2, -1, 2},
          {2, 0, 4},
          {2, 1, 2},
          {2, 2, 1}}},
        {DitherSierra,
         32,
         {{0, 1, 5},
          {0, 2, 3},
          {1, -2, 2},
          {1, -1, 4},
          {1, 0, 5},
          {1, 1, 4},
          {1, 2, 2},
          {2, -1, 2},
          {2, 0, 3},
          {2, 1, 2}}},
        {DitherJarvisJudiceNinke,
         48,
         {{0, 1, 7},
          {0, 2, 5},
          {1, -2, 3},
          {1, -1, 5},
          {1, 0, 7},
          {1, 1, 5},
          {1, 2, 3},
          {2, -2, 1},
          {2, -1, 3},
          {2, 0, 5},
          {2, 1, 3},
          {2, 2, 1}}},
        {DitherStevensonArce,
         200,
         {{0, 2, 32},
          {1, -3, 12},
          {1, -1, 26},
          {1, 1, 30},
          {1, 3, 16},
          {2, -2, 12},
          {2, 0, 26},
          {2, 2, 12},
          {3, -3, 5},
          {3, -1, 12},
          {3, 1, 12},
          {3, 3, 5}}},
        {DitherBurkes, 32, {{0, 1, 8}, {0, 2, 4}, {1, -2, 2}, {1, -1, 4}, {1, 0, 8}, {1, 1, 4}, {1, 2, 2}}},
    };
    return kernels;
}

using Image = std::vector<std::vector<ColorKey>>;  // [y][x]

// Returns the palette index of each pixel as [y][x]. Weights on the same row have a positive dx
// and the others a positive dy, so error lands only on pixels not yet visited and one pass is
// enough. The image needs at least one row, since the width is read from image[0].
std::vector<std::vector<int>> Reference(const Kernel& kernel, const Image& image, TColorLookup& lookup) {
    const int height = int(image.size()), width = int(image[0].size());
    // Holds the undivided weighted sums of each channel, zero at the start. Dividing each share as
    // it is handed on would round several times per pixel and give other results.
    std::vector<std::vector<std::array<int, 3>>> error(static_cast<size_t>(height),
                                                       std::vector<std::array<int, 3>>(static_cast<size_t>(width)));
    std::vector<std::vector<int>> out(static_cast<size_t>(height), std::vector<int>(static_cast<size_t>(width)));
    for (int y = 0; y < height; ++y) {
        const int d = y % 2 == 0 ? 1 : -1;
        for (int i = 0; i < width; ++i) {
            const int x = d == 1 ? i : width - 1 - i;
            const ColorKey c = image[size_t(y)][size_t(x)];
            // ColorKey keeps red in the lowest byte, then green, then blue.
            const int in[3] = {int(c & 255), int((c >> 8) & 255), int((c >> 16) & 255)};
            int v[3];
            for (int ch = 0; ch < 3; ++ch) {
                const int sum = error[size_t(y)][size_t(x)][size_t(ch)];
                // Adding half the divisor rounds, and C++ division then truncates toward zero, so
                // negative sums do not mirror positive ones. With divisor 16, a sum of 8 gives 16
                // / 16 = 1, but -8 gives 0 / 16 = 0 and -9 gives -1 / 16 = 0, where flooring would
                // give -1.
                v[ch] = std::clamp(in[ch] + (sum + kernel.divisor / 2) / kernel.divisor, 0, 255);
            }
            Rgb8 chosen;
            out[size_t(y)][size_t(x)] = lookup.MapColor(Rgb8{uint8_t(v[0]), uint8_t(v[1]), uint8_t(v[2])}, chosen);
            const int o[3] = {chosen.Red, chosen.Green, chosen.Blue};
            for (const Weight& w : kernel.weights) {
                // A share that falls off the left, right or bottom edge is dropped, not folded
                // back. ty needs no lower bound because no dy is negative.
                const int tx = x + w.dx * d, ty = y + w.dy;
                if (tx < 0 || tx >= width || ty >= height) continue;
                // The error is measured from the clamped v, so whatever the clamp cut off is not
                // passed on. ClampedValuePassesNoError checks the same rule directly on a
                // ditherer.
                for (int ch = 0; ch < 3; ++ch) error[size_t(ty)][size_t(tx)][size_t(ch)] += w.w * (v[ch] - o[ch]);
            }
        }
    }
    return out;
}

// Sends the image through the library's whole reduction and reads the indices straight from the
// scan lines, so both sides can be compared as plain [y][x] tables.
std::vector<std::vector<int>> Ours(TDitherMode method, const Image& image, TColorReduction reduction) {
    const int height = int(image.size()), width = int(image[0].size());
    auto bitmap = testing_support::MakeBitmap(width, height, platform::pfDevice,
                                              [&](int x, int y) { return image[size_t(y)][size_t(x)]; });
    auto result = ReduceToPalette(*bitmap, reduction, method, 8, nullptr);
    std::vector<std::vector<int>> out(static_cast<size_t>(height), std::vector<int>(static_cast<size_t>(width)));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) out[size_t(y)][size_t(x)] = result->ScanLine(y)[x];
    return out;
}

// The seed fixes the sequence of mt19937, so a failure repeats. The order in which the three
// arguments are evaluated is up to the compiler, so channels may swap between builds; both sides
// get the same image, so the comparison still holds.
Image RandomImage(int width, int height, uint32_t seed) {
    std::mt19937 random(seed);
    Image image(static_cast<size_t>(height), std::vector<ColorKey>(static_cast<size_t>(width)));
    for (auto& row : image)
        for (auto& c : row) c = Rgb(int(random() % 256), int(random() % 256), int(random() % 256));
    return image;
}

}  // namespace

TEST(Dithering, EveryKernelMatchesTheReference) {
    TNetscapeColorLookup cube(nullptr);
    TGrayScaleLookup gray(nullptr);
    TMonochromeLookup mono(nullptr);
    for (const Kernel& kernel : Kernels()) {
        // Widths 1 and 2 are narrower than the full span of each kernel, so many shares hit the
        // side edges; at width 1 only those with dx 0 survive.
        for (auto [width, height] : {std::pair{1, 9}, std::pair{2, 5}, std::pair{7, 6}, std::pair{31, 17}}) {
            const Image image = RandomImage(width, height, uint32_t(kernel.method * 100 + width));
            EXPECT_EQ(Ours(kernel.method, image, ColorCube216), Reference(kernel, image, cube))
                << "kernel " << int(kernel.method) << " " << width << "x" << height;
            EXPECT_EQ(Ours(kernel.method, image, BlackWhite), Reference(kernel, image, mono))
                << "kernel " << int(kernel.method) << " mono " << width << "x" << height;
        }
        // Smooth gradients make small, often negative sums.
        Image ramp(8, std::vector<ColorKey>(40));
        // No channel leaves the byte range: red climbs from 0 to 234, green falls from 250 to 16
        // and blue goes from 128 to 135.
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 40; ++x) ramp[size_t(y)][size_t(x)] = Rgb(x * 6, 250 - x * 6, 128 + y);
        EXPECT_EQ(Ours(kernel.method, ramp, Gray256), Reference(kernel, ramp, gray)) << int(kernel.method);
    }
}

TEST(Dithering, ErrorGoesAheadInTheDirectionOfTravel) {
    // Row 0 runs left to right: a pixel just below a cube level pushes the
    // next pixel up. In row 1, right to left, the push goes to the left.
    TNetscapeColorLookup cube(nullptr);
    // The width of 3 matters: the two checked pixels and the one after them fill the row exactly
    // before NextRow.
    TFloydSteinbergDitherer ditherer(3, cube);
    Rgb8 chosen;
    // 47 maps to level 0: error +47, of which 7/16 go ahead.
    EXPECT_EQ(ditherer.DitherPixel(Rgb8{47, 0, 0}, chosen), 0);
    // 30 + (7 * 47 + 8) / 16 = 30 + 21 = 51: level 1 (index 36).
    EXPECT_EQ(ditherer.DitherPixel(Rgb8{30, 0, 0}, chosen), 36);
    ditherer.DitherPixel(Rgb8{0, 0, 0}, chosen);
    ditherer.NextRow();
    // The new row starts at its right end, column 3 - 1 = 2.
    EXPECT_EQ(ditherer.Column, 2);
    EXPECT_EQ(ditherer.Direction, -1);
}

TEST(Dithering, ClampedValuePassesNoError) {
    TNetscapeColorLookup cube(nullptr);
    TStuckiDitherer ditherer(4, cube);
    Rgb8 chosen;
    // 250 falls to level 4 (204): error +46, 8/42 of it ahead, 4/42 two ahead.
    EXPECT_EQ(ditherer.DitherPixel(Rgb8{250, 0, 0}, chosen), 144);
    // 255 + (368 + 21) / 42 = 264, clamped to 255: level 5, error 0.
    EXPECT_EQ(ditherer.DitherPixel(Rgb8{255, 0, 0}, chosen), 180);
    // 43 + (184 + 21) / 42 = 47: level 0. Had the clamped pixel passed on
    // 264 - 255 = 9, the sum would be 256 and the value 49, level 1.
    EXPECT_EQ(ditherer.DitherPixel(Rgb8{43, 0, 0}, chosen), 0);
    // An exact palette colour with no incoming error passes nothing on.
    TStuckiDitherer exact(2, cube);
    // 51, 102 and 153 are exactly levels 1, 2 and 3, so the index is 36 * 1 + 6 * 2 + 3 = 51 and
    // no error remains in any channel.
    EXPECT_EQ(exact.DitherPixel(Rgb8{51, 102, 153}, chosen), 36 + 12 + 3);
    // 47 is still level 0 but, by the sums above, 49 is level 1, so a small leftover error from
    // the first pixel would change the index.
    EXPECT_EQ(exact.DitherPixel(Rgb8{47, 47, 47}, chosen), 0);
}

TEST(Dithering, TruncationTowardZero) {
    // Dark pixels just below a level make many small negative sums; an
    // engine that floored instead of truncating would drift darker.
    TGrayScaleLookup gray(nullptr);
    Image dark(3, std::vector<ColorKey>(9, Rgb(3, 3, 3)));
    // Position 2 must stay Sierra, the method given to Ours; otherwise two different kernels are
    // compared.
    EXPECT_EQ(Ours(DitherSierra, dark, Gray256), Reference(Kernels()[2], dark, gray));
}

namespace {

// Every ditherer walked through DitherPixel alone, and through DitherRow
// entered mid-row after a few DitherPixel calls, must give the same indices.
class DitherRowMatchesDitherPixel : public testing::TestWithParam<TDitherMode> {};

}  // namespace

// Drives two ditherers of the same kind over the same picture. Error flows into later rows, so a
// state left wrong by the switch from DitherPixel to DitherRow can also show up further down.
TEST_P(DitherRowMatchesDitherPixel, EvenEnteredMidRow) {
    const int width = 13, height = 9;
    const Image image = RandomImage(width, height, 77);
    std::vector<uint8_t> bgr(size_t(3 * width * height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const ColorKey c = image[size_t(y)][size_t(x)];
            // Rows are packed without padding, three bytes a pixel in blue, green, red order, the
            // reverse of ColorKey.
            uint8_t* p = bgr.data() + 3 * (y * width + x);
            p[0] = uint8_t(c >> 16), p[1] = uint8_t(c >> 8), p[2] = uint8_t(c);
        }
    TNetscapeColorLookup cube(nullptr);
    auto byPixel = MakeDitherer(GetParam(), width, cube);
    auto byRow = MakeDitherer(GetParam(), width, cube);
    std::vector<uint8_t> expected(size_t(width * height)), actual(size_t(width * height));
    for (int y = 0; y < height; ++y) {
        const uint8_t* source = bgr.data() + 3 * y * width;
        Rgb8 chosen;
        // Column leaves the range at width on left-to-right rows and at -1 on the others, so one
        // loop serves both directions.
        while (byPixel->Column >= 0 && byPixel->Column < width) {
            const int column = byPixel->Column;
            const uint8_t* p = source + 3 * column;
            expected[size_t(y * width + column)] = byPixel->DitherPixel(Rgb8{p[2], p[1], p[0]}, chosen);
        }
        byPixel->NextRow();
        // Even rows are entered after 0 or 2 pixels and odd rows after 1 or 3, so a right-to-left
        // row is never handed to DitherRow untouched.
        for (int i = 0; i < y % 4; ++i) {  // 0 to 3 pixels one by one, then the rest of the row
            const uint8_t* p = source + 3 * byRow->Column;
            const int column = byRow->Column;
            actual[size_t(y * width + column)] = byRow->DitherPixel(Rgb8{p[2], p[1], p[0]}, chosen);
        }
        // Both pointers go to the start of the row, not to the current pixel; DitherRow carries on
        // from Column.
        byRow->DitherRow(source, actual.data() + y * width);
        EXPECT_EQ(byRow->Column, y % 2 == 0 ? width : -1);
        byRow->NextRow();
    }
    EXPECT_EQ(actual, expected);
}

// NoDither can be listed although Kernels() has no table for it, since this test compares two
// paths of the library and needs no reference.
INSTANTIATE_TEST_SUITE_P(EveryKernel, DitherRowMatchesDitherPixel,
                         testing::Values(NoDither, DitherFloydSteinberg, DitherStucki, DitherSierra,
                                         DitherJarvisJudiceNinke, DitherStevensonArce, DitherBurkes));
