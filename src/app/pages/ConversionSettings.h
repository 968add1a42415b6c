// The one process-wide record through which the settings window hands a
// conversion its parameters and in which the page loop keeps its state.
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

// The folder page files go to: SaveFolder, or the current folder when empty.
std::string PageFolder();

// PageFolder(), "/", SeriesName, n in decimal, ".gif".
std::string PageFilePath(int32_t n);
