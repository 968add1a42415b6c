#include "PageConversion.h"
#include "PagePalette.h"

namespace {

std::string Checked(const ConversionRequest& request, QSize size) {
    CheckPageSize(size.width(), size.height());
    CheckSeriesName(request.SeriesName);
    return PageFolder(request);
}

}  // namespace

PageConversion::PageConversion(PageEngine& engine, const ConversionRequest& request)
    : engine_(engine),
      request_(request),
      lock_(Checked(request, engine.PageSize()), request.SeriesName),
      book_(request.WriteBook ? std::make_unique<PageBook>() : nullptr),
      number_(request.FirstPageNumber) {
    // 24 bits per pixel: what the colour reduction reads, so it converts nothing.
    bitmap_.SetPixelFormat(platform::pf24bit);
    bitmap_.SetSize(engine.PageSize().width(), engine.PageSize().height());
    RemoveLeftTemporaries(PageFolder(request_), request_.SeriesName);
}

std::string PageConversion::WriteNext() {
    // The closing page is the last page once more: the same pixels, the same bytes.
    const bool closing = written_ >= engine_.PageCount();
    if (!closing) {
        last_ = &engine_.Render(written_);
        Encode(*last_);
    }
    const std::string path = PageFilePath(request_, number_);
    WritePageFile(path, file_.Bytes(), PageTemporaryName(request_.SeriesName, number_));
    prevSize_ = curSize_;
    curSize_ = int32_t(file_.Bytes().size());
    ++number_;
    ++written_;
    if (book_ && !closing) book_->Add(path);
    // A stopped conversion never gets here: a book of part of the text would
    // pass for the whole one.
    if (book_ && Done()) book_->Write(BookPath(), BookTemporaryName(request_.SeriesName));
    if (Done()) EndSeries();
    return path;
}

void PageConversion::EndSeries() {
    // Only once the new series is whole: until then the old pages are all
    // the reader has past the new ones written so far.
    later_ = FindLaterPages(request_, number_);
    if (request_.replace) RemoveLaterPages(request_, later_);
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
