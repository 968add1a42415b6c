/*
 * Builds a BMP image in memory and loads it into a bitmap through a stream. The writer's
 * constructor only checks and stores its arguments; the first RowAddress call allocates the header
 * and pixel blocks, and later calls return pointers into the same pixels. Close then chains a file
 * header and the two blocks into one stream, has the target bitmap load it, and frees the blocks.
 * Row pointers are therefore valid only until Close, and the source palette must stay valid until
 * the first RowAddress.
 */
#include "gif/DIB.h"

#include "platform/Bytes.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace gif {

using platform::Put16;
using platform::Put32;

namespace {

// A read-only in-memory stream over blocks that lie one after the other, so
// that a BMP file of many megabytes is read where its parts already are.
class TBlocksStream : public platform::TStream {
public:
    struct Block {
        const uint8_t* data;
        int64_t size;
    };
    explicit TBlocksStream(std::vector<Block> blocks) : blocks_(std::move(blocks)) {
        for (const Block& b : blocks_) size_ += b.size;
    }
    int64_t Read(void* buffer, int64_t count) override {
        int64_t done = 0, start = 0;
        // pos_ moves along with the copy, so a read can run from one block into the next. With
        // blocks of 14 and 40 bytes, a read of 20 at position 10 takes 4 bytes from the first,
        // then 16 from the start of the second. Blocks already passed give n <= 0, and a read at
        // the end returns 0.
        for (const Block& b : blocks_) {
            const int64_t from = std::max<int64_t>(pos_ - start, 0);
            const int64_t n = std::min<int64_t>(b.size - from, count - done);
            if (n > 0) {
                std::memcpy(static_cast<uint8_t*>(buffer) + done, b.data + from, size_t(n));
                done += n;
                pos_ += n;
            }
            start += b.size;
        }
        return done;
    }
    std::string ClassName() const override { return "TBlocksStream"; }
    int64_t Write(const void*, int64_t) override { return 0; }  // read-only
    int64_t Seek(int64_t offset, platform::TSeekOrigin origin) override {
        const int64_t base = origin == platform::TSeekOrigin::Beginning ? 0
                             : origin == platform::TSeekOrigin::Current ? pos_
                                                                        : size_;
        // Positions outside the stream are clamped to its ends, so Read never starts from a
        // negative offset.
        pos_ = std::clamp<int64_t>(base + offset, 0, size_);
        return pos_;
    }

private:
    std::vector<Block> blocks_;
    int64_t size_ = 0, pos_ = 0;
};

}  // namespace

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
        // 1064 is the 40-byte header plus 256 colour entries of 4 bytes. The block starts zeroed,
        // so header fields not set below stay 0.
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
            // Capped at 256, the size of entries. With an empty palette the colour table stays all
            // zero, which is black.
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
        // Rows are padded to 32 bits: 5 pixels at 8 bits take 8 bytes. The 64-bit product lets the
        // limit be tested before narrowing.
        const int64_t size = int64_t(RowBytes(DIBColumns, bits, 32)) * (DIBRows < 0 ? -int64_t(DIBRows) : DIBRows);
        if (size > 0xFFFFFFFFll) throw platform::EOutOfMemory(sOutOfMemoryDIB);
        PixelBlockSize = uint32_t(size);
        PixelBlock = std::make_unique_for_overwrite<uint8_t[]>(PixelBlockSize);  // bad_alloc: below
    } catch (const std::bad_alloc&) {
        // InfoBlock may already exist here; dropping both blocks lets the next EnsureDIB start
        // afresh.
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
    // A positive height means the bottom row is stored first: with 10 rows, row 0 is at stored row
    // 9.
    const int r = DIBRows > 0 ? DIBRows - 1 - row : row;
    return PixelBlock.get() + size_t(r) * size_t(stride);
}

void TDIBWriter::CommitToBitmap() {
    // If no row was ever requested, the target bitmap is left as it was.
    if (!PixelBlock) return;
    const uint32_t total = 14 + InfoSize + PixelBlockSize;
    uint8_t fileHeader[14] = {'B', 'M'};
    Put32(fileHeader + 2, total);
    Put32(fileHeader + 10, 14 + InfoSize);
    // The file header, InfoBlock and PixelBlock read as one BMP file, in place.
    TBlocksStream stream({{fileHeader, 14}, {InfoBlock.get(), InfoSize}, {PixelBlock.get(), PixelBlockSize}});
    TargetBitmap.LoadFromStream(stream);
}

}  // namespace gif
