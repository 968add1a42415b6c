// Colour reduction: from a true-colour bitmap to an 8-bit bitmap on a palette
// of at most 256 colours. A palette builder, a lookup that maps one colour to
// a palette index, and a ditherer that walks the rows.
#pragma once

#include "gif/GIFTypes.h"
#include "platform/Graphics.h"

#include <array>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

namespace gif {

class TDIBReader;

// One colour as three 8-bit components.
struct Rgb8 {
    uint8_t Red = 0, Green = 0, Blue = 0;
    bool operator==(const Rgb8&) const = default;
};

// Maps one colour to a palette index. Each lookup has an inline Map that the
// ditherers call directly once they know the lookup's class; MapColor is the
// same mapping through the virtual call.
class TColorLookup {
public:
    explicit TColorLookup(platform::HPALETTE) {}
    virtual ~TColorLookup() = default;
    // The index for the colour; chosen is the colour that index stands for.
    virtual uint8_t MapColor(Rgb8 color, Rgb8& chosen) = 0;
    uint8_t Map(Rgb8 color, Rgb8& chosen) { return MapColor(color, chosen); }

    int32_t ColorCount = 0;  // 0: the lookup is unusable
};

// The 6 x 6 x 6 cube: level = (component + 3) div 51.
class TNetscapeColorLookup final : public TColorLookup {
public:
    explicit TNetscapeColorLookup(platform::HPALETTE palette) : TColorLookup(palette) { ColorCount = 216; }
    uint8_t MapColor(Rgb8 color, Rgb8& chosen) override { return Map(color, chosen); }
    uint8_t Map(Rgb8 color, Rgb8& chosen) const {
        const Cell r = kCells[color.Red], g = kCells[color.Green], b = kCells[color.Blue];
        chosen = Rgb8{r.value, g.value, b.value};
        return uint8_t(36 * r.level + 6 * g.level + b.level);
    }

    // The cube maps each component on its own, which the ditherers use: for
    // an adjusted component u before clamping, the level of the clamped
    // value and its error (clamped value - 51 x level, from -3 to 47). With
    // errors in that range a kernel's share, sum / divisor, lies in -3..47
    // too, so u stays within -3..302.
    struct Component {
        int8_t level, error;
    };
    static constexpr int kComponentBias = 128;  // u from -128 to 383
    static Component ComponentOf(int u) { return kComponents[size_t(u + kComponentBias)]; }
    static uint8_t IndexOf(Component red, Component green, Component blue) {
        return uint8_t(36 * red.level + 6 * green.level + blue.level);
    }

private:
    static constexpr auto kComponents = [] {
        std::array<Component, 512> components{};
        for (int u = -kComponentBias; u < 512 - kComponentBias; ++u) {
            const int v = u < 0 ? 0 : u > 255 ? 255 : u, level = (v + 3) / 51;
            components[size_t(u + kComponentBias)] = Component{int8_t(level), int8_t(v - 51 * level)};
        }
        return components;
    }();
    // Per component: its level and the level's value, 51 x level.
    struct Cell {
        uint8_t level, value;
    };
    static constexpr auto kCells = [] {
        std::array<Cell, 256> cells{};
        for (int c = 0; c < 256; ++c) cells[size_t(c)] = Cell{uint8_t((c + 3) / 51), uint8_t(51 * ((c + 3) / 51))};
        return cells;
    }();
};

class TGrayScaleLookup final : public TColorLookup {
public:
    explicit TGrayScaleLookup(platform::HPALETTE palette) : TColorLookup(palette) { ColorCount = 256; }
    uint8_t MapColor(Rgb8 color, Rgb8& chosen) override { return Map(color, chosen); }
    uint8_t Map(Rgb8 color, Rgb8& chosen) const {
        const uint8_t i = uint8_t((77 * color.Red + 150 * color.Green + 29 * color.Blue) >> 8);
        chosen = Rgb8{i, i, i};
        return i;
    }
};

class TMonochromeLookup final : public TColorLookup {
public:
    explicit TMonochromeLookup(platform::HPALETTE palette) : TColorLookup(palette) { ColorCount = 2; }
    uint8_t MapColor(Rgb8 color, Rgb8& chosen) override { return Map(color, chosen); }
    uint8_t Map(Rgb8 color, Rgb8& chosen) const {
        const bool white = 77 * color.Red + 150 * color.Green + 29 * color.Blue > 32512;
        const uint8_t v = white ? 255 : 0;
        chosen = Rgb8{v, v, v};
        return white ? 1 : 0;
    }
};

// The nearest entry of any palette, by the platform's rule: the index that
// GetNearestPaletteIndex gives, from its index over the cells of the cube.
// For one thread at a time.
class TSlowColorLookup final : public TColorLookup {
public:
    explicit TSlowColorLookup(platform::HPALETTE palette);
    uint8_t MapColor(Rgb8 color, Rgb8& chosen) override { return Map(color, chosen); }
    uint8_t Map(Rgb8 color, Rgb8& chosen) {
        const uint32_t index = nearest_.Nearest(color.Red, color.Green, color.Blue);
        const platform::TPaletteEntry& e = entries_[index < entries_.size() ? index : 0];
        chosen = Rgb8{e.peRed, e.peGreen, e.peBlue};
        return uint8_t(index);
    }

private:
    std::vector<platform::TPaletteEntry> entries_;
    platform::TNearestColorIndex nearest_;  // over the whole palette, as the platform searches it
};

// Walks the pixels of a row in its direction and maps each through the
// lookup; diffuses no error. Rows alternate direction (serpentine).
class TDitherEngine {
public:
    TDitherEngine(int width, TColorLookup& lookup);
    virtual ~TDitherEngine() = default;
    TDitherEngine(const TDitherEngine&) = delete;
    TDitherEngine& operator=(const TDitherEngine&) = delete;

    // One pixel at the current column; chosen is the palette colour picked.
    virtual uint8_t DitherPixel(Rgb8 color, Rgb8& chosen);
    virtual void NextRow();
    // The rest of the current row, from the current column in the direction
    // of travel: source three bytes per pixel (blue, green, red), destination
    // one index per pixel. The same as DitherPixel pixel by pixel, with one
    // virtual call per row instead of two per pixel.
    virtual void DitherRow(const uint8_t* source, uint8_t* destination);

    int32_t Direction = 1;
    int32_t Column = 0;
    TColorLookup& Lookup;  // not owned
    int32_t Width;

protected:
    void AdvanceColumn() { Column += Direction; }

    // Calls visit with the lookup as its own class, found once at
    // construction, so that the per-pixel mapping is an inline call.
    template <typename Visit>
    void WithLookup(Visit&& visit) {
        switch (kind_) {
            case LookupKind::Cube: return visit(static_cast<TNetscapeColorLookup&>(Lookup));
            case LookupKind::Gray: return visit(static_cast<TGrayScaleLookup&>(Lookup));
            case LookupKind::Mono: return visit(static_cast<TMonochromeLookup&>(Lookup));
            case LookupKind::Slow: return visit(static_cast<TSlowColorLookup&>(Lookup));
            case LookupKind::Other: return visit(Lookup);
        }
    }

    // Calls visit with the direction of travel as a constant.
    template <typename Visit>
    void WithDirection(Visit&& visit) {
        if (Direction > 0)
            visit(std::integral_constant<int, 1>{});
        else
            visit(std::integral_constant<int, -1>{});
    }

    static Rgb8 SourcePixel(const uint8_t* source, int column) {
        const uint8_t* p = source + 3 * column;
        return Rgb8{p[2], p[1], p[0]};
    }

private:
    enum class LookupKind { Cube, Gray, Mono, Slow, Other };
    LookupKind kind_;
};

// The ditherer of a dither method; none for a method above 6.
std::unique_ptr<TDitherEngine> MakeDitherer(TDitherMode method, int width, TColorLookup& lookup);

// Palette builders.
platform::PalettePtr ColorCubePalette();
platform::PalettePtr Gray256Palette();
platform::PalettePtr BlackWhitePalette();
platform::PalettePtr SystemGray4Palette();
platform::PalettePtr SystemHalftonePalette();

// A new bitmap that the caller owns: with KeepTrueColor a 24-bit copy of the
// source, else an 8-bit bitmap on the method's palette. The source is
// converted to 24 bits per pixel in place (except with KeepTrueColor). A
// method above 9, a dither method above 6 or an unusable lookup give an empty
// bitmap.
std::unique_ptr<platform::TBitmap> ReduceToPalette(platform::TBitmap& source, TColorReduction reduction,
                                                   TDitherMode dither, int32_t paletteBits,
                                                   platform::HPALETTE customPalette);

}  // namespace gif
