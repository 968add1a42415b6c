#include "PageOptions.h"

#include "shared/Messages.h"

#include <algorithm>

const std::vector<std::string>& PaletteNames() {
    static const std::vector<std::string> names{"cube216", "gray256", "gray16", "gray4", "bw"};
    return names;
}

std::optional<PagePalette> PaletteNamed(const std::string& name) {
    const auto& names = PaletteNames();
    const auto found = std::find(names.begin(), names.end(), name);
    if (found == names.end()) return std::nullopt;
    return PagePalette(found - names.begin());
}

std::string NameOf(PagePalette palette) { return PaletteNames().at(size_t(palette)); }

void CheckPageOptions(const PageOptions& options, int pageWidth, int pageHeight) {
    const int side = std::min(pageWidth, pageHeight);
    if (options.Margin < 0 || int64_t(options.Margin) * 2 >= side)
        throw messages::Error(messages::Id::Margin,
                              {std::to_string((side + 1) / 2), std::to_string(pageWidth), std::to_string(pageHeight)});
    if (options.Spacing < kMinSpacing || options.Spacing > kMaxSpacing)
        throw messages::Error(messages::Id::Spacing, {std::to_string(kMinSpacing), std::to_string(kMaxSpacing)});
}

const std::vector<DeviceSize>& DeviceSizes() {
    static const std::vector<DeviceSize> sizes{
        {"qvga", 240, 320},     {"viewer", 226, 218},     {"qvga-landscape", 320, 240}, {"hvga", 320, 480},
        {"wvga", 480, 800},     {"eink6", 600, 800},      {"eink6-hd", 758, 1024},      {"eink7", 1072, 1448},
        {"square", 1080, 1080}, {"portrait", 1080, 1350},
    };
    return sizes;
}

std::optional<DeviceSize> DeviceSizeNamed(const std::string& name) {
    for (const DeviceSize& size : DeviceSizes())
        if (size.Name == name) return size;
    return std::nullopt;
}
