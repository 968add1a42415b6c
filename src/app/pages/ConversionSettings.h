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
    std::string SaveFolder;
    int32_t PageNumber = 1600;   // number of the next page file
    int32_t PrevPageSize = 1;    // bytes of the last two page files compared
    int32_t CurPageSize = 2;
    // The last two page files compared hold the same bytes (the end test:
    // equal sizes alone may be two different pages).
    bool PagesIdentical = false;
};

extern TConversionSettings ConversionSettings;

// SaveFolder, "/", SeriesName, n in decimal, ".gif". Nothing is cleaned.
std::string PageFilePath(int32_t n);

// Size in bytes of the file at path, -1 when it cannot be opened (missing,
// a folder, locked by another program, access denied). Raises nothing.
int32_t FileSizeOf(const std::string& path);

// True when both files can be read and hold the same bytes.
bool FilesIdentical(const std::string& a, const std::string& b);

// A regular file (a folder of that name does not count).
bool FileExists(const std::string& path);
