// The one process-wide record through which the settings window hands a
// conversion its parameters and in which the window's page loop keeps its
// running state. Apply fills it and the main window reads it; the page
// engine and the page files never do: they take a ConversionRequest.
#pragma once

#include <cstdint>
#include <string>

struct TConversionSettings {
    int32_t PageWidth = 0;       // pixels
    int32_t PageHeight = 0;      // pixels
    int32_t PageDelayMs = 1000;  // pause after each page
    std::string SeriesName;
    std::string SaveFolder;     // empty: the process's current folder
    int32_t PageNumber = 1600;  // number of the next page file
    int32_t PrevPageSize = 1;   // bytes of the last two page files written
    int32_t CurPageSize = 2;
};

extern TConversionSettings ConversionSettings;

// SaveFolder (or the current folder when empty), "/", SeriesName, n in
// decimal, ".gif".
std::string PageFilePath(int32_t n);
