/*
 * Holds the tables of palette names and device sizes, with the lookups and limit checks built on
 * them. Both tables are function-local statics, built on first use and handed out by reference, so
 * the lookups scan one shared copy. Names match exactly, case included, and an unknown one gives
 * an empty optional, not an error; only the option check raises errors with a message of its own.
 */
#include "PageOptions.h"

#include "platform/Exceptions.h"

#include <algorithm>

const std::vector<std::string>& PaletteNames() {
    static const std::vector<std::string> names{"cube216", "gray256", "gray16", "gray4", "bw"};
    return names;
}

// The position in the list becomes the enumerator, so a new palette must take the same place in
// both: "gray16" is at index 2, which is Gray16.
std::optional<PagePalette> PaletteNamed(const std::string& name) {
    const auto& names = PaletteNames();
    const auto found = std::find(names.begin(), names.end(), name);
    if (found == names.end()) return std::nullopt;
    return PagePalette(found - names.begin());
}

std::string NameOf(PagePalette palette) { return PaletteNames().at(size_t(palette)); }

void CheckPageOptions(const PageOptions& options, int pageWidth, int pageHeight) {
    const int side = std::min(pageWidth, pageHeight);
    // Both margins must leave at least one pixel of the shorter side: with side 5, margin 2 passes
    // (4 < 5) and 3 fails, and the message says below (5 + 1) / 2 = 3. Doubling in 64 bits keeps a
    // huge margin from overflowing.
    if (options.Margin < 0 || int64_t(options.Margin) * 2 >= side)
        throw platform::Exception("The margin must be at least 0 and below " + std::to_string((side + 1) / 2) +
                                  " pixels on a " + std::to_string(pageWidth) + " x " + std::to_string(pageHeight) +
                                  " page");
    if (options.Spacing < kMinSpacing || options.Spacing > kMaxSpacing)
        throw platform::Exception("The line spacing must be between " + std::to_string(kMinSpacing) + " and " +
                                  std::to_string(kMaxSpacing) + " percent");
    // 0 means no size was asked for, so it skips the range.
    if (options.FontSize != 0 && (options.FontSize < kMinFontSize || options.FontSize > kMaxFontSize))
        throw platform::Exception("The font size must be between " + std::to_string(kMinFontSize) + " and " +
                                  std::to_string(kMaxFontSize) + " points");
}

const std::vector<DeviceSize>& DeviceSizes() {
    // Points: wvga a 4-inch phone screen (21 pixels), eink6-hd 212 and
    // eink7 300 dots per inch (29 and 43 pixels), square and portrait
    // pictures meant for a phone screen that shows them at about a third
    // (40 pixels).
    static const std::vector<DeviceSize> sizes{
        {"qvga", 240, 320},           {"viewer", 226, 218},      {"qvga-landscape", 320, 240},
        {"hvga", 320, 480},           {"wvga", 480, 800, 16},    {"eink6", 600, 800, 18},
        {"eink6-hd", 758, 1024, 22},  {"eink7", 1072, 1448, 32}, {"square", 1080, 1080, 30},
        {"portrait", 1080, 1350, 30},
    };
    return sizes;
}

// Width and height must match in that order: 600 x 800 gives 18, 800 x 600 gives 0.
int DeviceFontSize(int width, int height) {
    for (const DeviceSize& size : DeviceSizes())
        if (size.Width == width && size.Height == height) return size.FontSize;
    return 0;
}

int BodyFontSize(const PageOptions& options, int width, int height, bool book) {
    if (options.FontSize != 0) return options.FontSize;
    return book ? DeviceFontSize(width, height) : 0;
}

std::optional<DeviceSize> DeviceSizeNamed(const std::string& name) {
    for (const DeviceSize& size : DeviceSizes())
        if (size.Name == name) return size;
    return std::nullopt;
}
