#include "PagePalette.h"

#include <array>
#include <memory>

namespace {

// Fewer greys from the image's own Gray256 reduction: each pixel's grey
// level (its luminance) moved to the nearest of the even greys, whose table
// then replaces the 256 greys. A lookup table per pixel, where a custom
// palette would search for the nearest entry at every pixel.
void OnGreys(platform::TBitmap& reduced, int count) {
    std::array<uint8_t, 256> nearest;
    for (int level = 0; level < 256; ++level) nearest[size_t(level)] = uint8_t((level * (count - 1) + 127) / 255);
    for (int y = 0; y < reduced.Height(); ++y) {
        uint8_t* row = reduced.ScanLine(y);
        for (int x = 0; x < reduced.Width(); ++x) row[x] = nearest[row[x]];
    }
    std::vector<platform::TRGBQuad> table;
    for (const platform::TPaletteEntry& grey : EvenGreys(count))
        table.push_back({grey.peBlue, grey.peGreen, grey.peRed, 0});
    reduced.SetColorTable(std::move(table));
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

void AssignPage(gif::TGIFImage& image, const platform::TBitmap& page, PagePalette palette, platform::TBitmap& reduced) {
    // The reductions the image would make of the page itself, without its
    // copy of the page at 24 bits: the same indices, the same table.
    switch (palette) {
        case PagePalette::Cube216: gif::ReduceFixedToPalette(page, gif::ColorCube216, reduced); break;
        case PagePalette::Gray256: gif::ReduceFixedToPalette(page, gif::Gray256, reduced); break;
        case PagePalette::BlackWhite: gif::ReduceFixedToPalette(page, gif::BlackWhite, reduced); break;
        case PagePalette::Gray16:
        case PagePalette::Gray4:
            gif::ReduceFixedToPalette(page, gif::Gray256, reduced);
            OnGreys(reduced, palette == PagePalette::Gray16 ? 16 : 4);
            break;
    }
    image.Assign(&reduced);
}
