// Helpers shared by the unit tests: building images and bitmaps, writing
// them to memory, and decoding GIF bytes with giflib as an independent reader.
#pragma once

#include "gif/GIFImage.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace testing_support {

struct DecodedFrame {
    int left = 0, top = 0, width = 0, height = 0;
    bool interlaced = false;
    std::vector<uint8_t> colors;  // r, g, b of the frame's local table (empty without one)
    std::vector<uint8_t> pixels;  // row-major, top row first
};

struct Decoded {
    int width = 0, height = 0;
    std::vector<uint8_t> globalColors;
    std::vector<DecodedFrame> frames;
};

// Decodes GIF bytes with giflib; throws std::runtime_error when it refuses.
Decoded DecodeWithGiflib(const std::vector<uint8_t>& bytes);

std::vector<uint8_t> SaveToBytes(gif::TGIFImage& image);

// An image with one frame at (0, 0) whose local table has colorCount
// distinct colours and whose pixels are given.
std::unique_ptr<gif::TGIFImage> ImageWithFrame(int width, int height, int colorCount,
                                               const std::vector<uint8_t>& pixels, bool interlaced = false);

// A bitmap in the given format filled by colour(x, y) (0x00BBGGRR).
std::unique_ptr<platform::TBitmap> MakeBitmap(int width, int height, platform::TPixelFormat format,
                                              const std::function<platform::ColorKey(int, int)>& color);

platform::ColorKey Rgb(int r, int g, int b);

// A BMP file written by hand, independent of the bitmap class's own writer.
std::vector<uint8_t> HandMadeBMP(int width, int height, int bits, bool topDown,
                                 const std::vector<platform::TRGBQuad>& table,
                                 const std::function<uint32_t(int, int)>& value);

std::string TempPath(const std::string& name);

// True when both files can be read and hold the same bytes.
bool FilesIdentical(const std::string& a, const std::string& b);

}  // namespace testing_support
