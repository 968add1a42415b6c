// The bitmap's size limit is one pair of numbers that its message states, so
// a page-size check built on them cannot promise more than a bitmap holds.
#include "platform/Exceptions.h"
#include "platform/Graphics.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct SizeCase {
    int64_t width, height;
    bool fits;
};

// Adds no state of its own and exists so that TEST_P can hand each SizeCase to the check through
// GetParam.
class BitmapLimits : public testing::TestWithParam<SizeCase> {};

TEST_P(BitmapLimits, SizeFitsAgreesWithTheStatedLimits) {
    const SizeCase c = GetParam();
    EXPECT_EQ(platform::BitmapSizeFits(c.width, c.height), c.fits) << c.width << " x " << c.height;
}

// Cases sit on both sides of each limit. 16384 x 16384 is 268435456 pixels, exactly 256 x 1024 x
// 1024, and fits; one more row does not. 65536 x 1 fails on its side although its area is tiny. An
// empty 0 x 0 bitmap fits, a negative side does not.
INSTANTIATE_TEST_SUITE_P(Sizes, BitmapLimits,
                         testing::Values(SizeCase{1, 1, true}, SizeCase{0, 0, true}, SizeCase{65535, 4096, true},
                                         SizeCase{65536, 1, false}, SizeCase{1, 65536, false},
                                         SizeCase{16384, 16384, true}, SizeCase{16384, 16385, false},
                                         SizeCase{20000, 20000, false}, SizeCase{-1, 1, false}));

TEST(BitmapLimits, RefusalStatesTheLimit) {
    platform::TBitmap bitmap;
    try {
        bitmap.SetSize(20000, 20000);
        FAIL() << "a 400-megapixel bitmap was made";
    } catch (const platform::EInvalidGraphicOperation& error) {
        // The whole text is compared, so changing either limit means changing this message too.
        EXPECT_STREQ(error.what(),
                     "Invalid bitmap size 20000 x 20000 (at most 65535 pixels a side and 256 megapixels in all)");
    }
}

TEST(BitmapLimits, WidestGIFSideIsABitmapSide) {
    platform::TBitmap bitmap;
    bitmap.SetPixelFormat(platform::pf8bit);
    // GIF stores a side in 16 bits, so 65535 is the widest a file can ask for.
    EXPECT_NO_THROW(bitmap.SetSize(65535, 1));
    EXPECT_EQ(bitmap.Width(), 65535);
    EXPECT_THROW(bitmap.SetSize(65536, 1), platform::EInvalidGraphicOperation);
}

}  // namespace
