// A platform picture becomes a GIF frame: size, colours brought down to at
// most 256, colour table and pixel buffer, and transparency from a mask.
#include "gif/ColorReduction.h"
#include "gif/DIB.h"
#include "gif/GIFModel.h"

#include <algorithm>
#include <cstring>

namespace gif {

using platform::IsIndexed;
using platform::TBitmap;
using platform::TProgressStage;
using platform::TRect;

namespace {

// The way in for pictures that can draw themselves. The size is set before drawing, so the canvas
// holds the whole picture.
void RenderToBitmap(TBitmap& bitmap, const platform::TGraphic& picture) {
    bitmap.SetHeight(picture.Height());
    bitmap.SetWidth(picture.Width());
    bitmap.SetPixelFormat(platform::pf24bit);
    bitmap.Canvas().Draw(0, 0, picture);
}

}  // namespace

// Reports on every 32nd row to keep callbacks few: a frame of 100 rows reports at rows 0, 32, 64
// and 96. A frame without an owner reports nothing.
void TGIFSubImage::ReportRow(int y) {
    if (y % 32 == 0 && OwnerImage != nullptr)
        OwnerImage->Progress(this, TProgressStage::psRunning, Percent(y, Height()), false, TRect{},
                             sProgressConverting);
}

// Replaces the frame's content with source; an empty source leaves it cleared. BitmapCache gets an
// indexed copy, or the reduced picture, and the Import... methods fill Pixels and LocalColors from
// it. The source may come back converted to 24 bits per pixel, because the reduction can change
// its format.
void TGIFSubImage::ImportBitmap(TBitmap& source) {
    ClearAll();
    if (source.Empty()) return;
    SetWidth(source.Width());
    SetHeight(source.Height());
    if (IsIndexed(source.PixelFormat())) {
        MakeBitmap();
        BitmapCache->Assign(&source);
    } else {
        // A frame outside an image has no settings to follow and uses the defaults.
        const TColorReduction reduction = OwnerImage != nullptr ? OwnerImage->ReductionMethod : DefaultReductionMethod;
        const TDitherMode dither = OwnerImage != nullptr ? OwnerImage->DitherMethod : DefaultDitherMethod;
        const int32_t bits = OwnerImage != nullptr ? OwnerImage->PaletteBits : DefaultPaletteBits;
        BitmapCache = ReduceToPalette(source, reduction, dither, bits, nullptr);
    }
    AllocPixels(false);  // every import below writes every pixel

    auto report = [this](TProgressStage stage, uint8_t percent) {
        if (OwnerImage != nullptr)
            OwnerImage->Progress(this, stage, percent, stage == TProgressStage::psEnding && OwnerImage->PaletteModified,
                                 TRect{}, sProgressConverting);
    };
    // Reported once the reduction is done. From here on both ways out send psEnding, with 100 on
    // success and 0 on failure.
    report(TProgressStage::psStarting, 0);
    try {
        const platform::TPixelFormat cached = BitmapCache->PixelFormat();
        // A reduction that keeps true colour leaves 24 bits, which ImportTrueColor reads; a cached
        // format that is neither indexed nor 24-bit is read as 24-bit too.
        const platform::TPixelFormat format =
            IsIndexed(cached) || cached == platform::pf24bit ? cached : platform::pf24bit;
        {
            TDIBReader reader(*BitmapCache, format);
            switch (format) {
                case platform::pf8bit: ImportIndexed8(*BitmapCache, reader); break;
                case platform::pf4bit: ImportIndexed4(*BitmapCache, reader); break;
                case platform::pf1bit: ImportIndexed1(*BitmapCache, reader); break;
                default: ImportTrueColor(*BitmapCache, reader);
            }
        }
        // Comes after the import, because the mask overwrites finished pixels and adds an entry to
        // the filled colour table.
        if (source.Transparent()) ApplyMaskHandle(source.MaskHandle());
    } catch (...) {
        if (Pixels != nullptr) std::memset(Pixels.get(), 0, PixelBytes);  // no undefined bytes left behind
        report(TProgressStage::psEnding, 0);
        throw;
    }
    report(TProgressStage::psEnding, 100);
}

// The indices are taken over unchanged, so the table must keep the bitmap's own order. A
// device-dependent bitmap has its colours in the logical palette, a DIB section in its own colour
// table.
void TGIFSubImage::ImportIndexed8(TBitmap& bitmap, TDIBReader& reader) {
    if (bitmap.HandleType() == platform::bmDDB)
        LocalColors->LoadFromPalette(bitmap.Palette());
    else
        LocalColors->LoadFromDIBSection(bitmap.Canvas().Handle());
    const int width = Width();
    for (int y = 0; y < Height(); ++y) {
        ReportRow(y);
        // Copied row by row because DIB rows are padded to four bytes and Pixels is not: a width
        // of 5 takes 8 bytes there and 5 here. The size_t product keeps large offsets from
        // overflowing int.
        std::memcpy(Pixels.get() + size_t(y) * size_t(width), reader.RowAddress(y), size_t(width));
    }
}

void TGIFSubImage::ImportIndexed4(TBitmap& bitmap, TDIBReader& reader) { ImportPackedIndexes(bitmap, reader); }

void TGIFSubImage::ImportIndexed1(TBitmap& bitmap, TDIBReader& reader) { ImportPackedIndexes(bitmap, reader); }

// Several pixels to the byte: the logical palette's colours, each pixel's
// index unpacked as the platform bitmap stores it.
void TGIFSubImage::ImportPackedIndexes(TBitmap& bitmap, TDIBReader& reader) {
    LocalColors->LoadFromPalette(bitmap.Palette());
    const platform::TPixelFormat format = bitmap.PixelFormat();
    const int width = Width();
    for (int y = 0; y < Height(); ++y) {
        ReportRow(y);
        const uint8_t* row = reader.RowAddress(y);
        uint8_t* out = Pixels.get() + size_t(y) * size_t(width);
        for (int x = 0; x < width; ++x) out[x] = uint8_t(platform::PixelIndex(format, row, x));
    }
}

// Exact colours, in the order of their first appearance. An 8-slot ring of
// recent colours spares most pixels the linear table search.
void TGIFSubImage::ImportTrueColor(TBitmap&, TDIBReader& reader) {
    // An index of -1 marks a slot not yet used, which ends the search of the ring.
    struct Slot {
        uint32_t color = 0;
        int index = -1;
    };
    Slot recent[8];
    int last = 0;
    const int width = Width();
    for (int y = 0; y < Height(); ++y) {
        ReportRow(y);
        const uint8_t* row = reader.RowAddress(y);
        uint8_t* out = Pixels.get() + size_t(y) * size_t(width);
        for (int x = 0; x < width; ++x) {
            // Blue is the lowest byte: blue 10, green 20, red 30 give 0x1E140A.
            const uint32_t key =
                uint32_t(row[3 * x]) | (uint32_t(row[3 * x + 1]) << 8) | (uint32_t(row[3 * x + 2]) << 16);
            int index = -1;
            // Searches from the last slot hit or filled backwards, since (j + 7) % 8 is j - 1
            // around the ring, until a match, an empty slot or a full circle.
            for (int j = last;;) {
                if (recent[j].index == -1) break;
                if (recent[j].color == key) {
                    index = recent[j].index;
                    last = j;
                    break;
                }
                j = (j + 7) % 8;
                if (j == last) break;
            }
            if (index < 0) {
                // A miss in the ring does not mean a new colour, so the table decides. The ring is
                // only a shortcut: after a hit moves last back, the next miss overwrites the slot
                // after it, even if that one is newer than others.
                index = LocalColors->FindOrAppend(key);
                last = (last + 1) % 8;
                recent[last] = Slot{key, index};
            }
            out[x] = uint8_t(index);
        }
    }
    // The entries were stored as (blue, green, red); turn them round.
    for (int i = 0; i < LocalColors->EntryCount; ++i)
        std::swap(LocalColors->Entries[size_t(i) * 3], LocalColors->Entries[size_t(i) * 3 + 2]);
}

// ---- transparency -------------------------------------------------------------------

void TGIFSubImage::ApplyMaskHandle(platform::HBITMAP handle) {
    // No mask leaves the frame opaque.
    if (handle == nullptr) return;
    TBitmap mask;
    mask.Assign(handle);
    ApplyMask(mask);
}

// Gives the pixels under non-zero mask bytes a table entry of their own and names that entry in a
// graphic control extension. Sorting comes first, since a later sort could move the entry whose
// index the pixels and the extension hold.
void TGIFSubImage::ApplyMask(TBitmap& mask) {
    LocalColors->SortByUse();
    // An empty table has no pixels to mask, and a full one has no index left that fits a byte; the
    // frame then stays opaque.
    if (LocalColors->EntryCount == 0 || LocalColors->EntryCount == 256) return;
    const int t = LocalColors->AppendColor(0);
    TDIBReader reader(mask, platform::pf8bit);
    bool any = false;
    // Only the common area is masked: with a 16 x 16 mask on a 32 x 32 frame the rest stays
    // opaque.
    const int rows = std::min(mask.Height(), Height()), columns = std::min(mask.Width(), Width());
    for (int y = 0; y < rows; ++y) {
        const uint8_t* maskRow = reader.RowAddress(y);
        uint8_t* row = RowStart(y);
        for (int x = 0; x < columns; ++x)
            if (maskRow[x] != 0) {
                row[x] = uint8_t(t);
                any = true;
            }
    }
    if (!any) {
        // The mask hid nothing, so the added entry goes again and no extension is written.
        LocalColors->RemoveEntry(t);
        return;
    }
    auto control = std::make_unique<TGIFGraphicControlExtension>(this);
    control->SetTransparent(true);
    control->SetTransparentColorIndex(t);
    ExtensionBlocks->Append(std::move(control));
}

// When the icon gives no mask, the frame is left as imported.
void TGIFSubImage::ApplyIconMask(const platform::TIcon& icon) {
    platform::HBITMAP mask = nullptr;
    if (icon.GetIconInfo(mask)) ApplyMaskHandle(mask);
}

// A metafile carries no mask, so one is found by drawing it on white and on black and combining
// both with XOR. A covered red pixel is the same in both and gives 0; an uncovered one gives 255
// XOR 0 = 255 in each component, which ApplyMask takes as transparent.
void TGIFSubImage::ApplyMetafileMask(const platform::TMetafile& metafile) {
    TBitmap white, black;
    for (auto [bitmap, color] : {std::pair{&white, platform::clWhite}, std::pair{&black, platform::clBlack}}) {
        bitmap->SetHeight(metafile.Height());
        bitmap->SetWidth(metafile.Width());
        bitmap->SetPixelFormat(platform::pf24bit);
        bitmap->Canvas().BrushColor = color;
        bitmap->Canvas().FillRect(bitmap->Canvas().ClipRect());
        bitmap->Canvas().Draw(0, 0, metafile);
    }
    // Uncovered pixels come out white, covered ones black.
    white.Canvas().CopyMode = platform::cmSrcInvert;
    white.Canvas().Draw(0, 0, black);
    ApplyMask(white);
}

// ---- other pictures -----------------------------------------------------------------

void TGIFSubImage::ImportPicture(const platform::TGraphic& source) {
    // Cleared here as well as in ImportBitmap, because an empty source returns before reaching it.
    ClearAll();
    if (source.Empty()) return;
    TBitmap temporary;
    const auto* icon = dynamic_cast<const platform::TIcon*>(&source);
    const auto* metafile = dynamic_cast<const platform::TMetafile*>(&source);
    // Icons and metafiles are drawn first and assigned only if that throws; other pictures go the
    // opposite way. An exception from the second attempt reaches the caller.
    if (icon != nullptr || metafile != nullptr) {
        try {
            RenderToBitmap(temporary, source);
        } catch (const platform::Exception&) {
            temporary.Assign(&source);
        }
    } else {
        try {
            temporary.Assign(&source);
        } catch (const platform::Exception&) {
            RenderToBitmap(temporary, source);
        }
    }
    ImportBitmap(temporary);
    // The masks come from the original picture, as the 24-bit rendering does not keep which pixels
    // were left uncovered. They need the pixels and colour table ImportBitmap has just made.
    if (icon != nullptr) ApplyIconMask(*icon);
    if (metafile != nullptr) ApplyMetafileMask(*metafile);
}

}  // namespace gif
