// One conversion: the engine's pages written one by one as numbered page
// files, then a closing page that repeats the last (readers rely on it), and
// the book of the pages when one is asked for. Drives no window; the main
// window and the batch mode each run the loop.
#pragma once

#include <memory>
#include <string>

#include "ConversionRequest.h"
#include "PageBook.h"
#include "PageEngine.h"
#include "PageFiles.h"
#include "PageRoad.h"
#include "gif/GIFImage.h"

class PageConversion {
public:
    // Checks the page size against the engine's and the series name, and
    // takes the series lock; raises before anything is written. The engine
    // lays out the request's page size and options; it outlives the
    // conversion. When the engine has workers (PageEngine::Road) they make
    // the pages; the files are written here in order either way.
    PageConversion(PageEngine& engine, const ConversionRequest& request);

    // Page files this conversion writes when it runs to the end: every page
    // and the closing repeat.
    int FileCount() const { return engine_.PageCount() + 1; }
    int Written() const { return written_; }
    bool Done() const { return written_ >= FileCount(); }

    // Writes the next page file under PageFilePath(request, PageNumber()),
    // advances the number, and returns the file's path. After the closing
    // page it writes the book, when the request asks for one.
    std::string WriteNext();
    // The pixels of the page last written.
    const QImage& LastPage() const { return *last_; }
    // The threads making pages: 1 on this thread alone.
    int Jobs() const { return road_ != nullptr ? road_->Workers() : 1; }

    // The running state the window keeps in its process-wide record: the
    // number of the next page file, the sizes of the last two written.
    int32_t PageNumber() const { return number_; }
    int32_t PrevPageSize() const { return prevSize_; }
    int32_t CurPageSize() const { return curSize_; }
    // Where the book goes (written only when asked for and done).
    std::string BookPath() const { return PageBookPath(request_); }
    // Once done: the page files an earlier conversion of the series left
    // after the closing page (FindLaterPages), removed by then when the
    // request says replace.
    const LaterPages& Later() const { return later_; }

private:
    const std::vector<uint8_t>& MakePage(int index);
    void EndSeries();

    PageEngine& engine_;
    const ConversionRequest request_;
    SeriesLock lock_;
    PageRoad* road_;       // the engine's workers, or none
    PageEncoder encoder_;  // the pages made on this thread
    std::unique_ptr<PageBook> book_;
    const QImage* last_ = nullptr;
    const std::vector<uint8_t>* bytes_ = nullptr;  // the page file last written
    int written_ = 0;
    int32_t number_, prevSize_ = 1, curSize_ = 2;
    LaterPages later_;
};
