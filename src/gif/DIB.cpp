#include "gif/DIB.h"

#include "platform/Bytes.h"

#include <cstring>
#include <new>
#include <vector>

namespace gif {

using platform::Put16;
using platform::Put32;

TDIBReader::TDIBReader(platform::TBitmap& bitmap, platform::TPixelFormat format) : TDIB(bitmap, format) {
    bitmap.SetPixelFormat(format);
}

TDIBWriter::TDIBWriter(platform::TBitmap& bitmap, platform::TPixelFormat format, int width, int height,
                       platform::HPALETTE palette)
    : TDIB(bitmap, format), SourcePalette(palette), DIBRows(height), DIBColumns(width) {
    if (format != platform::pf8bit && format != platform::pf24bit) throw GIFException(sUnsupportedPixelFormat);
    if (width == 0 || height == 0) throw GIFException(sInvalidDimensions);
}

TDIBWriter::~TDIBWriter() { ReleaseDIB(); }

void TDIBWriter::Close() {
    CommitToBitmap();
    ReleaseDIB();
}

void TDIBWriter::ReleaseDIB() {
    InfoBlock.reset();
    PixelBlock.reset();
}

void TDIBWriter::EnsureDIB() {
    if (!PixelBlock) BuildDIB();
}

void TDIBWriter::BuildDIB() {
    ReleaseDIB();
    try {
        const int bits = Bits();
        InfoSize = bits == 8 ? 1064 : 40;
        InfoBlock = std::make_unique<uint8_t[]>(InfoSize);
        uint8_t* h = InfoBlock.get();
        Put32(h, 40);
        Put32(h + 4, uint32_t(DIBColumns));
        Put32(h + 8, uint32_t(DIBRows));
        Put16(h + 12, 1);
        Put16(h + 14, uint16_t(bits));
        if (bits == 8) {
            unsigned n = platform::GetPaletteEntries(SourcePalette, 0, 0, nullptr);
            platform::TPaletteEntry entries[256];
            n = n > 0 ? platform::GetPaletteEntries(SourcePalette, 0, 256, entries) : 0;
            uint8_t* table = h + 40;
            for (unsigned i = 0; i < n; ++i) {
                table[4 * i] = entries[i].peBlue;
                table[4 * i + 1] = entries[i].peGreen;
                table[4 * i + 2] = entries[i].peRed;
                table[4 * i + 3] = 0;
            }
            Put32(h + 32, 256);
            Put32(h + 36, n);
        }
        const int64_t size = int64_t(RowBytes(DIBColumns, bits, 32)) * (DIBRows < 0 ? -int64_t(DIBRows) : DIBRows);
        if (size > 0xFFFFFFFFll) throw platform::EOutOfMemory(sOutOfMemoryDIB);
        PixelBlockSize = uint32_t(size);
        PixelBlock = std::make_unique_for_overwrite<uint8_t[]>(PixelBlockSize);  // bad_alloc: below
    } catch (const std::bad_alloc&) {
        ReleaseDIB();
        throw platform::EOutOfMemory(sOutOfMemoryDIB);
    } catch (...) {
        ReleaseDIB();
        throw;
    }
}

uint8_t* TDIBWriter::RowAddress(int row) {
    EnsureDIB();
    if (!PixelBlock) throw GIFException(sNoDIB);
    if (row < 0 || row >= DIBRows) throw platform::EInvalidGraphicOperation(sScanLineRange);
    const int stride = RowBytes(DIBColumns, Bits(), 32);
    const int r = DIBRows > 0 ? DIBRows - 1 - row : row;
    return PixelBlock.get() + size_t(r) * size_t(stride);
}

void TDIBWriter::CommitToBitmap() {
    if (!PixelBlock) return;
    const uint32_t total = 14 + InfoSize + PixelBlockSize;
    uint8_t fileHeader[14] = {'B', 'M'};
    Put32(fileHeader + 2, total);
    Put32(fileHeader + 10, 14 + InfoSize);
    // Assembled in one buffer of the final size: an image of many megabytes
    // is copied once, not grown and copied again.
    std::vector<uint8_t> file;
    file.reserve(total);
    file.insert(file.end(), fileHeader, fileHeader + 14);
    file.insert(file.end(), InfoBlock.get(), InfoBlock.get() + InfoSize);
    file.insert(file.end(), PixelBlock.get(), PixelBlock.get() + PixelBlockSize);
    platform::TMemoryStream stream;
    stream.LoadFromBytes(std::move(file));
    TargetBitmap.LoadFromStream(stream);
}

}  // namespace gif
