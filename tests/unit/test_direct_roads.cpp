// The encoders' direct roads (LZW: a child table; both: state in registers,
// bits packed 64 at a time, runs found a word at a time) against their roads
// through the virtual hooks, one call per code: the same bytes for every
// frame, also when a frame fails part-way, and frame after frame on one
// thread (the LZW child table must be left clean).
#include "TestSupport.h"

#include "gif/GIFEncoder.h"
#include "gif/RLEEncoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <tuple>

using namespace gif;
using Bytes = std::vector<uint8_t>;

namespace {

// Watching EmitCode sends an encoder through the hooks.
template <class Encoder>
class ThroughHooks : public Encoder {
protected:
    void EmitCode(int code) override { Encoder::EmitCode(code); }
};

// A fresh encoder of either kind, on its direct road or through the hooks.
std::unique_ptr<TGIFEncoder> Make(TGIFEncoderKind kind, bool hooked) {
    if (kind == EncodeRLE)
        return hooked ? std::unique_ptr<TGIFEncoder>(new ThroughHooks<TRLEEncoder>) : std::make_unique<TRLEEncoder>();
    return hooked ? std::unique_ptr<TGIFEncoder>(new ThroughHooks<TLZWEncoder>) : std::make_unique<TLZWEncoder>();
}

// A memory stream that, like a file, lends none of its memory.
class UnlentStream : public platform::TMemoryStream {
public:
    uint8_t* WriteSpace(int64_t) override { return nullptr; }
};

struct Outcome {
    Bytes bytes;
    std::string error;
};

Outcome Encode(TGIFEncoder& encoder, uint8_t bits, int width, int height, bool interlaced, const Bytes& pixels,
               int limit) {
    platform::TMemoryStream stream;
    Outcome outcome;
    try {
        encoder.EncodeFrame(stream, bits, width, height, interlaced, pixels.data(), limit);
    } catch (const GIFException& e) {
        outcome.error = e.what();
    }
    outcome.bytes = stream.Bytes();
    return outcome;
}

enum class Pattern { Random, Runs, Ramp, Constant, Text, Words, ShortRuns, Alternate };

Bytes Pixels(Pattern pattern, int width, int height, int colors, unsigned seed) {
    std::mt19937 random(seed);
    Bytes pixels(size_t(width) * size_t(height));
    for (size_t i = 0; i < pixels.size(); ++i) {
        const int x = int(i % size_t(width)), y = int(i / size_t(width));
        switch (pattern) {
            case Pattern::Random: pixels[i] = uint8_t(random() % unsigned(colors)); break;
            case Pattern::Runs:
                pixels[i] = (i == 0 || random() % 23 == 0) ? uint8_t(random() % unsigned(colors)) : pixels[i - 1];
                break;
            case Pattern::Ramp: pixels[i] = uint8_t((x + 3 * y) % colors); break;
            case Pattern::Constant: pixels[i] = uint8_t(colors - 1); break;
            case Pattern::Text: pixels[i] = uint8_t((y % 19 < 13 && random() % 3 == 0) ? 0 : colors - 1); break;
            case Pattern::Words: {
                // Blank lines, then strokes with word gaps: long runs of the
                // background and many short ones after them.
                const bool gap = (x / 5) % 7 == 3;
                const bool ink = y % 19 >= 4 && y % 19 < 17 && !gap && random() % 3 == 0;
                pixels[i] = uint8_t(ink ? (random() % 5 == 0 ? 1 : 0) : colors - 1);
                break;
            }
            case Pattern::ShortRuns:  // lengths 1, 2, 3, ... with halving odds, the value chosen afresh
                pixels[i] = (i == 0 || random() % 2 == 0) ? uint8_t(random() % unsigned(colors)) : pixels[i - 1];
                break;
            case Pattern::Alternate: pixels[i] = uint8_t(i % 2); break;  // runs of one, nothing but literals
        }
    }
    return pixels;
}

struct Case {
    const char* name;
    Pattern pattern;
    int width, height, colors;
    bool interlaced;
};

const Case kCases[] = {
    {"OnePixel", Pattern::Constant, 1, 1, 2, false},
    {"TwoByTwo", Pattern::Constant, 2, 2, 2, false},
    {"OneColumnInterlaced", Pattern::Ramp, 1, 9, 4, true},
    {"InterlacedHeightFive", Pattern::Random, 7, 5, 16, true},
    {"Random1Bit", Pattern::Random, 400, 300, 2, false},
    {"Random2Colours", Pattern::Random, 333, 211, 3, false},
    {"Random4Bit", Pattern::Random, 257, 255, 16, false},
    {"Random8Bit", Pattern::Random, 640, 480, 256, false},
    {"Random8BitInterlaced", Pattern::Random, 301, 123, 256, true},
    {"Runs216", Pattern::Runs, 1000, 400, 216, false},
    {"RunsInterlaced", Pattern::Runs, 240, 320, 216, true},
    {"Ramp", Pattern::Ramp, 999, 77, 256, false},
    {"ConstantLong", Pattern::Constant, 2000, 1500, 216, false},
    {"TextPage", Pattern::Text, 240, 320, 216, false},
    {"WordsPage", Pattern::Words, 240, 320, 216, false},
    {"WordsWide", Pattern::Words, 1500, 400, 4, false},
    {"ShortRuns2", Pattern::ShortRuns, 600, 500, 2, false},
    {"ShortRuns3", Pattern::ShortRuns, 600, 500, 3, false},
    {"ShortRuns5", Pattern::ShortRuns, 600, 500, 5, false},
    {"ShortRuns8", Pattern::ShortRuns, 600, 500, 8, false},
    {"ShortRuns16", Pattern::ShortRuns, 600, 500, 16, false},
    {"ShortRuns64", Pattern::ShortRuns, 600, 500, 64, false},
    {"ShortRuns216", Pattern::ShortRuns, 1000, 700, 216, false},
    {"ShortRunsInterlaced", Pattern::ShortRuns, 97, 301, 7, true},
    {"Alternate", Pattern::Alternate, 300, 200, 2, false},
    {"Alternate8Bit", Pattern::Alternate, 300, 200, 256, false},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Everything the run-length encoder leaves after a frame for the End code
// and the next frame.
auto StateOf(const TRLEEncoder& e) {
    return std::tuple(e.CodeWidth, e.CodesSinceClear, e.LongestCodedRun, e.CodedRunPixel, e.RunPixel, e.ClearAt,
                      e.WidthBumpAt, e.ClearPending, e.BitBuffer, e.BitCount);
}

class DirectRoad : public testing::TestWithParam<std::tuple<TGIFEncoderKind, Case>> {};

TEST_P(DirectRoad, SameBytesAsTheHooks) {
    const auto& [kind, c] = GetParam();
    const Bytes pixels = Pixels(c.pattern, c.width, c.height, c.colors, 11);
    const uint8_t bits = uint8_t(BitsNeeded(c.colors));
    auto direct = Make(kind, false), hooked = Make(kind, true);
    const Outcome a = Encode(*direct, bits, c.width, c.height, c.interlaced, pixels, c.colors);
    const Outcome b = Encode(*hooked, bits, c.width, c.height, c.interlaced, pixels, c.colors);
    EXPECT_EQ(a.error, "");
    ASSERT_EQ(a.bytes, b.bytes);
    // The state left for the End code is the one the hooks leave.
    EXPECT_EQ(direct->CodeWidth, hooked->CodeWidth);
    if (kind == EncodeLZW) {
        EXPECT_EQ(static_cast<TLZWEncoder&>(*direct).NextCode, static_cast<TLZWEncoder&>(*hooked).NextCode);
        EXPECT_EQ(static_cast<TLZWEncoder&>(*direct).CurrentCode, static_cast<TLZWEncoder&>(*hooked).CurrentCode);
    } else {
        EXPECT_EQ(StateOf(static_cast<TRLEEncoder&>(*direct)), StateOf(static_cast<TRLEEncoder&>(*hooked)));
    }
}

TEST(DirectRoad, RLEInPartsGivesTheOneThreadCodes) {
    // Parts start from a guessed state and must chain into the codes of one
    // thread, however many there are and wherever the guesses come right,
    // late, or never (the alternating frames).
    for (const Case& c : kCases) {
        if (c.interlaced) continue;
        const Bytes pixels = Pixels(c.pattern, c.width, c.height, c.colors, 13);
        const uint8_t bits = uint8_t(BitsNeeded(c.colors));
        TRLEEncoder one;
        one.SplitPixels = 0;
        const Outcome expected = Encode(one, bits, c.width, c.height, false, pixels, c.colors);
        for (int parts : {2, 3, 7, 16, 61}) {
            TRLEEncoder split;
            split.SplitPixels = 1;
            split.SplitParts = parts;
            const Outcome got = Encode(split, bits, c.width, c.height, false, pixels, c.colors);
            ASSERT_EQ(got.bytes, expected.bytes) << c.name << " in " << parts;
            EXPECT_EQ(StateOf(split), StateOf(one)) << c.name << " in " << parts;
        }
        // A stream that lends no memory (a file) takes the sub-blocks in one write.
        TRLEEncoder split;
        split.SplitPixels = 1;
        split.SplitParts = 5;
        UnlentStream unlent;
        split.EncodeFrame(unlent, bits, c.width, c.height, false, pixels.data(), c.colors);
        EXPECT_EQ(unlent.Bytes(), expected.bytes) << c.name;
    }
}

TEST(DirectRoad, WholeSubBlocksAfterABegunOneAreTheirData) {
    platform::TMemoryStream a, b;
    TGIFWriter laid(a), plain(b);
    Bytes blocks;
    for (int block = 0; block < 3; ++block) {
        blocks.push_back(255);
        for (int i = 0; i < 255; ++i) blocks.push_back(uint8_t(block * 7 + i));
    }
    laid.WriteByte(9);
    laid.WriteWholeBlocks(blocks.data(), int64_t(blocks.size()));
    plain.WriteByte(9);
    for (size_t at = 0; at < blocks.size(); at += 256) plain.Write(&blocks[at + 1], 255);
    laid.Flush();
    plain.Flush();
    EXPECT_EQ(a.Bytes(), b.Bytes());
}

TEST(DirectRoad, DataIntoLentMemoryIsCutAsThroughTheBuffer) {
    // Counts around a sub-block, with and without a sub-block begun.
    Bytes data(2000);
    for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 31 + 7);
    for (int begun : {0, 1, 254})
        for (int64_t count : {0, 1, 254, 255, 256, 510, 1999}) {
            platform::TMemoryStream a;
            UnlentStream b;
            TGIFWriter lent(a), plain(b);
            for (int i = 0; i < begun; ++i) {
                lent.WriteByte(uint8_t(i));
                plain.WriteByte(uint8_t(i));
            }
            EXPECT_EQ(lent.Write(data.data(), count), count);
            plain.Write(data.data(), count);
            lent.WriteByte(1);
            plain.WriteByte(1);
            lent.Flush();
            plain.Flush();
            EXPECT_EQ(a.Bytes(), b.Bytes()) << "begun " << begun << ", count " << count;
        }
}

INSTANTIATE_TEST_SUITE_P(Frames, DirectRoad,
                         testing::Combine(testing::Values(EncodeLZW, EncodeRLE), testing::ValuesIn(kCases)),
                         [](const testing::TestParamInfo<std::tuple<TGIFEncoderKind, Case>>& info) {
                             return std::string(std::get<0>(info.param) == EncodeLZW ? "LZW_" : "RLE_") +
                                    std::get<1>(info.param).name;
                         });

TEST(DirectRoad, ABadPixelLeavesTheSamePartialFrame) {
    // The bad pixel first, early, mid-way, after several Clears, and last.
    for (TGIFEncoderKind kind : {EncodeLZW, EncodeRLE})
        for (size_t at : {size_t(0), size_t(1), size_t(5000), size_t(150000), size_t(199999)}) {
            Bytes pixels = Pixels(Pattern::Runs, 1000, 200, 200, 3);
            pixels[at] = 200;
            auto direct = Make(kind, false), hooked = Make(kind, true);
            const Outcome a = Encode(*direct, 8, 1000, 200, false, pixels, 200);
            const Outcome b = Encode(*hooked, 8, 1000, 200, false, pixels, 200);
            EXPECT_EQ(a.error, "Color not in color table") << at;
            EXPECT_EQ(a.bytes, b.bytes) << kind << " at " << at;
            if (kind != EncodeRLE) continue;
            TRLEEncoder split;  // a bad pixel in any part leaves the frame to one thread
            split.SplitPixels = 1;
            split.SplitParts = 9;
            const Outcome c = Encode(split, 8, 1000, 200, false, pixels, 200);
            EXPECT_EQ(c.error, "Color not in color table") << at;
            EXPECT_EQ(c.bytes, b.bytes) << "in parts, at " << at;
        }
}

TEST(DirectRoad, FramesAfterOneAnotherAndAfterAFailure) {
    // Each frame must find the child table empty, whatever the last one did.
    const Bytes noisy = Pixels(Pattern::Random, 500, 500, 256, 5);
    Bytes broken = Pixels(Pattern::Runs, 300, 300, 216, 6);
    broken[70000] = 250;
    const Bytes text = Pixels(Pattern::Text, 240, 320, 216, 7);
    ThroughHooks<TLZWEncoder> hooked;
    const Outcome expectedText = Encode(hooked, 8, 240, 320, false, text, 216);
    for (int round = 0; round < 3; ++round) {
        TLZWEncoder a, b, c;
        Encode(a, 8, 500, 500, false, noisy, 256);
        EXPECT_NE(Encode(b, 8, 300, 300, false, broken, 216).error, "");
        EXPECT_EQ(Encode(c, 8, 240, 320, false, text, 216).bytes, expectedText.bytes) << round;
    }
}

// Each thread keeps its coders' buffers, and a split frame's part stores,
// from frame to frame: whatever frame came before (larger, smaller, split
// into more or fewer parts, failed part-way), a frame's codes must be those
// it gets on a thread that never coded one.
TEST(DirectRoad, KeptMemoryGivesEveryFrameItsOwnCodes) {
    struct Frame {
        Case shape;
        int parts;  // run-length frames: parts to split into, 0 for one thread
        Bytes pixels;
    };
    std::vector<Frame> frames;
    for (const Case& c : kCases)
        if (std::string(c.name) == "Random8Bit" || std::string(c.name) == "TextPage" ||
            std::string(c.name) == "ConstantLong" || std::string(c.name) == "ShortRuns2" ||
            std::string(c.name) == "RunsInterlaced" || std::string(c.name) == "OnePixel")
            for (int parts : {0, 3, 12})
                frames.push_back({c, parts, Pixels(c.pattern, c.width, c.height, c.colors, 21)});
    Bytes broken = Pixels(Pattern::Runs, 700, 400, 216, 6);
    broken[200000] = 250;
    frames.push_back({{"Broken", Pattern::Runs, 700, 400, 216, false}, 5, broken});

    const auto encode = [](TGIFEncoderKind kind, const Frame& f) {
        auto encoder = Make(kind, false);
        if (auto* rle = dynamic_cast<TRLEEncoder*>(encoder.get())) {
            rle->SplitPixels = f.parts > 0 ? 1 : 0;
            rle->SplitParts = f.parts;
        }
        return Encode(*encoder, uint8_t(BitsNeeded(f.shape.colors)), f.shape.width, f.shape.height, f.shape.interlaced,
                      f.pixels, f.shape.colors);
    };
    for (TGIFEncoderKind kind : {EncodeLZW, EncodeRLE}) {
        std::vector<Outcome> fresh;
        for (const Frame& f : frames) std::thread([&] { fresh.push_back(encode(kind, f)); }).join();
        std::vector<size_t> order(frames.size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = i;
        std::mt19937 random(3);
        std::thread([&] {
            for (int round = 0; round < 3; ++round) {
                for (size_t i : order) {
                    const Outcome got = encode(kind, frames[i]);
                    EXPECT_EQ(got.bytes, fresh[i].bytes)
                        << kind << " " << frames[i].shape.name << " in " << frames[i].parts << ", round " << round;
                    EXPECT_EQ(got.error, fresh[i].error);
                }
                std::shuffle(order.begin(), order.end(), random);
            }
        }).join();
    }
}

TEST(DirectRoad, GiflibReadsTheFramesBack) {
    for (TGIFEncoderKind kind : {EncodeLZW, EncodeRLE})
        for (auto [colors, interlaced] : {std::pair{2, false}, std::pair{216, true}, std::pair{256, false}}) {
            const Bytes pixels = Pixels(Pattern::Runs, 511, 257, colors, 9);
            auto image = testing_support::ImageWithFrame(511, 257, colors, pixels, interlaced);
            image->EncoderKind = kind;
            const auto decoded = testing_support::DecodeWithGiflib(testing_support::SaveToBytes(*image));
            ASSERT_EQ(decoded.frames.size(), 1u);
            EXPECT_EQ(decoded.frames[0].pixels, pixels) << kind << " " << colors;
        }
}

}  // namespace
