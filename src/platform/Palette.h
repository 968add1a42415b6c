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
