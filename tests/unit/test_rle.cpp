/*
 * Runs TRLEEncoder on tiny frames and on long runs of one value, and checks the result at two
 * levels: the bytes in the stream, and the codes before they are packed into bits. For the second,
 * a subclass records each code on its way to the base class. In the recorded list index 0 is the
 * opening Clear, so the nth code after it sits at index n.
 */
#include "TestSupport.h"

#include "gif/RLEEncoder.h"

#include <gtest/gtest.h>

using namespace gif;
using Bytes = std::vector<uint8_t>;

namespace {

class TracingRLE : public TRLEEncoder {
public:
    std::vector<std::pair<int, int>> codes;  // code, width

protected:
    void EmitCode(int code) override {
        // Noted before the base call, so the pair holds the width in force when the code arrives.
        codes.emplace_back(code, CodeWidth);
        TRLEEncoder::EmitCode(code);
    }
};

Bytes Encode(TGIFEncoder& encoder, uint8_t bits, int width, int height, const Bytes& pixels, int limit) {
    platform::TMemoryStream stream;
    encoder.EncodeFrame(stream, bits, width, height, false, pixels.data(), limit);
    return stream.Bytes();
}

}  // namespace

TEST(RLE, WorkedVectors) {
    TRLEEncoder eight;
    // Read from the lowest bit up, the three data bytes hold 4 (Clear), 0, 6 and 7 in three bits
    // each, then 6 and 5 (end) in four: runs of 1, 2, 3 and 2 make the 8 pixels.
    EXPECT_EQ(Encode(eight, 1, 8, 1, Bytes(8, 0), 2), (Bytes{0x02, 0x03, 0x84, 0x6F, 0x05, 0x00}));
    TRLEEncoder four;
    EXPECT_EQ(Encode(four, 1, 2, 2, Bytes(4, 0), 2), (Bytes{0x02, 0x02, 0x84, 0x51, 0x00}));
}

TEST(RLE, FieldsForEightAndTwoBits) {
    TRLEEncoder encoder;
    Encode(encoder, 8, 1, 1, {0}, 256);
    // 3837 is 4095 - 258, where 258 is the first code after Clear and end. With two bits that code
    // is 6, which gives 4089.
    EXPECT_EQ(encoder.MaxRunCodes, 3837);
    EXPECT_EQ(encoder.WidthBumpStart, 255);
    EXPECT_EQ(encoder.ClearAtStart, 254);
    TRLEEncoder small;
    Encode(small, 2, 1, 1, {0}, 4);
    EXPECT_EQ(small.MaxRunCodes, 4089);
    EXPECT_EQ(small.WidthBumpStart, 3);
    EXPECT_EQ(small.ClearAtStart, 9);
}

TEST(RLE, ArithmeticHelpers) {
    for (int x : {0, 1, 2, 3, 4, 15, 16, 17, 99, 100, 65535, 1 << 30}) {
        const int r = TRLEEncoder::IntegerSqrt(x);
        EXPECT_LE(int64_t(r) * r, x) << x;
        EXPECT_GT(int64_t(r + 1) * (r + 1), x) << x;
    }
    // Runs of 1, 2, 3 ... after a Clear: k codes cover k(k+1)/2 pixels.
    EXPECT_EQ(TRLEEncoder::TriangleCost(1, 100), 1);
    EXPECT_EQ(TRLEEncoder::TriangleCost(3, 100), 2);
    EXPECT_EQ(TRLEEncoder::TriangleCost(4, 100), 3);
    EXPECT_EQ(TRLEEncoder::TriangleCost(76800, 3837), 392);
    EXPECT_EQ(TRLEEncoder::TriangleCost(10 + 1, 4), 4 + 1) << "a full table of 4 codes covers 10";
}

TEST(RLE, PageOfOneValue) {
    TracingRLE encoder;
    Encode(encoder, 8, 240, 320, Bytes(240 * 320, 7), 256);
    const auto& codes = encoder.codes;
    ASSERT_EQ(codes.size(), 1u + 1u + 391u + 1u + 1u);
    EXPECT_EQ(codes[0].first, 256);
    EXPECT_EQ(codes[1].first, 7);
    // A run of s pixels has the code 258 + s - 2: 258 for two pixels, 647 for 391.
    for (int s = 2; s <= 391; ++s) ASSERT_EQ(codes[size_t(s)].first, 258 + s - 2) << s;
    const int leftOver = 240 * 320 - 391 * 392 / 2;  // runs 1..391 cover 76636 pixels
    EXPECT_EQ(leftOver, 164);
    EXPECT_EQ(codes[392].first, 258 + 164 - 2);
    EXPECT_EQ(codes[393].first, 256) << "Clear: 392 codes since the last one";
    EXPECT_EQ(codes[394].first, 257);
}

TEST(RLE, AlternatingValuesAreLiteralsWithRegularClears) {
    Bytes pixels(1000);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i % 2);
    TracingRLE encoder;
    Encode(encoder, 8, 1000, 1, pixels, 256);
    size_t sinceClear = 0;
    // Leaves out the opening Clear and the end code. With a Clear after every 254 literals, 1000
    // of them leave 238 at the end, whose count is not compared.
    for (size_t i = 1; i + 1 < encoder.codes.size(); ++i) {
        const auto [code, width] = encoder.codes[i];
        if (code == 256) {
            EXPECT_EQ(sinceClear, 254u);
            sinceClear = 0;
            continue;
        }
        EXPECT_LT(code, 2) << "no run codes";
        EXPECT_EQ(width, 9);
        ++sinceClear;
    }
}

TEST(RLE, RunCrossingTheTableLimitRestartsAfterAClear) {
    // A long run of one value with two-bit codes: the table fills mid-run.
    const int pixels = 4089 * 4090 / 2 + 5000;
    TracingRLE encoder;
    Encode(encoder, 1, pixels, 1, Bytes(size_t(pixels), 1), 2);
    const auto& codes = encoder.codes;
    ASSERT_GT(codes.size(), 4092u);
    EXPECT_EQ(codes[4089].first, 6 + 4089 - 2) << "the 4089th code after the first Clear";
    EXPECT_EQ(codes[4090].first, 4) << "Clear as soon as the table is full";
    EXPECT_EQ(codes[4091].first, 1) << "the rest of the run starts with a literal";
    for (auto [code, width] : codes) EXPECT_LE(width, 12);

    // 4000 * 2100 is 8400000 pixels, more than the 8362005 that runs 1 to 4089 cover, so this
    // image needs the restart too, now judged by giflib.
    auto image = testing_support::ImageWithFrame(4000, 2100, 2, Bytes(4000 * 2100, 1));
    image->EncoderKind = EncodeRLE;
    EXPECT_EQ(testing_support::DecodeWithGiflib(testing_support::SaveToBytes(*image)).frames[0].pixels,
              Bytes(4000 * 2100, 1));
}

TEST(RLE, PixelAtTheLimitFails) {
    TRLEEncoder encoder;
    // The limit itself is out of range: with 2, only the values 0 and 1 may occur.
    EXPECT_THROW(Encode(encoder, 1, 3, 1, {0, 0, 2}, 2), GIFException);
}
