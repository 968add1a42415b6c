// What a page can be asked to look like beyond the editor's look: its
// palette, crisp text, margins, line spacing, hyphenation, and the device
// sizes a page can be named by. The defaults change nothing: default pages
// are the 216-colour pages the engine has always written.
#pragma once

#include <optional>
#include <string>
#include <vector>

enum class PagePalette { Cube216, Gray256, Gray16, Gray4, BlackWhite };

struct PageOptions {
    PagePalette Palette = PagePalette::Cube216;
    bool Crisp = false;      // glyphs without antialiasing: one ink colour on the background
    int Margin = 0;          // pixels kept clear on every side of every page
    int Spacing = 100;       // line height in percent of the font's
    bool Hyphenate = false;  // soft hyphens in the engine's copy of the document
};

inline constexpr int kMinSpacing = 50, kMaxSpacing = 400;

// The names batch mode and the preferences use: cube216, gray256, gray16,
// gray4, bw, in the enumeration's order.
const std::vector<std::string>& PaletteNames();
std::optional<PagePalette> PaletteNamed(const std::string& name);
std::string NameOf(PagePalette palette);

// Raises an error stating the limit when the margin leaves no room for text on
// a page of that size, or the spacing is outside kMinSpacing..kMaxSpacing.
void CheckPageOptions(const PageOptions& options, int pageWidth, int pageHeight);

struct DeviceSize {
    std::string Name;
    int Width = 0, Height = 0;
};

// qvga, viewer, qvga-landscape, hvga, wvga, eink6, eink6-hd, eink7, square,
// portrait, in that order.
const std::vector<DeviceSize>& DeviceSizes();
std::optional<DeviceSize> DeviceSizeNamed(const std::string& name);
