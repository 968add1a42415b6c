// What one conversion is asked to do, as one value: the settings window's
// Apply and batch mode's command line each build one, and the page engine's
// caller, the page writer, the page file names and the book take it as a
// parameter. Nothing under pages/ reads the process-wide record.
#pragma once

#include "PageOptions.h"

#include <cstdint>
#include <string>

struct ConversionRequest {
    int PageWidth = 240, PageHeight = 320;  // pixels
    int PageDelayMs = 0;                    // pause after each page
    std::string SeriesName;                 // the start of every page file's name; may be empty
    std::string SaveFolder;                 // empty: the process's current folder
    int32_t FirstPageNumber = 1600;         // number of the first page file
    PageOptions Options;                    // palette, crisp text, margins, spacing, hyphenation
    bool WriteBook = false;                 // SERIES.cbz of the pages too
    bool replace = false;                   // page files of the series after the closing page removed at the end
    int Jobs = 0;                           // threads making pages (PageEngine): 0 the default, 1 one alone
};

// The folder page files go to: SaveFolder, or the current folder when empty
// (never the root of the file system).
std::string PageFolder(const ConversionRequest& request);

// PageFolder, "/", SeriesName, n in decimal, ".gif".
std::string PageFilePath(const ConversionRequest& request, int32_t n);

// PageFolder/SERIES.cbz, or PageFolder/pages.cbz for a series without a name
// (a bare ".cbz" would be a hidden file).
std::string PageBookPath(const ConversionRequest& request);
