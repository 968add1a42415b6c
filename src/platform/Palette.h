// Logical palettes and device contexts as the GIF library uses them: handles
// to palette objects, a stock palette of the 20 standard system colours,
// nearest-colour search, and a screen/bitmap device context.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace platform {

class TBitmap;

struct TPaletteEntry {
    uint8_t peRed = 0, peGreen = 0, peBlue = 0, peFlags = 0;
};

struct TRGBQuad {
    uint8_t rgbBlue = 0, rgbGreen = 0, rgbRed = 0, rgbReserved = 0;
};

struct TLogPalette {
    uint16_t palVersion = 0x300;
    std::vector<TPaletteEntry> palPalEntry;
};

constexpr uint8_t PC_NOCOLLAPSE = 4;

struct TPaletteObject {
    std::vector<TPaletteEntry> entries;
    bool stock = false;
};
using HPALETTE = TPaletteObject*;

// A device context: the whole screen, or the canvas of one bitmap.
struct TDeviceContext {
    TBitmap* bitmap = nullptr;
    bool screen = false;
};
using HDC = TDeviceContext*;

enum TStockObject { DEFAULT_PALETTE = 15 };

HPALETTE CreatePalette(const TLogPalette& palette);
// With entries null returns the number of entries; otherwise copies up to
// count entries from start and returns the number copied. 0 for no palette.
unsigned GetPaletteEntries(HPALETTE palette, unsigned start, unsigned count, TPaletteEntry* entries);
// The entry nearest to colour (0x00BBGGRR) by squared RGB distance; the lowest
// index wins a tie. CLR_INVALID for no palette or an empty one.
constexpr uint32_t CLR_INVALID = 0xFFFFFFFFu;
uint32_t GetNearestPaletteIndex(HPALETTE palette, uint32_t color);
HPALETTE GetStockObject(TStockObject object);

// GetNearestPaletteIndex for many colours: the same index for every colour,
// searched among the few entries that can be nearest anywhere in the
// colour's cell of the cube (8 x 8 x 8 values). A cell's entries are found
// on its first colour, so a picture pays for the cells it uses. Keeps a copy
// of the entries; for one thread at a time.
class TNearestColorIndex {
public:
    explicit TNearestColorIndex(HPALETTE palette);
    // CLR_INVALID for no palette or an empty one.
    uint32_t Nearest(uint8_t red, uint8_t green, uint8_t blue) {
        if (red_.empty()) return CLR_INVALID;
        const Cell& cell = cells_[CellOf(red, green, blue)];
        if (cell.count == kUnknown) FindCandidates(red, green, blue);
        const Candidate* c = &candidates_[cell.first];
        const Candidate* const end = c + cell.count;
        uint32_t best = c->index;
        int32_t bestDistance = Distance(*c, red, green, blue);
        for (++c; c != end; ++c) {
            // In index order, so the lowest index wins a tie; no branch, as
            // which entry wins is a coin toss from one pixel to the next.
            const int32_t distance = Distance(*c, red, green, blue);
            const bool nearer = distance < bestDistance;
            bestDistance = nearer ? distance : bestDistance;
            best = nearer ? c->index : best;
        }
        return best;
    }

private:
    static constexpr uint32_t kUnknown = 0xFFFFFFFFu;
    struct Cell {
        uint32_t first = 0, count = kUnknown;
    };
    struct Candidate {
        int32_t red, green, blue;
        uint32_t index;
    };
    static size_t CellOf(uint8_t red, uint8_t green, uint8_t blue) {
        return size_t(red >> 3) << 10 | size_t(green >> 3) << 5 | size_t(blue >> 3);
    }
    static int32_t Distance(const Candidate& c, int32_t red, int32_t green, int32_t blue) {
        const int32_t dr = red - c.red, dg = green - c.green, db = blue - c.blue;
        return dr * dr + dg * dg + db * db;
    }
    void FindCandidates(uint8_t red, uint8_t green, uint8_t blue);

    std::vector<int32_t> red_, green_, blue_;  // the entries, one array a component
    std::vector<int32_t> nearest_;             // scratch: each entry's distance to a cell
    std::vector<Cell> cells_;
    std::vector<Candidate> candidates_;
};
HPALETTE CreateHalftonePalette(HDC dc);
// Frees a palette; the stock palette is shared and stays. False for none.
bool DeleteObject(HPALETTE palette);

HDC GetDC(std::nullptr_t);
void ReleaseDC(std::nullptr_t, HDC dc);
// Copies up to count colour table entries of the bitmap selected into dc.
unsigned GetDIBColorTable(HDC dc, unsigned start, unsigned count, TRGBQuad* colors);

// Owning handles: a palette freed with DeleteObject (which leaves the shared
// stock palette alone), a device context released with ReleaseDC.
struct PaletteDeleter {
    void operator()(TPaletteObject* palette) const { DeleteObject(palette); }
};
using PalettePtr = std::unique_ptr<TPaletteObject, PaletteDeleter>;

struct DCReleaser {
    void operator()(TDeviceContext* dc) const { ReleaseDC(nullptr, dc); }
};
using DCPtr = std::unique_ptr<TDeviceContext, DCReleaser>;

// Entries of the standard palettes, shared by palettes and pixel conversions.
const std::vector<TPaletteEntry>& SystemColors20();
const std::vector<TPaletteEntry>& HalftoneColors256();

}  // namespace platform
