#include "ConversionSettings.h"

#include <unistd.h>

#include <memory>

TConversionSettings ConversionSettings;

std::string PageFolder() {
    if (!ConversionSettings.SaveFolder.empty()) return ConversionSettings.SaveFolder;
    // Never the root of the file system: an empty folder field is where the
    // program runs, as in batch mode.
    const std::unique_ptr<char, decltype(&std::free)> cwd(::getcwd(nullptr, 0), &std::free);
    return cwd ? std::string(cwd.get()) : std::string(".");
}

std::string PageFilePath(int32_t n) {
    return PageFolder() + "/" + ConversionSettings.SeriesName + std::to_string(n) + ".gif";
}
