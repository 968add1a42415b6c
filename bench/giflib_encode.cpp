// The peer of pagelux-gif for the whole-process benchmark: reads a BMP
// (8-bit with a palette, or 24-bit), maps 24-bit pixels to the 216-colour
// cube as pagelux-gif does by default, and writes the GIF with giflib.
// Usage: giflib_encode INPUT.bmp OUTPUT.gif
#include <gif_lib.h>

#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

// Assembles a little-endian value by starting at the highest byte and shifting down, so the bytes
// 36 00 00 00 give 0x36. The caller must keep at + bytes inside b.
uint32_t Get(const std::vector<uint8_t>& b, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | b[at + size_t(i)];
    return v;
}

// Returns 1 so that main can report an error and exit in one statement.
int Fail(const char* what) {
    std::fprintf(stderr, "giflib_encode: %s\n", what);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return Fail("usage: giflib_encode INPUT.bmp OUTPUT.gif");
    FILE* in = std::fopen(argv[1], "rb");
    if (in == nullptr) return Fail("cannot open the input");
    std::fseek(in, 0, SEEK_END);
    std::vector<uint8_t> file(size_t(std::ftell(in)));
    std::fseek(in, 0, SEEK_SET);
    const size_t got = std::fread(file.data(), 1, file.size(), in);
    std::fclose(in);
    // 54 bytes are the 14-byte file header plus the 40-byte info header, which covers the
    // fixed-position fields read below.
    if (got != file.size() || file.size() < 54 || file[0] != 'B' || file[1] != 'M') return Fail("not a BMP file");
    const uint32_t offset = Get(file, 10, 4), header = Get(file, 14, 4);
    // The height is signed: a negative one marks rows stored top first.
    const int width = int(Get(file, 18, 4)), height = int(int32_t(Get(file, 22, 4)));
    const int bits = int(Get(file, 28, 2));
    const bool bottomUp = height > 0;
    const int rows = bottomUp ? height : -height;
    // BMP rows are padded to four bytes: 5 pixels at 24 bits are 120 bits, giving a stride of 16.
    const size_t stride = (size_t(width) * size_t(bits) + 31) / 32 * 4;
    if ((bits != 8 && bits != 24) || offset + stride * size_t(rows) > file.size()) return Fail("unsupported BMP");

    std::vector<GifColorType> colors(256, GifColorType{0, 0, 0});
    int colorCount = 216;
    if (bits == 8) {
        // A count of zero means the full 256 entries.
        const uint32_t used = Get(file, 46, 4);
        colorCount = used == 0 ? 256 : int(used);
        for (int i = 0; i < colorCount; ++i) {
            const size_t at = 14 + header + 4 * size_t(i);
            // BMP palette entries are stored blue, green, red, so the order is reversed here.
            colors[size_t(i)] = GifColorType{file[at + 2], file[at + 1], file[at]};
        }
    } else {
        // Inverts the index 36r + 6g + b: 86 splits into 2, 2, 2 and becomes grey 102.
        for (int i = 0; i < 216; ++i)
            colors[size_t(i)] = GifColorType{uint8_t(51 * (i / 36)), uint8_t(51 * (i / 6 % 6)), uint8_t(51 * (i % 6))};
    }
    uint8_t level[256];
    // Steps change just below multiples of 51: 47 gives 0, 48 gives 1, and 255 gives 5, which
    // keeps indices within 215.
    for (int c = 0; c < 256; ++c) level[c] = uint8_t((c + 3) / 51);

    int error = 0;
    GifFileType* gif = EGifOpenFileName(argv[2], false, &error);
    if (gif == nullptr) return Fail("cannot create the output");
    // giflib wants a power of two here, so 216 colours become 256, the spare entries staying
    // black.
    ColorMapObject* map = GifMakeMapObject(1 << GifBitSize(colorCount), colors.data());
    if (EGifPutScreenDesc(gif, width, rows, 8, 0, nullptr) == GIF_ERROR ||
        EGifPutImageDesc(gif, 0, 0, width, rows, false, map) == GIF_ERROR)
        return Fail("cannot write the output");
    std::vector<GifPixelType> line(static_cast<size_t>(width));
    for (int y = 0; y < rows; ++y) {
        // GIF lines go out top first, so a bottom-up file is read from its last row.
        const uint8_t* src = &file[offset + stride * size_t(bottomUp ? rows - 1 - y : y)];
        if (bits == 8)
            for (int x = 0; x < width; ++x) line[size_t(x)] = src[x];
        else
            for (int x = 0; x < width; ++x)
                line[size_t(x)] =
                    GifPixelType(36 * level[src[3 * x + 2]] + 6 * level[src[3 * x + 1]] + level[src[3 * x]]);
        if (EGifPutLine(gif, line.data(), width) == GIF_ERROR) return Fail("cannot write the output");
    }
    GifFreeMapObject(map);
    if (EGifCloseFile(gif, &error) == GIF_ERROR) return Fail("cannot close the output");
    return 0;
}
