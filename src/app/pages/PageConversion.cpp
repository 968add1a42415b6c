#include "PageConversion.h"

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
      road_(engine.Road()),
      encoder_(road_ == nullptr ? engine.PageSize() : QSize(1, 1)),
      number_(request.FirstPageNumber) {
    RemoveLeftTemporaries(PageFolder(request_), request_.SeriesName);
    if (request.WriteBook) book_ = std::make_unique<PageBook>(BookPath(), BookTemporaryName(request_.SeriesName));
}

const std::vector<uint8_t>& PageConversion::MakePage(int index) {
    if (road_ == nullptr) {
        last_ = &engine_.Render(index);
        return encoder_.Encode(*last_, engine_.Look().Options.Palette);
    }
    const PageRoad::Page& page = road_->Take(index);
    last_ = &page.Pixels;
    return page.Bytes;
}

std::string PageConversion::WriteNext() {
    // The closing page is the last page once more: the same pixels, the same bytes.
    const bool closing = written_ >= engine_.PageCount();
    if (!closing) bytes_ = &MakePage(written_);
    const std::string path = PageFilePath(request_, number_);
    WritePageFile(path, *bytes_, PageTemporaryName(request_.SeriesName, number_));
    prevSize_ = curSize_;
    curSize_ = int32_t(bytes_->size());
    ++number_;
    ++written_;
    if (book_ && !closing) book_->Add(path, *bytes_);
    // A stopped conversion never gets here, and its book is removed: a book
    // of part of the text would pass for the whole one.
    if (book_ && Done()) book_->Finish();
    if (Done()) EndSeries();
    return path;
}

void PageConversion::EndSeries() {
    // Only once the new series is whole: until then the old pages are all
    // the reader has past the new ones written so far.
    later_ = FindLaterPages(request_, number_);
    if (request_.replace) RemoveLaterPages(request_, later_);
}
