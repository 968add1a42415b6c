// Both encoders on arbitrary frames: the first bytes give the size and the
// colour count, the last byte the interlace flag and the encoder, the rest
// the pixels. giflib must decode every file back to the same pixels and
// colours, and the encoder's direct road must give the bytes of its road
// through the virtual hooks; the run-length encoder's frame split into
// parts on several threads must give the bytes of one thread.
#include "FuzzSupport.h"
#include "TestSupport.h"

#include "gif/GIFEncoder.h"
#include "gif/RLEEncoder.h"

#include <memory>
#include <stdexcept>

namespace {

template <class Encoder>
class ThroughHooks : public Encoder {
protected:
    void EmitCode(int code) override { Encoder::EmitCode(code); }
};

template <class Encoder>
void SameOnBothRoads(int width, int height, bool interlaced, const std::vector<uint8_t>& pixels, int colorCount) {
    const uint8_t bits = uint8_t(gif::BitsNeeded(colorCount));
    Encoder direct;
    ThroughHooks<Encoder> hooked;
    platform::TMemoryStream a, b;
    direct.EncodeFrame(a, bits, width, height, interlaced, pixels.data(), colorCount);
    hooked.EncodeFrame(b, bits, width, height, interlaced, pixels.data(), colorCount);
    FUZZ_CHECK(a.Bytes() == b.Bytes());
}

void SameInParts(int width, int height, const std::vector<uint8_t>& pixels, int colorCount, int parts) {
    const uint8_t bits = uint8_t(gif::BitsNeeded(colorCount));
    gif::TRLEEncoder one, split;
    one.SplitPixels = 0;
    split.SplitPixels = 1;
    split.SplitParts = parts;
    platform::TMemoryStream a, b;
    one.EncodeFrame(a, bits, width, height, false, pixels.data(), colorCount);
    split.EncodeFrame(b, bits, width, height, false, pixels.data(), colorCount);
    FUZZ_CHECK(a.Bytes() == b.Bytes());
    FUZZ_CHECK(one.CodesSinceClear == split.CodesSinceClear && one.CodedRunPixel == split.CodedRunPixel &&
               one.LongestCodedRun == split.LongestCodedRun && one.BitBuffer == split.BitBuffer &&
               one.BitCount == split.BitCount);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    const int width = 1 + data[0] % 64, height = 1 + data[1] % 64, colorCount = 1 + data[2];
    const uint8_t options = data[size - 1];
    const bool interlaced = (options & 1) != 0;
    const gif::TGIFEncoderKind encoder = (options & 2) != 0 ? gif::EncodeRLE : gif::EncodeLZW;
    std::vector<uint8_t> pixels(size_t(width) * size_t(height));
    const size_t available = size - 4;
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = available == 0 ? 0 : uint8_t(data[3 + i % available] % colorCount);

    if (encoder == gif::EncodeRLE) {
        SameOnBothRoads<gif::TRLEEncoder>(width, height, interlaced, pixels, colorCount);
        SameInParts(width, height, pixels, colorCount, 2 + (options >> 2));
    } else
        SameOnBothRoads<gif::TLZWEncoder>(width, height, interlaced, pixels, colorCount);

    auto image = testing_support::ImageWithFrame(width, height, colorCount, pixels, interlaced);
    image->EncoderKind = encoder;
    const std::vector<uint8_t> bytes = testing_support::SaveToBytes(*image);
    testing_support::Decoded decoded;
    try {
        decoded = testing_support::DecodeWithGiflib(bytes);
    } catch (const std::runtime_error& error) {
        std::fprintf(stderr, "%s\n", error.what());
        FUZZ_CHECK(!"giflib decodes the file");
    }
    FUZZ_CHECK(decoded.frames.size() == 1);
    const testing_support::DecodedFrame& frame = decoded.frames.front();
    FUZZ_CHECK(frame.width == width && frame.height == height && frame.interlaced == interlaced);
    FUZZ_CHECK(frame.pixels == pixels);
    FUZZ_CHECK(frame.colors.size() >= size_t(colorCount) * 3);
    for (int i = 0; i < colorCount; ++i) {
        const platform::ColorKey c = testing_support::Rgb(i, 255 - i, (i * 7) & 255);
        FUZZ_CHECK(frame.colors[3 * size_t(i)] == (c & 255) && frame.colors[3 * size_t(i) + 1] == ((c >> 8) & 255) &&
                   frame.colors[3 * size_t(i) + 2] == ((c >> 16) & 255));
    }
    return 0;
}
