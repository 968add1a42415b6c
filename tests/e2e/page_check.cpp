// Checks a series of page files the way a reader would see them, decoding
// each with giflib: size, text on every page, consecutive pages different but
// the repeated last, no line cut at a page's top or bottom edge, and every
// line of the text on some page (counted as bands of rows holding ink).
//   page_check WIDTH HEIGHT LINES PAGE.gif...
//   page_check --decodes PAGE.gif...   (only: giflib reads every file)
#include <gif_lib.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

struct Page {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;
};

bool Load(const char* path, Page& page) {
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path, &error);
    if (gif == nullptr || DGifSlurp(gif) != GIF_OK || gif->ImageCount != 1) {
        std::printf("FAIL: giflib cannot read %s\n", path);
        return false;
    }
    const SavedImage& image = gif->SavedImages[0];
    page.width = image.ImageDesc.Width;
    page.height = image.ImageDesc.Height;
    page.pixels.assign(image.RasterBits, image.RasterBits + page.width * page.height);
    DGifCloseFile(gif, &error);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::string(argv[1]) == "--decodes") {
        Page page;
        for (int i = 2; i < argc; ++i)
            if (!Load(argv[i], page)) return 1;
        return 0;
    }
    if (argc < 5) return 2;
    const int width = std::atoi(argv[1]), height = std::atoi(argv[2]), lines = std::atoi(argv[3]);
    std::vector<Page> pages(size_t(argc - 4));
    int failures = 0, checks = 0;
    auto check = [&](bool ok, const std::string& what) {
        ++checks;
        if (!ok) {
            ++failures;
            std::printf("FAIL: %s\n", what.c_str());
        }
    };
    for (size_t i = 0; i < pages.size(); ++i)
        if (!Load(argv[4 + i], pages[i])) return 1;
    check(pages.size() >= 3, "several pages");
    int bands = 0;
    for (size_t i = 0; i < pages.size(); ++i) {
        const Page& page = pages[i];
        const std::string name = argv[4 + i];
        check(page.width == width && page.height == height, name + " has the page size");
        std::map<uint8_t, int> counts;
        for (uint8_t p : page.pixels) ++counts[p];
        uint8_t background = 0;
        int most = 0;
        for (auto [value, count] : counts)
            if (count > most) most = count, background = value;
        auto rowHasInk = [&](int y) {
            for (int x = 0; x < page.width; ++x)
                if (page.pixels[size_t(y * page.width + x)] != background) return true;
            return false;
        };
        check(most < page.width * page.height * 99 / 100 || i + 1 == pages.size() || i + 2 == pages.size(),
              name + " shows text");
        check(!rowHasInk(0), name + " has background in its top row");
        check(!rowHasInk(page.height - 1), name + " has background in its bottom row");
        if (i + 1 < pages.size()) {
            const bool same = page.pixels == pages[i + 1].pixels;
            check(i + 2 == pages.size() ? same : !same,
                  name + (i + 2 == pages.size() ? " is repeated by the last page" : " differs from the next page"));
        }
        if (i + 1 == pages.size()) break;  // the repeated last page
        for (int y = 0; y < page.height; ++y)
            if (rowHasInk(y) && (y == 0 || !rowHasInk(y - 1))) ++bands;
    }
    check(bands == lines, "every line on exactly one page (" + std::to_string(bands) + " bands for " +
                              std::to_string(lines) + " lines)");
    std::printf("%d passed, %d failed\n", checks - failures, failures);
    return failures == 0 ? 0 : 1;
}
