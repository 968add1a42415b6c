// What a page can be asked to look like beyond the editor's look: its
// palette, crisp text, margins, line spacing, hyphenation, the body text
// size, and the device sizes a page can be named by. The defaults change
// nothing for a text (plain or RTF): its default pages are the 216-colour
// pages the engine has always written. A book gets its screen's reading
// size by default (DeviceSize::FontSize).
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
    // Body text size in points (at the pages' 96 dots per inch: 12 points
    // are 16 pixels); every other size of the document keeps its proportion
    // to it. 0: a book's reading size for the page size (DeviceFontSize),
    // a text's own sizes.
    int FontSize = 0;
};

inline constexpr int kMinSpacing = 50, kMaxSpacing = 400;
inline constexpr int kMinFontSize = 4, kMaxFontSize = 144;

// The names batch mode and the preferences use: cube216, gray256, gray16,
// gray4, bw, in the enumeration's order.
const std::vector<std::string>& PaletteNames();
std::optional<PagePalette> PaletteNamed(const std::string& name);
std::string NameOf(PagePalette palette);

// Raises an error stating the limit when the margin leaves no room for text on
// a page of that size, the spacing is outside kMinSpacing..kMaxSpacing or
// the font size (when given) outside kMinFontSize..kMaxFontSize.
void CheckPageOptions(const PageOptions& options, int pageWidth, int pageHeight);

struct DeviceSize {
    std::string Name;
    int Width = 0, Height = 0;
    int FontSize = 0;  // a book's body size on it in points; 0: the editor's (12)
};

// qvga, viewer, qvga-landscape, hvga, wvga, eink6, eink6-hd, eink7, square,
// portrait, in that order. The reading sizes give a line of about 45
// characters, what e-readers show, which is about 10 points as printed at an
// e-ink screen's own density (eink6 at 167 dots per inch: 24 pixels, lines
// 28 pixels apart); screens 320 pixels wide or less keep the editor's 12
// points, as a larger size would leave fewer than 35 characters a line.
const std::vector<DeviceSize>& DeviceSizes();
std::optional<DeviceSize> DeviceSizeNamed(const std::string& name);

// A book's body size in points on a page of this size when none is asked
// for: that of the named device size of these dimensions (however the size
// was given), else 0, the document's own sizes.
int DeviceFontSize(int width, int height);

// The body size the page engine gives the document, in points, or 0 to keep
// its sizes: the size asked for, else a book's reading size for the page.
int BodyFontSize(const PageOptions& options, int width, int height, bool book);
