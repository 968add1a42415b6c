/*
 * Builds GIF images, bitmaps and raw BMP bytes for tests, and reads GIF data back with giflib, a
 * decoder independent of the classes that wrote it. An image from ImageWithFrame can go through
 * SaveToBytes into DecodeWithGiflib, which returns plain vectors to compare with the pixels and
 * colors put in. HandMadeBMP writes its bytes without the bitmap class, so a loader can be tested
 * against them. The functions share no state and can be called in any order.
 */
#include "TestSupport.h"

#include <gif_lib.h>

#include <unistd.h>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace testing_support {

namespace {

// The position giflib has reached in the caller's bytes, which are not copied and must outlive the
// decoding. at never passes the size, so the subtraction in ReadMemory cannot wrap around.
struct Reader {
    const std::vector<uint8_t>* bytes;
    size_t at;
};

// Near the end it hands over what is left: with 10 bytes, at 8 and 5 wanted, it copies 2, and the
// next call returns 0. giflib takes a short read as an error.
int ReadMemory(GifFileType* file, GifByteType* buffer, int count) {
    auto* reader = static_cast<Reader*>(file->UserData);
    const size_t n = std::min<size_t>(size_t(count), reader->bytes->size() - reader->at);
    std::memcpy(buffer, reader->bytes->data() + reader->at, n);
    reader->at += n;
    return int(n);
}

// Three bytes per color in the order red, green, blue. No map gives an empty vector, which is how
// a frame without local colors shows. GIF color tables hold a power of two entries, so there may
// be more colors than were put in.
std::vector<uint8_t> ColorsOf(const ColorMapObject* map) {
    std::vector<uint8_t> colors;
    if (map == nullptr) return colors;
    for (int i = 0; i < map->ColorCount; ++i) {
        colors.push_back(map->Colors[i].Red);
        colors.push_back(map->Colors[i].Green);
        colors.push_back(map->Colors[i].Blue);
    }
    return colors;
}

}  // namespace

Decoded DecodeWithGiflib(const std::vector<uint8_t>& bytes) {
    Reader reader{&bytes, 0};
    int error = 0;
    GifFileType* file = DGifOpen(&reader, ReadMemory, &error);
    if (file == nullptr) throw std::runtime_error(std::string("giflib: ") + GifErrorString(error));
    if (DGifSlurp(file) != GIF_OK) {
        // The message is copied first because closing frees the file that holds the error code.
        const std::string message = GifErrorString(file->Error);
        DGifCloseFile(file, &error);
        throw std::runtime_error("giflib: " + message);
    }
    Decoded decoded;
    decoded.width = file->SWidth;
    decoded.height = file->SHeight;
    decoded.globalColors = ColorsOf(file->SColorMap);
    for (int i = 0; i < file->ImageCount; ++i) {
        const SavedImage& image = file->SavedImages[i];
        DecodedFrame frame;
        frame.left = image.ImageDesc.Left;
        frame.top = image.ImageDesc.Top;
        frame.width = image.ImageDesc.Width;
        frame.height = image.ImageDesc.Height;
        frame.interlaced = image.ImageDesc.Interlace;
        frame.colors = ColorsOf(image.ImageDesc.ColorMap);
        // One color index per byte, copied before the file is closed and its raster freed.
        // DGifSlurp has already put interlaced rows into display order.
        frame.pixels.assign(image.RasterBits, image.RasterBits + size_t(frame.width) * size_t(frame.height));
        decoded.frames.push_back(std::move(frame));
    }
    DGifCloseFile(file, &error);
    return decoded;
}

std::vector<uint8_t> SaveToBytes(gif::TGIFImage& image) {
    platform::TMemoryStream stream;
    image.SaveToStream(stream);
    return stream.Bytes();
}

// Red is in the lowest byte: Rgb(1, 2, 3) is 0x030201. Values must be 0 to 255, or they spill into
// the next channel.
platform::ColorKey Rgb(int r, int g, int b) {
    return platform::ColorKey(r) | (platform::ColorKey(g) << 8) | (platform::ColorKey(b) << 16);
}

std::unique_ptr<gif::TGIFImage> ImageWithFrame(int width, int height, int colorCount,
                                               const std::vector<uint8_t>& pixels, bool interlaced) {
    auto image = std::make_unique<gif::TGIFImage>();
    auto frame = std::make_unique<gif::TGIFSubImage>(image.get());
    frame->Place(0, 0, width, height);
    // Red equals the index, so up to 256 colors all differ; index 40 gives 40, 215 and 24.
    for (int i = 0; i < colorCount; ++i) frame->LocalColors->AppendColor(Rgb(i, 255 - i, (i * 7) & 255));
    if (!pixels.empty()) std::memcpy(frame->Pixels.get(), pixels.data(), pixels.size());
    frame->SetInterlaced(interlaced);
    image->AddFrame(std::move(frame));
    return image;
}

std::unique_ptr<platform::TBitmap> MakeBitmap(int width, int height, platform::TPixelFormat format,
                                              const std::function<platform::ColorKey(int, int)>& color) {
    auto bitmap = std::make_unique<platform::TBitmap>();
    bitmap->SetPixelFormat(format);
    bitmap->SetSize(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) bitmap->SetPixel(x, y, color(x, y));
    return bitmap;
}

std::vector<uint8_t> HandMadeBMP(int width, int height, int bits, bool topDown,
                                 const std::vector<platform::TRGBQuad>& table,
                                 const std::function<uint32_t(int, int)>& value) {
    // BMP rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits are 120 bits, which take
    // 16 bytes.
    const int stride = ((width * bits + 31) / 32) * 4;
    const uint32_t offset = 54 + uint32_t(table.size()) * 4;
    // Zeros stand for every header field not set below, including compression, where 0 means none.
    // The 1 and 4 bit cases also rely on them, as they only add bits.
    std::vector<uint8_t> out(offset + size_t(stride) * height, 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) out[at + i] = uint8_t(v >> (8 * i));
    };
    out[0] = 'B';
    out[1] = 'M';
    put32(2, uint32_t(out.size()));
    put32(10, offset);
    put32(14, 40);
    put32(18, uint32_t(width));
    // A negative height marks rows stored from the top down; otherwise the bottom row comes first.
    put32(22, uint32_t(topDown ? -height : height));
    out[26] = 1;
    out[28] = uint8_t(bits);
    put32(46, uint32_t(table.size()));
    for (size_t i = 0; i < table.size(); ++i) {
        out[54 + 4 * i] = table[i].rgbBlue;
        out[55 + 4 * i] = table[i].rgbGreen;
        out[56 + 4 * i] = table[i].rgbRed;
    }
    for (int y = 0; y < height; ++y) {
        uint8_t* row = out.data() + offset + size_t(topDown ? y : height - 1 - y) * stride;
        for (int x = 0; x < width; ++x) {
            const uint32_t v = value(x, y);
            switch (bits) {
                // The leftmost pixel takes the highest bit, so x = 9 is bit 6 of the second byte.
                // With 4 bits, even columns take the high half.
                case 1: row[x / 8] |= uint8_t((v & 1) << (7 - x % 8)); break;
                case 4: row[x / 2] |= uint8_t(x % 2 ? v & 15 : (v & 15) << 4); break;
                case 8: row[x] = uint8_t(v); break;
                // The lowest byte goes first and is blue, so 0x112233 means red 0x11, the reverse
                // of the order in Rgb.
                case 24:
                    for (int i = 0; i < 3; ++i) row[3 * x + i] = uint8_t(v >> (8 * i));
                    break;
                case 32:
                    for (int i = 0; i < 4; ++i) row[4 * x + i] = uint8_t(v >> (8 * i));
                    break;
            }
        }
    }
    return out;
}

// The process id keeps test programs running side by side apart. The same name gives the same path
// within one process, and no file is created.
std::string TempPath(const std::string& name) { return "/tmp/pagelux_test_" + std::to_string(::getpid()) + "_" + name; }

}  // namespace testing_support

namespace testing_support {

bool FilesIdentical(const std::string& a, const std::string& b) {
    std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
    if (!fa || !fb) return false;
    // Giving both ends makes files of different lengths unequal, even when one begins with the
    // other. Two empty files are identical, but a file that cannot be opened equals nothing.
    return std::equal(std::istreambuf_iterator<char>(fa), std::istreambuf_iterator<char>(),
                      std::istreambuf_iterator<char>(fb), std::istreambuf_iterator<char>());
}

}  // namespace testing_support
