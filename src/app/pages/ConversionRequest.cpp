/*
 * Builds the paths of page files and of the book, so that both land in the same folder.
 */
#include "ConversionRequest.h"

#include <unistd.h>

#include <cstdlib>
#include <memory>

std::string PageFolder(const ConversionRequest& request) {
    if (!request.SaveFolder.empty()) return request.SaveFolder;
    // Given no buffer, getcwd allocates one with malloc, hence the free deleter; it returns null
    // on failure, and "." then stands in.
    const std::unique_ptr<char, decltype(&std::free)> cwd(::getcwd(nullptr, 0), &std::free);
    return cwd ? std::string(cwd.get()) : std::string(".");
}

std::string PageFilePath(const ConversionRequest& request, int32_t n) {
    return PageFolder(request) + "/" + request.SeriesName + std::to_string(n) + ".gif";
}

std::string PageBookPath(const ConversionRequest& request) {
    const std::string& series = request.SeriesName;
    return PageFolder(request) + "/" + (series.empty() ? std::string("pages") : series) + ".cbz";
}
