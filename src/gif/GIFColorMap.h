// Colour tables: at most 256 entries of (red, green, blue), the order of the
// GIF file, with growth in steps, search, use-sorting and the loads from
// platform palettes and DIB colour tables.
#pragma once

#include "gif/GIFTypes.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace gif {

class TGIFHeader;
class TGIFSubImage;
class TGIFImage;

// Bits per pixel for count colours: 0 for none, else the smallest k >= 1
// with 2^k >= count.
int BitsNeeded(int count);

// One histogram element: the pixels that use an entry, and where that entry stood before sorting.
struct TColorUse {
    int32_t count = 0;
    int32_t index = 0;
};

class TGIFColorMap : public platform::TPersistent {
public:
    ~TGIFColorMap() override = default;
    std::string ClassName() const override { return "TGIFColorMap"; }

    std::vector<uint8_t> Entries;  // EntryCapacity * 3 bytes
    // Between 0 and 256. Only the first EntryCount * 3 bytes of Entries hold colours; the rest is
    // spare.
    int32_t EntryCount = 0;
    int32_t EntryCapacity = 0;
    // Set by SortByUse, copied by Assign, and reset by clearing, appending or removing. FindColor
    // chooses its search direction by it.
    bool IsOptimized = false;

    void ClearAll();
    void Reserve(int n);
    int AppendColor(ColorKey color);
    int FindColor(ColorKey color) const;
    int FindOrAppend(ColorKey color);
    void RemoveEntry(int index);
    // Not const, because a bad index goes through Warn.
    ColorKey ColorAt(int index);

    void LoadFromPalette(platform::HPALETTE palette);
    void LoadFromQuads(const platform::TRGBQuad* table, int n);
    void LoadFromDIBSection(platform::HDC dc);
    platform::PalettePtr MakePalette() const;

    // Worked out from the count on each call, so it can drop after sorting: 3 entries take 2 bits,
    // 2 take 1.
    int PixelBits() const { return BitsNeeded(EntryCount); }
    void Assign(const platform::TPersistent* source) override;
    virtual bool SortByUse();

    void SaveToStream(platform::TStream& stream) const;

    virtual void Warn(int severity, const std::string& message) = 0;
    // Adds to the count of the element whose index matches the pixel value.
    virtual void CountUse(std::vector<TColorUse>& histogram) = 0;
    // Goes from old index to new, with 256 places so that any pixel byte can be looked up.
    virtual void RemapPixels(const uint8_t map[256]) = 0;
    // Also called from the derived destructors, when the table is already empty.
    virtual void NotifyChanged() = 0;

private:
    template <typename Color>
    void LoadColors(const Color* colors, int n);
};

class TGIFGlobalColorMap : public TGIFColorMap {
public:
    explicit TGIFGlobalColorMap(TGIFHeader* header) : HeaderRef(header) {}
    ~TGIFGlobalColorMap() override;
    std::string ClassName() const override { return "TGIFGlobalColorMap"; }

    // Not owned. With null here the map has no image and its hooks do nothing.
    TGIFHeader* HeaderRef;

    bool SortByUse() override;
    void Warn(int severity, const std::string& message) override;
    void CountUse(std::vector<TColorUse>& histogram) override;
    void RemapPixels(const uint8_t map[256]) override;
    void NotifyChanged() override;

private:
    TGIFImage* Image() const;
};

class TGIFLocalColorMap : public TGIFColorMap {
public:
    explicit TGIFLocalColorMap(TGIFSubImage* frame) : FrameRef(frame) {}
    ~TGIFLocalColorMap() override;
    std::string ClassName() const override { return "TGIFLocalColorMap"; }

    // Not owned. With null here the hooks do nothing.
    TGIFSubImage* FrameRef;

    void Warn(int severity, const std::string& message) override;
    void CountUse(std::vector<TColorUse>& histogram) override;
    void RemapPixels(const uint8_t map[256]) override;
    void NotifyChanged() override;
};

}  // namespace gif
