#include "PageConversion.h"
#include "PagePalette.h"

#include "gif/GIFImage.h"

namespace {

std::string Checked(const TConversionSettings& settings, QSize size) {
    CheckPageSize(size.width(), size.height());
    CheckSeriesName(settings.SeriesName);
    return PageFolder();
}

}  // namespace

PageConversion::PageConversion(PageEngine& engine, TConversionSettings& settings)
    : engine_(engine), settings_(settings), lock_(Checked(settings, engine.PageSize()), settings.SeriesName) {
    // 24 bits per pixel: what the colour reduction reads, so it converts nothing.
    bitmap_.SetPixelFormat(platform::pf24bit);
    bitmap_.SetSize(engine.PageSize().width(), engine.PageSize().height());
    RemoveLeftTemporaries(PageFolder(), settings.SeriesName);
}

std::string PageConversion::WriteNext() {
    // The closing page is the last page once more: the same pixels, the same bytes.
    if (written_ < engine_.PageCount()) {
        last_ = &engine_.Render(written_);
        Encode(*last_);
    }
    const std::string path = PageFilePath(settings_.PageNumber);
    WritePageFile(path, file_.Bytes());
    settings_.PrevPageSize = settings_.CurPageSize;
    settings_.CurPageSize = int32_t(file_.Bytes().size());
    ++settings_.PageNumber;
    ++written_;
    return path;
}

void PageConversion::Encode(const QImage& image) {
    if (bitmap_.PixelFormat() != platform::pf24bit) bitmap_.SetPixelFormat(platform::pf24bit);
    const int width = bitmap_.Width(), height = bitmap_.Height();
    for (int y = 0; y < height; ++y) {
        // Opaque premultiplied pixels are plain blue, green, red, alpha bytes.
        const uint8_t* from = image.constScanLine(y);
        uint8_t* to = bitmap_.ScanLine(y);
        for (int x = 0; x < width; ++x, from += 4, to += 3) {
            to[0] = from[0];
            to[1] = from[1];
            to[2] = from[2];
        }
    }
    gif::TGIFImage gif;
    AssignPage(gif, bitmap_, engine_.Look().Options.Palette);
    file_.Clear();
    gif.SaveToStream(file_);
}
