/*
 * Keeps pictures in memory as rows of pixels, top row first, and converts, draws, loads and saves
 * them. What a row means depends on the bitmap's format and, at 1, 4 and 8 bits per pixel, on its
 * colour table. The palette is made from the table and the mask from the pixels when first asked
 * for, so code that changes a source has to drop what was made from it. Drawing runs from a
 * graphic's Draw through the canvas's PutPixel, which clips, into the bitmap. A registry of file
 * extensions picks the class that loads a picture file.
 */
#include "platform/Graphics.h"

#include "platform/Bytes.h"
#include "platform/Exceptions.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstring>
#include <map>

namespace platform {

namespace {

// Red is the low byte and blue the third: Rgb(255, 128, 0) is 0x0080FF. Each part must be 0 to
// 255, or it spills into its neighbour.
ColorKey Rgb(int r, int g, int b) { return ColorKey(r) | (ColorKey(g) << 8) | (ColorKey(b) << 16); }
int Red(ColorKey c) { return int(c & 0xFF); }
int Green(ColorKey c) { return int((c >> 8) & 0xFF); }
int Blue(ColorKey c) { return int((c >> 16) & 0xFF); }

// Palette entries and colour table quads hold the same three parts; the quad's fourth byte is
// always 0 here.
std::vector<TRGBQuad> QuadsOf(const std::vector<TPaletteEntry>& entries) {
    std::vector<TRGBQuad> quads;
    for (const TPaletteEntry& e : entries) quads.push_back(TRGBQuad{e.peBlue, e.peGreen, e.peRed, 0});
    return quads;
}

// The table a bitmap gets when it is converted to an indexed format from a
// format whose colours do not fit.
std::vector<TRGBQuad> DefaultTable(TPixelFormat format) {
    if (format == pf1bit) return {TRGBQuad{0, 0, 0, 0}, TRGBQuad{255, 255, 255, 0}};
    if (format == pf4bit) {
        // Sixteen of the twenty system colours: the first 8, then number 12, then 13 to 19, which
        // makes 8 + 1 + 7. Numbers 8 to 11 are left out.
        const std::vector<TPaletteEntry>& s = SystemColors20();
        std::vector<TPaletteEntry> vga(s.begin(), s.begin() + 8);
        vga.push_back(s[12]);
        vga.insert(vga.end(), s.begin() + 13, s.end());
        return QuadsOf(vga);
    }
    return QuadsOf(HalftoneColors256());
}

// The way back from QuadsOf: entry i of the palette is entry i of the table, so an index found in
// the palette can be stored as a pixel.
PalettePtr PaletteOfTable(const std::vector<TRGBQuad>& table) {
    TLogPalette log;
    for (const TRGBQuad& q : table) log.palPalEntry.push_back(TPaletteEntry{q.rgbRed, q.rgbGreen, q.rgbBlue, 0});
    return PalettePtr(CreatePalette(log));
}

}  // namespace

// ---- TGraphic ---------------------------------------------------------------

void TGraphic::LoadFromStream(TStream&) {
    // For graphics that have no stream format of their own; those that can load override this.
    throw EInvalidGraphicOperation("Cannot load a " + ClassName() + " from a stream");
}

void TGraphic::SaveToFile(const std::string& fileName) {
    TFileStream stream(fileName, TFileStream::fmCreate);
    SaveToStream(stream);
    stream.Close();
}

void TGraphic::LoadFromFile(const std::string& fileName) {
    TFileStream stream(fileName, TFileStream::fmOpenRead);
    LoadFromStream(stream);
}

// ---- TCanvas ----------------------------------------------------------------

TRect TCanvas::ClipRect() const { return TRect{0, 0, bitmap_.Width(), bitmap_.Height()}; }

// Points outside the bitmap are ignored here, where SetPixel would throw. The Draw methods rely on
// this to clip and pass on every pixel they have.
void TCanvas::PutPixel(int x, int y, ColorKey color) {
    if (x < 0 || y < 0 || x >= bitmap_.Width() || y >= bitmap_.Height()) return;
    // Inverting mixes the new colour with the one already there by XOR, so black leaves a pixel as
    // it was.
    if (CopyMode == cmSrcInvert) color ^= bitmap_.Pixel(x, y);
    bitmap_.SetPixel(x, y, color & 0xFFFFFF);
}

// Right and bottom are exclusive. A rectangle wholly outside the bitmap leaves left >= right or
// top >= bottom, and the loops do nothing. CopyMode has no effect on a fill.
void TCanvas::FillRect(const TRect& rect) {
    const TRect clip = ClipRect();
    const int left = std::max(rect.Left, clip.Left), right = std::min(rect.Right, clip.Right);
    const int top = std::max(rect.Top, clip.Top), bottom = std::min(rect.Bottom, clip.Bottom);
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) bitmap_.SetPixel(x, y, BrushColor);
}

// The rectangle has the graphic's own size; x + Width() and y + Height() are its exclusive edges.
void TCanvas::Draw(int x, int y, const TGraphic& graphic) {
    graphic.Draw(*this, TRect{x, y, x + graphic.Width(), y + graphic.Height()});
}

// ---- TBitmap ----------------------------------------------------------------

TBitmap::TBitmap() : canvas_(*this) {}

TBitmap::~TBitmap() = default;

// Bits a pixel takes in memory, not bits of colour: pf15bit fills 16. The default covers pf32bit
// and pfDevice, which share the four-byte layout.
int TBitmap::BitsOf(TPixelFormat format) {
    switch (format) {
        case pf1bit: return 1;
        case pf4bit: return 4;
        case pf8bit: return 8;
        case pf15bit:
        case pf16bit: return 16;
        case pf24bit: return 24;
        default: return 32;
    }
}

// To be called whenever colors_ changes: Palette() builds a new palette only when there is none,
// and would go on giving the old colours.
void TBitmap::DropPalette() { palette_.reset(); }

namespace {

// Runs before any row size is computed or memory taken, so a refused size leaves the bitmap
// unchanged.
void CheckSize(int width, int height) {
    if (!BitmapSizeFits(width, height))
        throw EInvalidGraphicOperation("Invalid bitmap size " + std::to_string(width) + " x " + std::to_string(height) +
                                       " (" + sBitmapLimits + ")");
}

}  // namespace

// The pixels are undefined afterwards, even when the size stays the same: the caller has to fill
// every row. SetSize is the one that keeps the old picture.
void TBitmap::SetSizeForOverwrite(int width, int height) {
    CheckSize(width, height);
    // The new block is made before any member changes, so a failed allocation leaves the old
    // picture whole.
    ByteBlock bits(size_t(RowBytesFor(width, BitsPerPixel())) * size_t(height));
    bits_ = std::move(bits);
    width_ = width;
    height_ = height;
    mask_.reset();
    Changed();
}

// Keeps the top left part that both sizes share and zeroes the rest. The same size again returns
// at once, with no Changed() call.
void TBitmap::SetSize(int width, int height) {
    CheckSize(width, height);
    if (width == width_ && height == height_) return;
    const int newStride = RowBytesFor(width, BitsPerPixel());
    ByteBlock bits(size_t(newStride) * size_t(height), 0);
    // RowBytes() still gives the old row length, because width_ is set only after the copy. The
    // shorter of the two lengths keeps the copy inside both rows.
    const int copyBytes = std::min(newStride, RowBytes());
    if (copyBytes > 0)
        for (int y = 0; y < std::min(height, height_); ++y)
            std::memcpy(bits.data() + size_t(y) * newStride, ScanLine(y), size_t(copyBytes));
    bits_ = std::move(bits);
    width_ = width;
    height_ = height;
    mask_.reset();
    Changed();
}

// Row 0 is the top row. The pointer holds until the size, the format or the whole picture is
// replaced, since each of these may put another block in bits_.
uint8_t* TBitmap::ScanLine(int row) {
    if (row < 0 || row >= height_) throw EInvalidGraphicOperation("Scan line index out of range");
    return bits_.data() + size_t(row) * size_t(RowBytes());
}

// The cast only shares the range check; the other version changes nothing in the bitmap.
const uint8_t* TBitmap::ScanLine(int row) const { return const_cast<TBitmap*>(this)->ScanLine(row); }

int TBitmap::IndexAt(const uint8_t* row, int x) const { return PixelIndex(format_, row, x); }

// Sets one pixel's index and keeps the others that share its byte. An index too large for the
// format loses its high bits: 17 becomes 1 at 4 bits.
void TBitmap::SetIndex(uint8_t* row, int x, int index) {
    switch (format_) {
        case pf1bit: {
            // The leftmost pixel is the highest bit: x = 10 is in byte 1, at 0x80 >> 2 = 0x20.
            const uint8_t bit = uint8_t(0x80 >> (x & 7));
            row[x >> 3] = uint8_t(index & 1 ? row[x >> 3] | bit : row[x >> 3] & ~bit);
            break;
        }
        case pf4bit:
            // An even x is the high half of its byte and an odd x the low half: x = 5 is the low
            // half of byte 2.
            row[x >> 1] = (x & 1) ? uint8_t((row[x >> 1] & 0xF0) | (index & 0x0F))
                                  : uint8_t((row[x >> 1] & 0x0F) | ((index & 0x0F) << 4));
            break;
        default: row[x] = uint8_t(index);
    }
}

// Decodes by format_ and colors_ alone and never looks at bits_, so ConvertTo can hand it rows
// that belong to another bitmap.
ColorKey TBitmap::ReadPixel(const uint8_t* row, int x) const {
    switch (format_) {
        case pf1bit:
        case pf4bit:
        case pf8bit: {
            const size_t i = size_t(IndexAt(row, x));
            // The table may be shorter than the format allows, as in a file that states fewer
            // colours; an index past its end reads as black.
            if (i >= colors_.size()) return clBlack;
            return Rgb(colors_[i].rgbRed, colors_[i].rgbGreen, colors_[i].rgbBlue);
        }
        case pf15bit: {
            const uint16_t v = Get16(row + 2 * x);
            // Five bits become eight by repeating the top bits below, so the ends of the range are
            // exact: 31 gives 248 | 7 = 255, and 16 gives 128 | 4 = 132.
            const int r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
            return Rgb((r << 3) | (r >> 2), (g << 3) | (g >> 2), (b << 3) | (b >> 2));
        }
        case pf16bit: {
            const uint16_t v = Get16(row + 2 * x);
            // Green has six bits here, so it shifts by 2 and repeats its top two bits: 63 gives
            // 252 | 3 = 255.
            const int r = (v >> 11) & 31, g = (v >> 5) & 63, b = v & 31;
            return Rgb((r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2));
        }
        // Bytes lie blue, green, red, the reverse of a ColorKey.
        case pf24bit: return Rgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
        default: return Rgb(row[4 * x + 2], row[4 * x + 1], row[4 * x]);
    }
}

// Only the indexed formats use nearest, which must then be the palette of this bitmap's own table.
// The caller fetches it, so a loop over many pixels does so once.
void TBitmap::WritePixel(uint8_t* row, int x, ColorKey color, HPALETTE nearest) {
    const int r = Red(color), g = Green(color), b = Blue(color);
    switch (format_) {
        case pf1bit:
        case pf4bit:
        case pf8bit: {
            const uint32_t i = GetNearestPaletteIndex(nearest, color & 0xFFFFFF);
            // When no nearest entry can be given, the pixel takes index 0.
            SetIndex(row, x, i == CLR_INVALID ? 0 : int(i));
            break;
        }
        // The low bits are cut, not rounded, so a colour may read back changed: red 200 is stored
        // as 25 and comes back as 200 | 6 = 206.
        case pf15bit: Put16(row + 2 * x, uint16_t(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3))); break;
        case pf16bit: Put16(row + 2 * x, uint16_t(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3))); break;
        case pf24bit:
            row[3 * x] = uint8_t(b);
            row[3 * x + 1] = uint8_t(g);
            row[3 * x + 2] = uint8_t(r);
            break;
        default:
            row[4 * x] = uint8_t(b);
            row[4 * x + 1] = uint8_t(g);
            row[4 * x + 2] = uint8_t(r);
            row[4 * x + 3] = 0;
    }
}

// Only x is checked here; ScanLine checks y and throws the same class of error.
ColorKey TBitmap::Pixel(int x, int y) const {
    if (x < 0 || x >= width_) throw EInvalidGraphicOperation("Pixel index out of range");
    return ReadPixel(ScanLine(y), x);
}

void TBitmap::SetPixel(int x, int y, ColorKey color) {
    if (x < 0 || x >= width_) throw EInvalidGraphicOperation("Pixel index out of range");
    HPALETTE nearest = IsIndexed(format_) ? Palette() : nullptr;
    WritePixel(ScanLine(y), x, color, nearest);
    // The mask was made from the old pixels. Changed() is not called for a single pixel; Assign,
    // for one, calls it once after a whole drawing.
    mask_.reset();
}

// Pixels keep their indexes, so the picture changes colour with the table. Entries past 256 are
// cut, as no index reaches them.
void TBitmap::SetColorTable(std::vector<TRGBQuad> colors) {
    if (colors.size() > 256) colors.resize(256);
    colors_ = std::move(colors);
    DropPalette();
}

// Made at the first call and kept until the table changes. The bitmap still owns the result, so a
// caller must not free it. Null for an empty table, or for a direct colour format that was given
// no palette.
HPALETTE TBitmap::Palette() {
    if (palette_ == nullptr && IsIndexed(format_) && !colors_.empty()) palette_ = PaletteOfTable(colors_);
    return palette_.get();
}

void TBitmap::SetPalette(HPALETTE palette) {
    // The first call, with no room to write, only asks for the number of entries; the second
    // fetches them. They are copied out before DropPalette(), so a bitmap can be given its own
    // palette.
    std::vector<TPaletteEntry> entries(GetPaletteEntries(palette, 0, 0, nullptr));
    GetPaletteEntries(palette, 0, unsigned(entries.size()), entries.data());
    DropPalette();
    if (IsIndexed(format_)) {
        // No more entries than the format can index: 2, 16 or 256. The pixels' indexes stay as
        // they are.
        entries.resize(std::min<size_t>(entries.size(), size_t(1) << BitsPerPixel()));
        colors_ = QuadsOf(entries);
    } else if (!entries.empty()) {
        // A direct colour picture needs no table; the palette is only kept beside it, and the
        // pixels do not change.
        TLogPalette log;
        log.palPalEntry = entries;
        palette_.reset(CreatePalette(log));
    }
    PaletteModified = true;
    Changed();
}

namespace {

// Copied through memcpy because rows of three-byte pixels put words at addresses that are not
// multiples of 8.
inline uint64_t Word(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

inline void PutWord(uint8_t* p, uint64_t v) { std::memcpy(p, &v, 8); }

// Two pixels of four bytes in a word as six bytes.
inline uint64_t SixBytes(uint64_t two) { return (two & 0xFFFFFFull) | ((two >> 8) & 0xFFFFFF000000ull); }

// Eight pixels of four bytes into 24 bytes, in words kept in registers:
// every word is read before anything is stored, and the stores end before
// the next group's bytes.
inline void DropFourthBytesOfEight(const uint8_t* src, uint8_t* dst) {
    // Each of a to d holds six bytes. The three words stored take all of a and 2 bytes of b, then
    // 4 of b and 4 of c, then the last 2 of c and all of d: 24 bytes.
    const uint64_t a = SixBytes(Word(src)), b = SixBytes(Word(src + 8)), c = SixBytes(Word(src + 16)),
                   d = SixBytes(Word(src + 24));
    PutWord(dst, a | b << 48);
    PutWord(dst + 8, b >> 16 | c << 32);
    PutWord(dst + 16, c >> 32 | d << 16);
}

}  // namespace

// A screen capture becoming 24 bits per pixel: drop every fourth byte, in
// place. Every byte moves toward the start and is read before anything is
// written over it, so no second picture-sized block is needed; eight pixels
// go at a time, as three words.
void TBitmap::DropFourthBytes(uint8_t* bits, size_t oldStride, size_t stride, int width, int height) {
    const size_t used = size_t(width) * 3;
    // Rows must go from first to last: the new rows are no longer than the old, so a finished row
    // ends before the old bytes of the next one that are still to be read.
    for (int y = 0; y < height; ++y) {
        const uint8_t* src = bits + size_t(y) * oldStride;
        uint8_t* dst = bits + size_t(y) * stride;
        // Shared by both loops: a width of 21 takes two groups of eight and then five single
        // pixels. On a big-endian machine the second loop does the whole row.
        int x = 0;
        if constexpr (std::endian::native == std::endian::little)  // the words' byte order
            for (; x + 8 <= width; x += 8, src += 32, dst += 24) DropFourthBytesOfEight(src, dst);
        // Four bytes stored per pixel, the fourth overwritten by the next
        // pixel or, after the last, by the padding or an already read byte.
        for (; x < width; ++x, src += 4, dst += 3) {
            uint32_t pixel;
            std::memcpy(&pixel, src, 4);
            std::memcpy(dst, &pixel, 4);
        }
        std::memset(dst, 0, stride - used);  // the row's padding
    }
}

// Moves the old rows aside, settles the new table and format, then writes each pixel again. Leaves
// the mask and Changed() to SetPixelFormat, which also covers the early return below.
void TBitmap::ConvertTo(TPixelFormat format) {
    const TPixelFormat old = format_;
    ByteBlock oldBits = std::move(bits_);
    // A copy, not a move: when the indexes are kept, colors_ has to stay in place as the new table
    // too.
    const std::vector<TRGBQuad> oldColors = colors_;
    const int oldStride = RowBytesFor(width_, BitsOf(old));

    // Widening an indexed format keeps the indexes and the table.
    const bool keepIndexes = IsIndexed(old) && IsIndexed(format) && BitsOf(format) >= BitsOf(old);
    // Going from 8 to 4 bits takes the default 16 colours and looks up the nearest for each pixel,
    // while going from 4 to 8 keeps index 9 as index 9 and the short table with it.
    if (IsIndexed(format) && !keepIndexes) colors_ = DefaultTable(format);
    if (!IsIndexed(format)) colors_.clear();
    DropPalette();

    // From here on RowBytes(), Palette() and SetIndex() work with the new layout; only oldStride
    // and the reader still know the old one.
    format_ = format;
    const bool fourBytes = old == pfDevice || old == pf32bit;
    if (fourBytes && format == pf24bit) {
        DropFourthBytes(oldBits.data(), size_t(oldStride), size_t(RowBytes()), width_, height_);
        // The rows are already packed at the front, so this only cuts off the tail, with no new
        // block.
        oldBits.resize(size_t(RowBytes()) * size_t(height_));
        bits_ = std::move(oldBits);
        return;
    }
    bits_.assign(size_t(RowBytes()) * size_t(height_), 0);
    HPALETTE nearest = IsIndexed(format) ? Palette() : nullptr;
    // Each different colour is searched for once; a picture has far more pixels than colours as a
    // rule, and the search goes through the palette.
    std::map<ColorKey, int> nearestCache;

    // Needed because format_ and colors_ of this bitmap are the new ones by now. It never gets a
    // size, as the rows are handed to it.
    TBitmap reader;  // decodes the old rows with the old layout
    reader.format_ = old;
    reader.colors_ = oldColors;
    for (int y = 0; y < height_; ++y) {
        const uint8_t* src = oldBits.data() + size_t(y) * oldStride;
        uint8_t* dst = bits_.data() + size_t(y) * RowBytes();
        for (int x = 0; x < width_; ++x) {
            if (keepIndexes) {
                SetIndex(dst, x, reader.IndexAt(src, x));
                continue;
            }
            const ColorKey c = reader.ReadPixel(src, x);
            if (nearest != nullptr) {
                auto [it, fresh] = nearestCache.try_emplace(c, 0);
                if (fresh) it->second = int(GetNearestPaletteIndex(nearest, c));
                SetIndex(dst, x, it->second);
            } else {
                WritePixel(dst, x, c, nullptr);
            }
        }
    }
}

// The same format returns before anything is dropped or reported.
void TBitmap::SetPixelFormat(TPixelFormat format) {
    if (format == pfCustom) throw EInvalidGraphicOperation("Invalid pixel format");
    if (format == format_) return;
    ConvertTo(format);
    mask_.reset();
    Changed();
}

// One bit per pixel, 1 where the pixel has the transparent colour. Kept until the pixels change
// and owned by this bitmap, so the handle ends with the mask. Null for an empty bitmap.
HBITMAP TBitmap::MaskHandle() {
    if (Empty()) return nullptr;
    if (!mask_) {
        // clDefault stands for the colour of the bottom left pixel.
        const ColorKey transparent =
            TransparentColor == clDefault ? Pixel(0, height_ - 1) : (TransparentColor & 0xFFFFFF);
        auto mask = std::make_unique<TBitmap>();
        // Format before size, so that SetSize makes the block at one bit per pixel. It comes
        // zeroed, and only the transparent pixels need setting.
        mask->SetPixelFormat(pf1bit);
        mask->SetSize(width_, height_);
        for (int y = 0; y < height_; ++y) {
            const uint8_t* row = ScanLine(y);
            uint8_t* maskRow = mask->ScanLine(y);
            for (int x = 0; x < width_; ++x)
                if (ReadPixel(row, x) == transparent) mask->SetIndex(maskRow, x, 1);
        }
        mask_ = std::move(mask);
    }
    return mask_.get();
}

// Copies the pixels too, so the two bitmaps share nothing afterwards. The mask is left to be made
// again on demand, and Changed() to the caller.
void TBitmap::CopyFrom(const TBitmap& source) {
    DropPalette();
    width_ = source.width_;
    height_ = source.height_;
    format_ = source.format_;
    bits_ = source.bits_;
    colors_ = source.colors_;
    // An indexed bitmap makes its palette from the copied table; a direct colour one has no other
    // source for it, and gets a palette object of its own.
    if (source.palette_ != nullptr && !IsIndexed(format_)) {
        TLogPalette log;
        log.palPalEntry = source.palette_->entries;
        palette_.reset(CreatePalette(log));
    }
    transparent_ = source.transparent_;
    TransparentColor = source.TransparentColor;
    mask_.reset();
}

void TBitmap::Assign(const TPersistent* source) {
    if (source == this) return;
    // Asked before TGraphic, which a bitmap is as well. A null source fails both casts and goes on
    // to the base class.
    if (const auto* bitmap = dynamic_cast<const TBitmap*>(source)) {
        CopyFrom(*bitmap);
        Changed();
        return;
    }
    if (const auto* graphic = dynamic_cast<const TGraphic*>(source)) {
        // A picture that knows how to copy itself to a bitmap does so;
        // any other is drawn onto a fresh bitmap of its size.
        try {
            // Only EConvertError leads on to the drawing below; any other error goes to the
            // caller.
            source->AssignTo(this);
            return;
        } catch (const EConvertError&) {
        }
        DropPalette();
        // With a size of 0 x 0 SetSize finds no old rows to keep, and the format can be set
        // without converting anything.
        width_ = height_ = 0;
        bits_.clear();
        colors_.clear();
        format_ = pfDevice;
        SetSize(graphic->Width(), graphic->Height());
        // White shows wherever the graphic leaves pixels undrawn. The brush stays white
        // afterwards.
        canvas_.BrushColor = clWhite;
        canvas_.FillRect(canvas_.ClipRect());
        canvas_.Draw(0, 0, *graphic);
        Changed();
        return;
    }
    TGraphic::Assign(source);
}

// Only the corner of rect counts: the picture is drawn at its own size, never stretched.
void TBitmap::Draw(TCanvas& canvas, const TRect& rect) const {
    for (int y = 0; y < height_; ++y) {
        const uint8_t* row = ScanLine(y);
        for (int x = 0; x < width_; ++x) canvas.PutPixel(rect.Left + x, rect.Top + y, ReadPixel(row, x));
    }
}

// BMP files: the 14-byte file header, a 40-byte (or larger) information
// header, the colour table, then the rows, bottom-up for a positive height.
void TBitmap::LoadFromStream(TStream& stream) {
    // The pixel offset counts from the start of the bitmap's header, which need not be the start
    // of the stream.
    const int64_t start = stream.Position();
    uint8_t fileHeader[14];
    uint8_t info[40];
    stream.ReadBuffer(fileHeader, 14);
    if (fileHeader[0] != 'B' || fileHeader[1] != 'M') throw EInvalidGraphic("Bitmap image is not valid");
    const uint32_t pixelOffset = Get32(fileHeader + 10);
    stream.ReadBuffer(info, 4);
    const uint32_t infoSize = Get32(info);
    // The upper bound also limits the block taken for the rest of the header, whose size comes
    // from the file.
    if (infoSize < 40 || infoSize > 1024) throw EInvalidGraphic("Bitmap image is not valid");
    stream.ReadBuffer(info + 4, 36);
    // These bytes are not used, but reading them brings the stream to the colour table.
    std::vector<uint8_t> rest(infoSize - 40);
    stream.ReadBuffer(rest.data(), int64_t(rest.size()));

    const int32_t width = int32_t(Get32(info + 4));
    const int32_t rawHeight = int32_t(Get32(info + 8));
    const uint16_t planes = Get16(info + 12), bits = Get16(info + 14);
    const uint32_t compression = Get32(info + 16);
    uint32_t used = Get32(info + 32);
    const bool topDown = rawHeight < 0;
    // Negated in 64 bits, since the lowest 32-bit value has no positive twin.
    const int64_t height = topDown ? -int64_t(rawHeight) : rawHeight;

    TPixelFormat format;
    switch (bits) {
        case 1: format = pf1bit; break;
        case 4: format = pf4bit; break;
        case 8: format = pf8bit; break;
        // Uncompressed 16-bit rows hold five bits per colour, hence pf15bit and not pf16bit.
        case 16: format = pf15bit; break;
        case 24: format = pf24bit; break;
        case 32: format = pf32bit; break;
        default: throw EInvalidGraphic("Bitmap image is not valid");
    }
    if (planes != 1 || compression != 0 || width <= 0 || height <= 0 || !BitmapSizeFits(width, height))
        throw EInvalidGraphic("Bitmap image is not valid");

    std::vector<TRGBQuad> table;
    if (bits <= 8) {
        // Zero means a full table, 256 entries at 8 bits; a larger number than the format can
        // index is cut to the same.
        if (used == 0 || used > (1u << bits)) used = 1u << bits;
        std::vector<uint8_t> quads(size_t(used) * 4);
        stream.ReadBuffer(quads.data(), int64_t(quads.size()));
        for (uint32_t i = 0; i < used; ++i)
            table.push_back(TRGBQuad{quads[4 * i], quads[4 * i + 1], quads[4 * i + 2], 0});
    }
    // With an offset of 0 the rows are taken to follow the table directly.
    if (pixelOffset != 0) stream.SetPosition(start + pixelOffset);

    const int stride = RowBytesFor(width, bits);
    // Check the size against what the stream holds before allocating it.
    const int64_t needed = int64_t(stride) * height;
    if (stream.Size() - stream.Position() < needed) throw EReadError("Stream read error");
    // Rows go straight to their place: no second copy of a large picture,
    // and no zeroing of a block that every row then fills.
    ByteBlock rows(static_cast<size_t>(needed));
    for (int64_t fileRow = 0; fileRow < height; ++fileRow) {
        // In a bottom-up file of 3 rows, file row 0 goes to y = 2 and file row 2 to y = 0.
        const int64_t y = topDown ? fileRow : height - 1 - fileRow;
        stream.ReadBuffer(rows.data() + size_t(y) * size_t(stride), stride);
    }

    // Members change only from here on, after every check and read, so a bad or short file leaves
    // the old picture as it was.
    DropPalette();
    format_ = format;
    width_ = width;
    height_ = int(height);
    colors_ = std::move(table);
    bits_ = std::move(rows);
    mask_.reset();
    Changed();
}

void TBitmap::SaveToStream(TStream& stream) {
    // Sixteen-bit rows would be read back as five bits per colour, so the six-bit green of pf16bit
    // goes out as 32 bits instead. pfDevice is written as 32 bits too.
    const TPixelFormat fileFormat = format_ == pfDevice || format_ == pf16bit ? pf32bit : format_;
    const int bits = BitsOf(fileFormat);
    const int stride = RowBytesFor(width_, bits);
    const uint32_t tableSize = IsIndexed(format_) ? uint32_t(colors_.size()) * 4 : 0;
    // With 256 colours the rows start at 14 + 40 + 1024 = 1078.
    const uint32_t offset = 14 + 40 + tableSize;
    const uint32_t total = offset + uint32_t(stride) * uint32_t(height_);
    // Fields not set below stay 0, among them the compression, which LoadFromStream requires to be
    // 0.
    uint8_t header[54] = {'B', 'M'};
    Put32(header + 2, total);
    Put32(header + 10, offset);
    Put32(header + 14, 40);
    Put32(header + 18, uint32_t(width_));
    Put32(header + 22, uint32_t(height_));
    Put16(header + 26, 1);
    Put16(header + 28, uint16_t(bits));
    Put32(header + 46, IsIndexed(format_) ? uint32_t(colors_.size()) : 0);
    stream.WriteBuffer(header, 54);
    for (const TRGBQuad& q : colors_) {
        if (!IsIndexed(format_)) break;
        const uint8_t quad[4] = {q.rgbBlue, q.rgbGreen, q.rgbRed, 0};
        stream.WriteBuffer(quad, 4);
    }
    std::vector<uint8_t> row(size_t(stride), 0);
    // The height in the header is positive, which means bottom-up, so the last row goes first.
    for (int y = height_ - 1; y >= 0; --y) {
        const uint8_t* line = ScanLine(y);
        if (fileFormat == format_) {
            std::memcpy(row.data(), line, size_t(stride));
        } else {
            for (int x = 0; x < width_; ++x) {
                const ColorKey c = ReadPixel(line, x);
                // The fourth byte is never set and keeps the 0 the row buffer was made with.
                row[4 * x] = uint8_t(Blue(c));
                row[4 * x + 1] = uint8_t(Green(c));
                row[4 * x + 2] = uint8_t(Red(c));
            }
        }
        stream.WriteBuffer(row.data(), stride);
    }
}

// ---- TIcon ------------------------------------------------------------------

TIcon::TIcon() : image_(std::make_unique<TBitmap>()), mask_(std::make_unique<TBitmap>()) {
    // A black mask pixel, index 0, means the image shows there; a white one lets the background
    // through.
    mask_->SetPixelFormat(pf1bit);
    mask_->SetColorTable({TRGBQuad{0, 0, 0, 0}, TRGBQuad{255, 255, 255, 0}});
}

void TIcon::SetWidth(int width) {
    // Image and mask must keep one size: Draw reads both at the same x and y, and Pixel throws
    // outside either.
    image_->SetWidth(width);
    mask_->SetWidth(width);
}

void TIcon::SetHeight(int height) {
    image_->SetHeight(height);
    mask_->SetHeight(height);
}

void TIcon::SaveToStream(TStream&) { throw EInvalidGraphicOperation("Icon saving is not supported"); }

void TIcon::Draw(TCanvas& canvas, const TRect& rect) const {
    for (int y = 0; y < image_->Height(); ++y)
        for (int x = 0; x < image_->Width(); ++x)
            if ((mask_->Pixel(x, y) & 0xFFFFFF) == clBlack)
                canvas.PutPixel(rect.Left + x, rect.Top + y, image_->Pixel(x, y));
}

// Lends the mask, which the icon still owns. On false the caller's handle is left untouched.
bool TIcon::GetIconInfo(HBITMAP& mask) const {
    if (Empty() || mask_->Empty()) return false;
    mask = mask_.get();
    return true;
}

// ---- TMetafile --------------------------------------------------------------

void TMetafile::SaveToStream(TStream&) { throw EInvalidGraphicOperation("Metafile saving is not supported"); }

// Records are drawn in order, so in plain copying a later one covers an earlier one. Each is
// clipped to the metafile's own size and then moved by the corner of rect.
void TMetafile::Draw(TCanvas& canvas, const TRect& rect) const {
    for (const Record& record : Records)
        for (int y = std::max(0, record.rect.Top); y < std::min(height_, record.rect.Bottom); ++y)
            for (int x = std::max(0, record.rect.Left); x < std::min(width_, record.rect.Right); ++x)
                canvas.PutPixel(rect.Left + x, rect.Top + y, record.color);
}

// ---- TPicture ---------------------------------------------------------------

std::vector<TPicture::FileFormat>& TPicture::Formats() {
    // Made at the first call, so formats can be registered while other files' static objects are
    // still being set up.
    static std::vector<FileFormat> formats;
    return formats;
}

namespace {
std::string Upper(std::string s) {
    // The cast matters: toupper is undefined for a negative char, which a UTF-8 byte can be.
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}
}  // namespace

void TPicture::RegisterFileFormat(const std::string& extension, const std::string& description, Factory factory) {
    // Leaves one entry per extension, whatever its case: registering gif again replaces GIF.
    UnregisterFileFormat(extension);
    Formats().push_back(FileFormat{Upper(extension), description, std::move(factory)});
}

void TPicture::UnregisterFileFormat(const std::string& extension) {
    auto& formats = Formats();
    formats.erase(std::remove_if(formats.begin(), formats.end(),
                                 [&](const FileFormat& f) { return f.extension == Upper(extension); }),
                  formats.end());
}

// The result points into the list and holds only until a format is registered or removed.
const TPicture::FileFormat* TPicture::FindFileFormat(const std::string& extension) {
    for (const FileFormat& f : Formats())
        if (f.extension == Upper(extension)) return &f;
    return nullptr;
}

void TPicture::LoadFromFile(const std::string& fileName) {
    const size_t dot = fileName.rfind('.');
    const FileFormat* format = FindFileFormat(dot == std::string::npos ? "" : fileName.substr(dot + 1));
    if (format == nullptr) throw EInvalidGraphic("Unknown picture file extension (" + fileName + ")");
    // Loaded into a new object first, so a failed load leaves the present picture in place.
    std::unique_ptr<TGraphic> graphic = format->create();
    graphic->LoadFromFile(fileName);
    graphic_ = std::move(graphic);
}

unsigned RegisterClipboardFormat(const std::string& name) {
    static std::map<std::string, unsigned> formats;
    // The number is worked out before the name goes in: the first name gets 0xC000, the next
    // 0xC001. A known name keeps the number it has.
    auto [it, fresh] = formats.try_emplace(name, 0xC000u + unsigned(formats.size()));
    return it->second;
}

}  // namespace platform
