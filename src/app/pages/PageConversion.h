// One conversion: the engine's pages written one by one as numbered page
// files, then a closing page that repeats the last (readers rely on it).
// Drives no window; the main window and the batch mode each run the loop.
#pragma once

#include <memory>
#include <string>

#include "ConversionSettings.h"
#include "PageEngine.h"
#include "PageFiles.h"
#include "platform/Graphics.h"
#include "platform/Streams.h"

class PageConversion {
public:
    // Checks the page size against the engine's and the series name, and
    // takes the series lock; raises before anything is written.
    PageConversion(PageEngine& engine, TConversionSettings& settings);

    // Page files this conversion writes when it runs to the end: every page
    // and the closing repeat.
    int FileCount() const { return engine_.PageCount() + 1; }
    int Written() const { return written_; }
    bool Done() const { return written_ >= FileCount(); }

    // Writes the next page file under PageFilePath(PageNumber), advances
    // PageNumber, and returns the file's path.
    std::string WriteNext();
    // The pixels of the page last written.
    const QImage& LastPage() const { return *last_; }

private:
    void Encode(const QImage& image);

    PageEngine& engine_;
    TConversionSettings& settings_;
    SeriesLock lock_;
    platform::TBitmap bitmap_;      // reused for every page
    platform::TMemoryStream file_;  // the encoded page, written with one call
    const QImage* last_ = nullptr;
    int written_ = 0;
};
