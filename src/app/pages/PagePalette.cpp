#include "PagePalette.h"

#include "platform/Palette.h"

#include <memory>

namespace {

struct PaletteDeleter {
    void operator()(platform::TPaletteObject* p) const { platform::DeleteObject(p); }
};
using PalettePtr = std::unique_ptr<platform::TPaletteObject, PaletteDeleter>;

// The frame import passes no palette of its own, so a custom palette is
// applied here and the image given the 8-bit result, which it takes as is.
void AssignOnGreys(gif::TGIFImage& image, platform::TBitmap& page, int count) {
    platform::TLogPalette log;
    log.palPalEntry = EvenGreys(count);
    const PalettePtr greys(platform::CreatePalette(log));
    const std::unique_ptr<platform::TBitmap> reduced =
        gif::ReduceToPalette(page, gif::CustomPalette, gif::NoDither, 8, greys.get());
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
        case PagePalette::BlackWhite: image.ReductionMethod = gif::BlackWhite; break;
        case PagePalette::Gray16: return AssignOnGreys(image, page, 16);
        case PagePalette::Gray4: return AssignOnGreys(image, page, 4);
    }
    image.Assign(&page);
}
