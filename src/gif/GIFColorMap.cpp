/*
 * Keeps a GIF colour table as packed red, green, blue bytes and converts it to and from platform
 * palettes, DIB colour tables and the padded form written to a stream. The base class does the
 * storage, search and sorting, and reaches pixels and owners through the hooks Warn, CountUse,
 * RemapPixels and NotifyChanged. The global kind applies them to those frames of its image that
 * draw with it, the local kind to its one frame. Sorting renumbers the pixels as well as the
 * colours, because each pixel is an index into the table.
 */
#include "gif/GIFColorMap.h"

#include "gif/GIFModel.h"

#include <algorithm>
#include <cstring>

namespace gif {

using platform::TRGBQuad;

namespace {

struct Rgb {
    uint8_t red, green, blue;
};
Rgb RgbOf(const platform::TPaletteEntry& e) { return Rgb{e.peRed, e.peGreen, e.peBlue}; }
Rgb RgbOf(const TRGBQuad& q) { return Rgb{q.rgbRed, q.rgbGreen, q.rgbBlue}; }

}  // namespace

// Doubles p until it reaches count: 5 takes p through 2, 4, 8 and gives 3.
int BitsNeeded(int count) {
    if (count <= 0) return 0;
    int k = 1, p = 2;
    while (p < count) {
        p *= 2;
        ++k;
    }
    return k;
}

// Does not call NotifyChanged; that is left to the caller.
void TGIFColorMap::ClearAll() {
    Entries.clear();
    Entries.shrink_to_fit();
    EntryCount = 0;
    EntryCapacity = 0;
    IsOptimized = false;
}

// Capacity starts at 16 entries and then goes in multiples of 32 up to 256: n = 17 gives 32, n =
// 100 gives 128. Existing entries survive the resize.
void TGIFColorMap::Reserve(int n) {
    if (n < EntryCapacity) return;
    EntryCapacity = n <= 16 ? 16 : (n + 31) / 32 * 32;
    EntryCapacity = std::min(EntryCapacity, 256);
    Entries.resize(size_t(EntryCapacity) * 3);
}

int TGIFColorMap::AppendColor(ColorKey color) {
    // Tested before anything changes, so a full table stays as it was when this throws.
    if (EntryCount >= 256) throw GIFException(sColorTableOverflow);
    if (EntryCount >= EntryCapacity) Reserve(EntryCount + 1);
    // Taken after Reserve, which may move the storage. The key holds red in its low byte, then
    // green, then blue.
    uint8_t* e = &Entries[size_t(EntryCount) * 3];
    e[0] = uint8_t(color);
    e[1] = uint8_t(color >> 8);
    e[2] = uint8_t(color >> 16);
    const int index = EntryCount++;
    IsOptimized = false;
    NotifyChanged();
    return index;
}

// With duplicate colours the direction decides the answer: the lowest index in a sorted table, the
// highest in any other.
int TGIFColorMap::FindColor(ColorKey color) const {
    const uint8_t r = uint8_t(color), g = uint8_t(color >> 8), b = uint8_t(color >> 16);
    auto matches = [&](int i) {
        const uint8_t* e = &Entries[size_t(i) * 3];
        return e[0] == r && e[1] == g && e[2] == b;
    };
    if (IsOptimized) {
        for (int i = 0; i < EntryCount; ++i)
            if (matches(i)) return i;
    } else {
        for (int i = EntryCount - 1; i >= 0; --i)
            if (matches(i)) return i;
    }
    return -1;
}

int TGIFColorMap::FindOrAppend(ColorKey color) {
    const int index = FindColor(color);
    return index >= 0 ? index : AppendColor(color);
}

// Moves the later entries down one place. Pixels are not renumbered here: once entry 3 is removed,
// pixel value 4 names the colour that was entry 5.
void TGIFColorMap::RemoveEntry(int index) {
    if (index < 0 || index >= EntryCount) throw GIFException(sInvalidColor);
    std::memmove(&Entries[size_t(index) * 3], &Entries[size_t(index + 1) * 3], size_t(EntryCount - index - 1) * 3);
    --EntryCount;
    IsOptimized = false;
    NotifyChanged();
}

ColorKey TGIFColorMap::ColorAt(int index) {
    if (index < 0 || index >= EntryCount) {
        // A bad index is reported and then answered with entry 0, which an empty table does not
        // have.
        Warn(1, sInvalidColor);
        if (EntryCount == 0) throw GIFException(sColorTableEmpty);
        index = 0;
    }
    const uint8_t* e = &Entries[size_t(index) * 3];
    return ColorKey(e[0]) | (ColorKey(e[1]) << 8) | (ColorKey(e[2]) << 16);
}

// Every entry replaced by the first n colours of a palette or quad table,
// in order; nothing but ClearAll for none.
template <typename Color>
void TGIFColorMap::LoadColors(const Color* colors, int n) {
    // Drops the old table first. With n of 0 or less the map stays empty and NotifyChanged is not
    // called.
    ClearAll();
    if (n <= 0) return;
    n = std::min(n, 256);
    Reserve(n);
    for (int i = 0; i < n; ++i) {
        const auto [red, green, blue] = RgbOf(colors[i]);
        Entries[size_t(i) * 3] = red;
        Entries[size_t(i) * 3 + 1] = green;
        Entries[size_t(i) * 3 + 2] = blue;
    }
    EntryCount = n;
    NotifyChanged();
}

void TGIFColorMap::LoadFromPalette(platform::HPALETTE palette) {
    platform::TPaletteEntry entries[256];
    LoadColors(entries, int(platform::GetPaletteEntries(palette, 0, 256, entries)));
}

void TGIFColorMap::LoadFromQuads(const TRGBQuad* table, int n) { LoadColors(table, n); }

void TGIFColorMap::LoadFromDIBSection(platform::HDC dc) {
    ClearAll();
    TRGBQuad buffer[256];
    const int n = int(platform::GetDIBColorTable(dc, 0, 256, buffer));
    LoadFromQuads(buffer, n);
    // Matters when no colours were read: LoadColors then returns before its own notification,
    // although the old table is gone.
    NotifyChanged();
}

platform::PalettePtr TGIFColorMap::MakePalette() const {
    if (EntryCount == 0) return nullptr;
    platform::TLogPalette log;
    for (int i = 0; i < EntryCount; ++i) {
        const uint8_t* e = &Entries[size_t(i) * 3];
        // PC_NOCOLLAPSE asks the system for a slot of its own for the colour instead of a match
        // with one already in the system palette.
        log.palPalEntry.push_back(platform::TPaletteEntry{e[0], e[1], e[2], platform::PC_NOCOLLAPSE});
    }
    return platform::PalettePtr(platform::CreatePalette(log));
}

void TGIFColorMap::Assign(const platform::TPersistent* source) {
    const auto* map = dynamic_cast<const TGIFColorMap*>(source);
    if (map == nullptr) {
        platform::TPersistent::Assign(source);
        return;
    }
    // Without this test ClearAll would wipe the source along with the target.
    if (map == this) return;
    ClearAll();
    EntryCapacity = map->EntryCapacity;
    EntryCount = map->EntryCount;
    IsOptimized = map->IsOptimized;
    // Spare capacity is zero-filled and only used entries are copied. The link to the owner is
    // not, so a table can pass between the global and local kinds.
    Entries.assign(size_t(EntryCapacity) * 3, 0);
    std::copy_n(map->Entries.begin(), size_t(EntryCount) * 3, Entries.begin());
    NotifyChanged();
}

namespace {

// Largest count first; the middle element is the pivot.
void QuickSortByCount(std::vector<TColorUse>& h, int lo, int hi) {
    while (lo < hi) {
        int i = lo, j = hi;
        const int32_t pivot = h[size_t((lo + hi) / 2)].count;
        while (i <= j) {
            while (h[size_t(i)].count > pivot) ++i;
            while (h[size_t(j)].count < pivot) --j;
            if (i <= j) std::swap(h[size_t(i++)], h[size_t(j--)]);
        }
        if (lo < j) QuickSortByCount(h, lo, j);
        lo = i;
    }
}

}  // namespace

// False means there was nothing to sort. As an example, counts 0, 5, 9 sort to the old indices 2,
// 1, 0, so map[2] = 0, map[1] = 1 and map[0] = 2; the colours follow, and EntryCount falls to 2
// because the last one is unused.
bool TGIFColorMap::SortByUse() {
    if (EntryCount <= 1) return false;
    IsOptimized = true;
    std::vector<TColorUse> histogram{size_t(EntryCount), TColorUse{}};
    for (int i = 0; i < EntryCount; ++i) histogram[size_t(i)] = TColorUse{0, i};
    CountUse(histogram);
    QuickSortByCount(histogram, 0, EntryCount - 1);

    bool inOrder = true;
    for (int i = 0; i < EntryCount; ++i) inOrder = inOrder && histogram[size_t(i)].index == i;
    // A table already in order leaves here with entries, count and pixels untouched and no
    // notification.
    if (inOrder) return true;

    uint8_t map[256];
    // Starts as the identity, so pixel values beyond the table pass through unchanged.
    for (int i = 0; i < 256; ++i) map[i] = uint8_t(i);
    for (int i = 0; i < EntryCount; ++i) map[histogram[size_t(i)].index] = uint8_t(i);
    RemapPixels(map);

    // The entries are permuted in place, so without a copy some would be overwritten before they
    // are read.
    const std::vector<uint8_t> old = Entries;
    int used = EntryCount;
    for (int i = 0; i < EntryCount; ++i) {
        std::copy_n(&old[size_t(histogram[size_t(i)].index) * 3], 3, &Entries[size_t(i) * 3]);
        // While used equals EntryCount no unused entry has been met. Counts only fall from here
        // on, so the first zero marks where the unused tail begins.
        if (histogram[size_t(i)].count == 0 && used == EntryCount) used = i;
    }
    EntryCount = used;
    NotifyChanged();
    return true;
}

void TGIFColorMap::SaveToStream(platform::TStream& stream) const {
    if (EntryCount == 0) return;
    stream.WriteBuffer(Entries.data(), int64_t(EntryCount) * 3);
    static const uint8_t black[3] = {0, 0, 0};
    // Fills up with black to a power of two: 5 entries need 3 bits, so 3 black ones follow and 24
    // bytes are written in all.
    for (int i = EntryCount; i < (1 << PixelBits()); ++i) stream.WriteBuffer(black, 3);
}

// ---- the two kinds ------------------------------------------------------------

namespace {

// Adds to the counts already there, so several frames can share one histogram. Pixel values
// without an entry in it are ignored.
void CountFrame(TGIFSubImage& frame, std::vector<TColorUse>& histogram) {
    if (frame.Pixels == nullptr) return;
    int32_t counts[256] = {};
    for (uint32_t i = 0; i < frame.PixelBytes; ++i) ++counts[frame.Pixels[i]];
    for (TColorUse& use : histogram) use.count += counts[use.index];
}

void RemapFrame(TGIFSubImage& frame, const uint8_t map[256]) {
    if (frame.Pixels != nullptr)
        for (uint32_t i = 0; i < frame.PixelBytes; ++i) frame.Pixels[i] = map[frame.Pixels[i]];
    // This byte is a colour index too, and would name another colour if it were not mapped with
    // the pixels.
    if (frame.IsTransparent && frame.ControlBlock != nullptr)
        frame.ControlBlock->Record[4] = map[frame.ControlBlock->Record[4]];
}

}  // namespace

// The hook has to be called here, because in the base destructor it would be pure virtual.
// HeaderRef must still be valid or null at this point.
TGIFGlobalColorMap::~TGIFGlobalColorMap() {
    ClearAll();
    NotifyChanged();
}

TGIFImage* TGIFGlobalColorMap::Image() const { return HeaderRef != nullptr ? HeaderRef->OwnerImage : nullptr; }

bool TGIFGlobalColorMap::SortByUse() {
    TGIFImage* image = Image();
    // Without frames each count would be 0, and sorting could drop the whole table as unused.
    if (image == nullptr || image->FrameList->Count() == 0) return false;
    return TGIFColorMap::SortByUse();
}

void TGIFGlobalColorMap::Warn(int severity, const std::string& message) {
    if (TGIFImage* image = Image()) image->Warn(this, severity, message);
}

void TGIFGlobalColorMap::CountUse(std::vector<TColorUse>& histogram) {
    TGIFImage* image = Image();
    if (image == nullptr) return;
    for (int i = 0; i < image->FrameList->Count(); ++i) {
        TGIFSubImage* frame = image->FrameList->FrameAt(i);
        if (frame->ActiveColors() == this) CountFrame(*frame, histogram);
    }
}

void TGIFGlobalColorMap::RemapPixels(const uint8_t map[256]) {
    TGIFImage* image = Image();
    if (image == nullptr) return;
    for (int i = 0; i < image->FrameList->Count(); ++i) {
        TGIFSubImage* frame = image->FrameList->FrameAt(i);
        // Frames that draw with another table must keep their indices.
        if (frame->ActiveColors() == this) RemapFrame(*frame, map);
    }
}

void TGIFGlobalColorMap::NotifyChanged() {
    if (TGIFImage* image = Image()) image->SetPalette(nullptr);
}

TGIFLocalColorMap::~TGIFLocalColorMap() {
    ClearAll();
    NotifyChanged();
}

void TGIFLocalColorMap::Warn(int severity, const std::string& message) {
    if (FrameRef != nullptr && FrameRef->OwnerImage != nullptr) FrameRef->OwnerImage->Warn(this, severity, message);
}

void TGIFLocalColorMap::CountUse(std::vector<TColorUse>& histogram) {
    if (FrameRef != nullptr) CountFrame(*FrameRef, histogram);
}

void TGIFLocalColorMap::RemapPixels(const uint8_t map[256]) {
    if (FrameRef != nullptr) RemapFrame(*FrameRef, map);
}

void TGIFLocalColorMap::NotifyChanged() {
    if (FrameRef != nullptr) FrameRef->SetFramePalette(nullptr);
}

}  // namespace gif
