/*
 * Checks the LZW encoder at several depths: the bytes of whole frames, the single codes with their
 * widths, and the sub-block writer and hash table. Encode runs an encoder over a memory stream and
 * hands back the bytes. Two subclasses look inside: TracingLZW logs a code before passing it on,
 * and PixelOrder replaces the compression to log the order in which pixels are read. The random
 * inputs use fixed seeds, so a failure repeats.
 */
#include "TestSupport.h"

#include "gif/GIFEncoder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>

using namespace gif;
using Bytes = std::vector<uint8_t>;

namespace {

// Records every code with the width it went out at.
class TracingLZW : public TLZWEncoder {
public:
    std::vector<std::pair<int, int>> codes;

protected:
    // The pair is stored before the base call, so the width is the one in force when the code
    // arrives, whatever the base does to CodeWidth while emitting it.
    void EmitCode(int code) override {
        codes.emplace_back(code, CodeWidth);
        TLZWEncoder::EmitCode(code);
    }
};

// Reads the pixels in GIF order and records them; emits nothing but End.
class PixelOrder : public TGIFEncoder {
public:
    std::vector<uint8_t> read;

protected:
    void EmitClear() override {}
    // The first pixel is read before the first NextPixel, which returns false after the last one,
    // so the frame must hold at least one pixel.
    void EncodePixels() override {
        read.push_back(ReadPixel());
        while (NextPixel()) read.push_back(ReadPixel());
    }
};

// An empty pixel vector is passed on as a null pointer. The bytes are lost if EncodeFrame throws,
// because the stream is local; a test that looks at a partial frame has to own the stream.
Bytes Encode(TGIFEncoder& encoder, uint8_t bits, int width, int height, const Bytes& pixels, int limit,
             bool interlaced = false) {
    platform::TMemoryStream stream;
    encoder.EncodeFrame(stream, bits, width, height, interlaced, pixels.empty() ? nullptr : pixels.data(), limit);
    return stream.Bytes();
}

}  // namespace

TEST(LZW, TwoByTwoZeros) {
    TLZWEncoder encoder;
    // Read low bit first in 3-bit codes, 0x84 0x51 is 4, 0, 6, 0, 5: Clear, one zero, the new
    // string 6 for two zeros, the last zero, End. These 15 bits fill two bytes, which the second
    // 0x02 counts.
    EXPECT_EQ(Encode(encoder, 1, 2, 2, Bytes(4, 0), 2), (Bytes{0x02, 0x02, 0x84, 0x51, 0x00}));
}

TEST(LZW, NoPixelsGiveTheEndCodeAlone) {
    for (auto [width, height, data] : {std::tuple{0, 5, true}, std::tuple{5, 0, true}, std::tuple{3, 3, false}}) {
        TLZWEncoder encoder;
        const Bytes pixels = data ? Bytes(25, 0) : Bytes{};
        platform::TMemoryStream stream;
        encoder.EncodeFrame(stream, 2, width, height, false, data ? pixels.data() : nullptr, 4);
        EXPECT_EQ(stream.Bytes(), (Bytes{0x02, 0x01, 0x05, 0x00}));
    }
}

TEST(LZW, MinimumCodeSizes) {
    // The minimum does not fall below 2, so 1 to 4 colours share Clear 4, End 5 and first free
    // code 6, while 216 colours start with 9-bit codes and Clear 256.
    const std::pair<int, int> table[] = {{1, 2}, {2, 2}, {3, 2}, {4, 2}, {5, 3}, {216, 8}, {256, 8}};
    for (auto [colors, minimum] : table) {
        TracingLZW encoder;
        const Bytes bytes = Encode(encoder, uint8_t(BitsNeeded(colors)), 1, 1, {0}, colors);
        EXPECT_EQ(bytes[0], minimum) << colors;
        EXPECT_EQ(encoder.codes.front(), std::make_pair(1 << minimum, minimum + 1)) << "Clear at the start width";
        EXPECT_EQ(encoder.ClearCode, 1 << minimum);
        EXPECT_EQ(encoder.EndCode, (1 << minimum) + 1);
        EXPECT_EQ(encoder.FirstFreeCode, (1 << minimum) + 2);
    }
}

TEST(LZW, PixelAtTheColourLimitFailsAndLeavesThePartialFrame) {
    TLZWEncoder ok;
    EXPECT_NO_THROW(Encode(ok, 1, 3, 1, {0, 1, 1}, 2));
    TLZWEncoder encoder;
    platform::TMemoryStream stream;
    const Bytes pixels = {0, 1, 0, 1, 1, 0, 2, 0};
    EXPECT_THAT([&] { encoder.EncodeFrame(stream, 1, 8, 1, false, pixels.data(), 2); },
                testing::ThrowsMessage<GIFException>("Color not in color table"));
    const Bytes& out = stream.Bytes();
    ASSERT_GE(out.size(), 3u);
    EXPECT_EQ(out[0], 2);
    // Two bytes precede the data, the minimum code size and the length, so a length of size minus
    // 2 leaves no room for a closing zero.
    EXPECT_EQ(out[1], out.size() - 2) << "one sub-block, no terminator";
}

TEST(LZW, FullTableEmitsClearAtTwelveBits) {
    // Random bytes fill the string table quickly.
    std::mt19937 random(7);
    Bytes pixels(200000);
    for (auto& p : pixels) p = uint8_t(random());
    TracingLZW encoder;
    Encode(encoder, 8, 1000, 200, pixels, 256);
    const auto& codes = encoder.codes;
    size_t clears = 0;
    for (size_t i = 1; i + 1 < codes.size(); ++i) {
        if (codes[i].first != 256) continue;
        ++clears;
        EXPECT_EQ(codes[i - 1].second, 12) << "the code before Clear";
        EXPECT_EQ(codes[i].second, 12) << "Clear itself";
        EXPECT_EQ(codes[i + 1].second, 9) << "the code after Clear";
    }
    EXPECT_GT(clears, 5u);
    // Between two Clears exactly 4095 - 258 strings were assigned: one code each, plus the last.
    size_t first = 0, second = 0;
    for (size_t i = 1; i < codes.size(); ++i)
        if (codes[i].first == 256) {
            if (first == 0)
                first = i;
            else if (second == 0)
                second = i;
        }
    EXPECT_EQ(second - first - 1, size_t(4095 - 258 + 1));
    // Every code fits its width, and widths never exceed 12.
    for (auto [code, width] : codes) {
        EXPECT_LE(width, 12);
        EXPECT_LT(code, 1 << width);
    }
}

TEST(LZW, InterlacedRowOrders) {
    const std::vector<std::vector<uint8_t>> orders = {{0},          {0, 1},          {0, 2, 1},
                                                      {0, 2, 1, 3}, {0, 4, 2, 1, 3}, {0, 4, 2, 1, 3, 5, 7, 6}};
    for (size_t h = 1; h <= 5; ++h) {
        Bytes pixels;
        // Each pixel holds its own row number, so the recorded values are the order of the rows.
        // For height 5 the passes read row 0, then 4, then 2, then 1 and 3.
        for (size_t y = 0; y < h; ++y) pixels.push_back(uint8_t(y));
        PixelOrder order;
        Encode(order, 8, 1, int(h), pixels, 256, true);
        EXPECT_EQ(order.read, orders[h - 1]) << "height " << h;
    }
    // A wider frame reads whole rows.
    Bytes pixels(3 * 9);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i / 3);
    PixelOrder order;
    Encode(order, 8, 3, 9, pixels, 256, true);
    const Bytes expected = {0, 0, 0, 8, 8, 8, 4, 4, 4, 2, 2, 2, 6, 6, 6, 1, 1, 1, 3, 3, 3, 5, 5, 5, 7, 7, 7};
    EXPECT_EQ(order.read, expected);
}

TEST(SubBlocks, FullBlocksAndTheirRemainder) {
    for (auto [count, expected] : {std::pair{255, Bytes{255}}, std::pair{256, Bytes{255, 1}}, std::pair{1, Bytes{1}},
                                   std::pair{510, Bytes{255, 255}}, std::pair{0, Bytes{}}}) {
        platform::TMemoryStream stream;
        {
            TGIFWriter writer(stream);
            const Bytes data(size_t(count), 0xAB);
            writer.Write(data.data(), count);
            writer.Flush();
        }
        Bytes lengths;
        const Bytes& out = stream.Bytes();
        // Hops from length byte to length byte: 256 data bytes are stored as 255 and its data,
        // then 1 and its byte, giving {255, 1}.
        for (size_t at = 0; at < out.size(); at += size_t(out[at]) + 1) lengths.push_back(out[at]);
        EXPECT_EQ(lengths, expected) << count;
    }
    platform::TMemoryStream target;
    TGIFWriter writer(target);
    uint8_t b;
    EXPECT_THROW(writer.Read(&b, 1), platform::Exception);
    EXPECT_THROW(writer.Seek(0, platform::TSeekOrigin::Beginning), platform::Exception);
}

TEST(HashTable, HomeSlotIsTheRemainderForEveryKey) {
    for (uint32_t key = 0; key < (1u << 20); ++key) ASSERT_EQ(HomeSlot(key), int((key ^ (key >> 4)) % 8009)) << key;
}

TEST(HashTable, SlotsAndProbing) {
    EXPECT_EQ(HomeSlot(0), 0);
    EXPECT_EQ(HomeSlot(0x12345), int((0x12345 ^ 0x1234) % 8009));
    // A slot doubles and wraps at 8009, so 5000 gives 1991. Slot 0 would double to itself and goes
    // to 8008 instead.
    EXPECT_EQ(NextSlot(0), 8008);
    EXPECT_EQ(NextSlot(100), 200);
    EXPECT_EQ(NextSlot(5000), 10000 - 8009);
    THashTable table;
    EXPECT_EQ(table.FindCode(1234), -1);
    table.StoreCode(1234, 300);
    table.StoreCode(1234 + 8009 * 16, 301);  // same home slot
    EXPECT_EQ(table.FindCode(1234), 300);
    EXPECT_EQ(table.FindCode(1234 + 8009 * 16), 301);
    table.ClearSlots();
    EXPECT_EQ(table.FindCode(1234), -1);
}

TEST(HashTable, AFullProbeSequenceStillTerminates) {
    // Occupy every slot that the doubling sequence from slot 1 can reach.
    THashTable table;
    int slot = 1;
    // Each entry carries 0xABCDE above its low 12 bits, so none matches key 1, and the search
    // finds no empty slot on its path to stop at.
    do {
        table.Slots[slot] = (0xABCDEu << 12) | 1;
        slot = NextSlot(slot);
    } while (slot != 1);
    const uint32_t key = 1;  // HomeSlot(1) == 1
    ASSERT_EQ(HomeSlot(key), 1);
    EXPECT_EQ(table.FindCode(key), -1);
    table.StoreCode(key, 77);
    EXPECT_EQ(table.FindCode(key), 77);
}

TEST(LZW, LongTwoColourRandomFrameFillsTheTable) {
    std::mt19937 random(3);
    Bytes pixels(400 * 400);
    for (auto& p : pixels) p = uint8_t(random() & 1);
    auto image = testing_support::ImageWithFrame(400, 400, 2, pixels);
    // 160000 random bits need about 13000 codes or more at up to 12 bits each, while the table has
    // room for no more than 4096, so it fills several times.
    const auto decoded = testing_support::DecodeWithGiflib(testing_support::SaveToBytes(*image));
    ASSERT_EQ(decoded.frames.size(), 1u);
    EXPECT_EQ(decoded.frames[0].pixels, pixels);
}
