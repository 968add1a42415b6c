#include "PagePalette.h"

#include <array>
#include <memory>

namespace {

// Fewer greys from the image's own Gray256 reduction: each pixel's grey
// level (its luminance) moved to the nearest of the even greys, whose table
// then replaces the 256 greys. A lookup table per pixel, where a custom
// palette would search for the nearest entry at every pixel.
void AssignOnGreys(gif::TGIFImage& image, platform::TBitmap& page, int count) {
    const std::unique_ptr<platform::TBitmap> reduced =
        gif::ReduceToPalette(page, gif::Gray256, gif::NoDither, 8, nullptr);
    std::array<uint8_t, 256> nearest;
    for (int level = 0; level < 256; ++level) nearest[size_t(level)] = uint8_t((level * (count - 1) + 127) / 255);
    for (int y = 0; y < reduced->Height(); ++y) {
        uint8_t* row = reduced->ScanLine(y);
        for (int x = 0; x < reduced->Width(); ++x) row[x] = nearest[row[x]];
    }
    std::vector<platform::TRGBQuad> table;
    for (const platform::TPaletteEntry& grey : EvenGreys(count))
        table.push_back({grey.peBlue, grey.peGreen, grey.peRed, 0});
    reduced->SetColorTable(std::move(table));
    image.Assign(reduced.get());
}

// Black and white from the image's own BlackWhite reduction (the same pixels
// as ever), with a table of its two entries: a 1-bit GIF, where the
// reduction's table would be written padded to 256 entries.
void AssignOnBlackWhite(gif::TGIFImage& image, platform::TBitmap& page) {
    const std::unique_ptr<platform::TBitmap> reduced =
        gif::ReduceToPalette(page, gif::BlackWhite, gif::NoDither, 8, nullptr);
    // Its pixels are indices 0 and 1, its table's first two entries.
    std::vector<platform::TRGBQuad> table = reduced->ColorTable();
    table.resize(2);
    reduced->SetColorTable(std::move(table));
    image.Assign(reduced.get());
}

}  // namespace

std::vector<platform::TPaletteEntry> EvenGreys(int count) {
    std::vector<platform::TPaletteEntry> entries(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const auto level = uint8_t(i * 255 / (count - 1));
        entries[size_t(i)] = {level, level, level, 0};
    }
    return entries;
}

void AssignPage(gif::TGIFImage& image, platform::TBitmap& page, PagePalette palette) {
    switch (palette) {
        case PagePalette::Cube216: break;
        case PagePalette::Gray256: image.ReductionMethod = gif::Gray256; break;
        case PagePalette::BlackWhite: return AssignOnBlackWhite(image, page);
        case PagePalette::Gray16: return AssignOnGreys(image, page, 16);
        case PagePalette::Gray4: return AssignOnGreys(image, page, 4);
    }
    image.Assign(&page);
}
