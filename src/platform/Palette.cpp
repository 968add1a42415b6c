#include "platform/Palette.h"

#include "platform/Graphics.h"

#include <algorithm>

namespace platform {

namespace {

TPaletteEntry Entry(int r, int g, int b) { return TPaletteEntry{uint8_t(r), uint8_t(g), uint8_t(b), 0}; }

TPaletteObject& StockPalette() {
    static TPaletteObject stock{SystemColors20(), true};
    return stock;
}

}  // namespace

// The 20 reserved colours of an 8-bit display: the first ten, then the last
// ten, in the order a palette-based screen keeps them.
const std::vector<TPaletteEntry>& SystemColors20() {
    static const std::vector<TPaletteEntry> colors = {
        Entry(0, 0, 0),       Entry(128, 0, 0),     Entry(0, 128, 0),     Entry(128, 128, 0),   Entry(0, 0, 128),
        Entry(128, 0, 128),   Entry(0, 128, 128),   Entry(192, 192, 192), Entry(192, 220, 192), Entry(166, 202, 240),
        Entry(255, 251, 240), Entry(160, 160, 164), Entry(128, 128, 128), Entry(255, 0, 0),     Entry(0, 255, 0),
        Entry(255, 255, 0),   Entry(0, 0, 255),     Entry(255, 0, 255),   Entry(0, 255, 255),   Entry(255, 255, 255)};
    return colors;
}

// Our halftone palette, 256 entries: the first ten system colours, the
// 6 x 6 x 6 cube of levels 0, 51, ..., 255 (red slowest), twenty greys that
// fall between the cube's grey levels (every 51-step split into 5 parts:
// 10, 20, 31, 41 above each of 0, 51, 102, 153, 204), then the last ten
// system colours. Every colour has a near neighbour and greys get a finer ramp.
const std::vector<TPaletteEntry>& HalftoneColors256() {
    static const std::vector<TPaletteEntry> colors = [] {
        std::vector<TPaletteEntry> c(SystemColors20().begin(), SystemColors20().begin() + 10);
        for (int r = 0; r < 6; ++r)
            for (int g = 0; g < 6; ++g)
                for (int b = 0; b < 6; ++b) c.push_back(Entry(51 * r, 51 * g, 51 * b));
        for (int level = 0; level < 5; ++level)
            for (int step : {10, 20, 31, 41}) {
                const int v = 51 * level + step;
                c.push_back(Entry(v, v, v));
            }
        c.insert(c.end(), SystemColors20().begin() + 10, SystemColors20().end());
        return c;
    }();
    return colors;
}

HPALETTE CreatePalette(const TLogPalette& palette) {
    if (palette.palVersion != 0x300 || palette.palPalEntry.empty()) return nullptr;
    return new TPaletteObject{palette.palPalEntry, false};
}

unsigned GetPaletteEntries(HPALETTE palette, unsigned start, unsigned count, TPaletteEntry* entries) {
    if (palette == nullptr) return 0;
    const unsigned size = unsigned(palette->entries.size());
    if (entries == nullptr) return size;
    if (start >= size) return 0;
    const unsigned n = std::min(count, size - start);
    std::copy_n(palette->entries.begin() + start, n, entries);
    return n;
}

uint32_t GetNearestPaletteIndex(HPALETTE palette, uint32_t color) {
    if (palette == nullptr || palette->entries.empty()) return CLR_INVALID;
    const int r = int(color & 0xFF), g = int((color >> 8) & 0xFF), b = int((color >> 16) & 0xFF);
    uint32_t best = 0;
    int bestDistance = 0x7FFFFFFF;
    for (size_t i = 0; i < palette->entries.size(); ++i) {
        const TPaletteEntry& e = palette->entries[i];
        const int dr = r - e.peRed, dg = g - e.peGreen, db = b - e.peBlue;
        const int distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = uint32_t(i);
            if (distance == 0) break;
        }
    }
    return best;
}

TNearestColorIndex::TNearestColorIndex(HPALETTE palette) {
    if (palette == nullptr || palette->entries.empty()) return;
    for (const TPaletteEntry& e : palette->entries) {
        red_.push_back(e.peRed);
        green_.push_back(e.peGreen);
        blue_.push_back(e.peBlue);
    }
    nearest_.resize(red_.size());
    cells_.resize(size_t(1) << 15);
}

// For any colour q of the cell and the entry m whose farthest point of the
// cell is nearest, the nearest distance from q is at most that farthest
// distance D. So every entry at the nearest distance from some q lies at
// most D from the cell, and the entries nearer the cell than D, kept in
// index order, hold the lowest-index nearest entry of every colour in it.
void TNearestColorIndex::FindCandidates(uint8_t red, uint8_t green, uint8_t blue) {
    const int32_t lowRed = red & ~7, lowGreen = green & ~7, lowBlue = blue & ~7;
    const auto near = [](int32_t low, int32_t v) {  // to the nearest value of low .. low + 7
        const int32_t d = v < low ? low - v : v > low + 7 ? v - low - 7 : 0;
        return d * d;
    };
    const auto far = [](int32_t low, int32_t v) {  // to the farthest one
        const int32_t d = v - low > low + 7 - v ? v - low : low + 7 - v;
        return d * d;
    };
    const size_t n = red_.size();
    int32_t bound = 0x7FFFFFFF;
    for (size_t i = 0; i < n; ++i) {
        nearest_[i] = near(lowRed, red_[i]) + near(lowGreen, green_[i]) + near(lowBlue, blue_[i]);
        bound = std::min(bound, far(lowRed, red_[i]) + far(lowGreen, green_[i]) + far(lowBlue, blue_[i]));
    }
    Cell& cell = cells_[CellOf(red, green, blue)];
    cell.first = uint32_t(candidates_.size());
    for (size_t i = 0; i < n; ++i)
        if (nearest_[i] <= bound) candidates_.push_back(Candidate{red_[i], green_[i], blue_[i], uint32_t(i)});
    cell.count = uint32_t(candidates_.size()) - cell.first;
}

HPALETTE GetStockObject(TStockObject object) { return object == DEFAULT_PALETTE ? &StockPalette() : nullptr; }

HPALETTE CreateHalftonePalette(HDC dc) {
    if (dc == nullptr) return nullptr;
    return new TPaletteObject{HalftoneColors256(), false};
}

bool DeleteObject(HPALETTE palette) {
    if (palette == nullptr) return false;
    if (!palette->stock) delete palette;
    return true;
}

HDC GetDC(std::nullptr_t) { return new TDeviceContext{nullptr, true}; }

void ReleaseDC(std::nullptr_t, HDC dc) {
    if (dc != nullptr && dc->screen) delete dc;
}

unsigned GetDIBColorTable(HDC dc, unsigned start, unsigned count, TRGBQuad* colors) {
    if (dc == nullptr || dc->bitmap == nullptr) return 0;
    const std::vector<TRGBQuad>& table = dc->bitmap->ColorTable();
    if (start >= table.size()) return 0;
    const unsigned n = std::min<unsigned>(count, unsigned(table.size()) - start);
    std::copy_n(table.begin() + start, n, colors);
    return n;
}

}  // namespace platform
