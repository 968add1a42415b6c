/*
 * Holds the process-wide record and names page files from it through the ConversionRequest
 * overload.
 */
#include "ConversionSettings.h"

#include "ConversionRequest.h"

TConversionSettings ConversionSettings;

std::string PageFilePath(int32_t n) {
    ConversionRequest names;
    names.SeriesName = ConversionSettings.SeriesName;
    names.SaveFolder = ConversionSettings.SaveFolder;
    return PageFilePath(names, n);
}
