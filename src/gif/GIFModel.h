// The in-memory GIF image: header (logical screen and global colours), an
// ordered list of frames, each with placement, local colours, one index byte
// per pixel and its extension blocks.
#pragma once

#include "gif/GIFColorMap.h"
#include "gif/GIFTypes.h"
#include "platform/Bytes.h"
#include "platform/Graphics.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace gif {

class TGIFImage;
class TGIFSubImage;
class TGIFGraphicControlExtension;

using TGIFWarning = std::function<void(platform::TObject* sender, int severity, const std::string& message)>;

// Base of the parts of an image.
class TGIFItem : public platform::TPersistent {
public:
    explicit TGIFItem(TGIFImage* owner) : OwnerImage(owner) {}
    std::string ClassName() const override { return "TGIFItem"; }

    TGIFImage* OwnerImage;  // not owned

    virtual int FormatVersion() const { return 1; }
    virtual void Warn(int severity, const std::string& message);
    virtual void SaveToStream(platform::TStream& stream) = 0;
    // Creates the named file and writes this item alone into it (a tool for
    // looking at one block; the page road writes whole images).
    void SaveToNamedFile(const std::string& name);
};

// An ordered list that owns its items.
class TGIFList : public platform::TPersistent {
public:
    explicit TGIFList(TGIFImage* owner) : OwnerImage(owner) {}
    // Frees the items front to back.
    ~TGIFList() override { ClearAll(); }
    std::string ClassName() const override { return "TGIFList"; }

    std::vector<std::unique_ptr<TGIFItem>> ItemList;
    TGIFImage* OwnerImage;  // not owned

    virtual void Warn(int severity, const std::string& message);
    virtual void SaveToStream(platform::TStream& stream);

    int Count() const { return int(ItemList.size()); }
    TGIFItem* Item(int index) const { return ItemList.at(size_t(index)).get(); }
    int Append(std::unique_ptr<TGIFItem> item);
    void RemoveAt(int index);
    // Takes the item out of the list without freeing it; the caller owns it.
    std::unique_ptr<TGIFItem> Detach(const TGIFItem* item);
    void ClearAll();
};

class TGIFImageList : public TGIFList {
public:
    using TGIFList::TGIFList;
    std::string ClassName() const override { return "TGIFImageList"; }
    TGIFSubImage* FrameAt(int index) const;
    void SaveToStream(platform::TStream& stream) override;
};

class TGIFExtension;

class TGIFExtensionList : public TGIFList {
public:
    using TGIFList::TGIFList;
    std::string ClassName() const override { return "TGIFExtensionList"; }
    TGIFExtension* ExtensionAt(int index) const;
    // Reads extension blocks as long as the stream holds them.
    void LoadFromStream(platform::TStream& stream, TGIFSubImage* parent);
};

// ---- header -------------------------------------------------------------------

class TGIFHeader : public TGIFItem {
public:
    explicit TGIFHeader(TGIFImage* owner);
    ~TGIFHeader() override = default;
    std::string ClassName() const override { return "TGIFHeader"; }

    // As stored in the file: width, height (16-bit LE), packed byte,
    // background colour index, pixel aspect ratio.
    std::array<uint8_t, 7> ScreenDescriptor{};
    std::unique_ptr<TGIFGlobalColorMap> GlobalColors;

    uint16_t LogicalWidth() const { return platform::Get16(&ScreenDescriptor[0]); }
    uint16_t LogicalHeight() const { return platform::Get16(&ScreenDescriptor[2]); }
    void SetLogicalWidth(uint16_t v) { platform::Put16(&ScreenDescriptor[0], v); }
    void SetLogicalHeight(uint16_t v) { platform::Put16(&ScreenDescriptor[2], v); }
    uint8_t& AspectRatio() { return ScreenDescriptor[6]; }

    void ClearAll();
    void Assign(const platform::TPersistent* source) override;
    int PixelBits() const { return GlobalColors->PixelBits(); }
    int ColorDepth() const { return PixelBits() - 1; }
    int FormatVersion() const override;
    ColorKey BackgroundColor();
    void RefreshPackedFields();
    void SaveToStream(platform::TStream& stream) override;
};

// ---- frame ----------------------------------------------------------------------

class TGIFSubImage : public TGIFItem {
public:
    explicit TGIFSubImage(TGIFImage* owner);
    std::string ClassName() const override { return "TGIFSubImage"; }

    // Declared in the order they must die, last first: the colour table's
    // last change notice still reaches PaletteCache and BitmapCache.
    std::unique_ptr<platform::TBitmap> BitmapCache;  // the bitmap the pixels came from
    bool MaskStale = true;                           // the drawing side's: rebuild the mask
    platform::PalettePtr PaletteCache;               // built for drawing
    std::unique_ptr<uint8_t[]> Pixels;               // width x height, top row first
    uint32_t PixelBytes = 0;
    std::unique_ptr<TGIFLocalColorMap> LocalColors;
    // As stored in the file: 0x2C, left, top, width, height (16-bit LE), packed.
    std::array<uint8_t, 10> Descriptor{};
    std::unique_ptr<TGIFExtensionList> ExtensionBlocks;
    bool IsTransparent = false;
    TGIFGraphicControlExtension* ControlBlock = nullptr;  // not owned

    void Assign(const platform::TPersistent* source) override;
    void ClearAll();

    int Left() const { return Field(1); }
    int Top() const { return Field(3); }
    int Width() const { return Field(5); }
    int Height() const { return Field(7); }
    void SetLeft(int v) { Place(v, Top(), Width(), Height()); }
    void SetTop(int v) { Place(Left(), v, Width(), Height()); }
    void SetWidth(int v) { Place(Left(), Top(), v, Height()); }
    void SetHeight(int v) { Place(Left(), Top(), Width(), v); }
    void Place(int left, int top, int width, int height);
    bool Interlaced() const { return (Descriptor[9] & 0x40) != 0; }
    void SetInterlaced(bool value) { Descriptor[9] = uint8_t(value ? Descriptor[9] | 0x40 : Descriptor[9] & ~0x40); }

    bool IsEmpty() const;
    // Zeroed unless the caller writes every pixel next.
    void AllocPixels(bool zeroed = true);
    void FreePixels();
    void EnsurePixels();
    uint8_t* RowStart(int y);
    uint8_t PixelAt(int x, int y);

    TGIFColorMap* ActiveColors() const;
    int PixelBits() const { return LocalColors->PixelBits(); }
    int ColorDepth() const { return PixelBits() - 1; }
    int FormatVersion() const override;

    void MakeBitmap();
    void DropBitmap() { BitmapCache.reset(); }
    void DropMask() { MaskStale = true; }  // the drawing side's mask
    void SetFramePalette(platform::PalettePtr palette);
    platform::HPALETTE Palette();

    void RefreshPackedFields();
    void SaveToStream(platform::TStream& stream) override;
    void EncodePixelData(platform::TStream& stream);

    // Transparency from a mask: non-zero mask pixels become transparent.
    void ApplyMask(platform::TBitmap& mask);
    void ApplyMaskHandle(platform::HBITMAP handle);
    void ApplyIconMask(const platform::TIcon& icon);
    void ApplyMetafileMask(const platform::TMetafile& metafile);

private:
    int Field(int at) const { return platform::Get16(&Descriptor[size_t(at)]); }
    void SetField(int at, int v) { platform::Put16(&Descriptor[size_t(at)], uint16_t(v)); }
    void CopyFrame(const TGIFSubImage& source);
    void ImportBitmap(platform::TBitmap& source);
    void ImportPicture(const platform::TGraphic& source);
    void ImportIndexed8(platform::TBitmap& bitmap, class TDIBReader& reader);
    void ImportIndexed4(platform::TBitmap& bitmap, class TDIBReader& reader);
    void ImportIndexed1(platform::TBitmap& bitmap, class TDIBReader& reader);
    void ImportPackedIndexes(platform::TBitmap& bitmap, class TDIBReader& reader);
    void ImportTrueColor(platform::TBitmap& bitmap, class TDIBReader& reader);
    void ReportRow(int y);
};

class TGIFTrailer : public TGIFItem {
public:
    using TGIFItem::TGIFItem;
    std::string ClassName() const override { return "TGIFTrailer"; }
    void SaveToStream(platform::TStream& stream) override;
};

// ---- extensions -------------------------------------------------------------------

class TGIFExtension : public TGIFItem {
public:
    explicit TGIFExtension(TGIFSubImage* frame);
    std::string ClassName() const override { return "TGIFExtension"; }

    TGIFSubImage* OwnerFrame;  // not owned

    int FormatVersion() const override { return 2; }
    virtual uint8_t ExtensionLabel() const = 0;
    // Writes 0x21, the label and the body.
    void SaveToStream(platform::TStream& stream) override;
    // Reads the body that follows the label.
    virtual void LoadFromStream(platform::TStream& stream) = 0;

protected:
    virtual void SaveBody(platform::TStream& stream) = 0;
};

class TGIFGraphicControlExtension : public TGIFExtension {
public:
    explicit TGIFGraphicControlExtension(TGIFSubImage* frame);
    ~TGIFGraphicControlExtension() override;
    std::string ClassName() const override { return "TGIFGraphicControlExtension"; }
    uint8_t ExtensionLabel() const override { return 0xF9; }

    // Block size 4, packed, delay (16-bit LE, 1/100 s), transparent index, 0.
    std::array<uint8_t, 6> Record{4, 0, 0, 0, 0, 0};

    bool Transparent() const { return (Record[1] & 0x01) != 0; }
    void SetTransparent(bool value);
    void SetDisposal(int value) { Record[1] = uint8_t((Record[1] & ~0x1C) | ((value & 7) << 2)); }
    uint16_t Delay() const { return platform::Get16(&Record[2]); }
    void SetDelay(uint16_t value) { platform::Put16(&Record[2], value); }
    uint8_t TransparentColorIndex() const { return Record[4]; }
    void SetTransparentColorIndex(int index);

    void LoadFromStream(platform::TStream& stream) override;

protected:
    void SaveBody(platform::TStream& stream) override;
};

class TGIFTextExtension : public TGIFExtension {
public:
    using TGIFExtension::TGIFExtension;
    std::string ClassName() const override { return "TGIFTextExtension"; }
    uint8_t ExtensionLabel() const override { return 0x01; }

    // Block size 12, grid left, top, width, height (16-bit), cell width,
    // cell height, foreground index, background index.
    std::array<uint8_t, 13> Record{12};
    std::vector<std::string> Text;

    void LoadFromStream(platform::TStream& stream) override;

protected:
    void SaveBody(platform::TStream& stream) override;
};

class TGIFCommentExtension : public TGIFExtension {
public:
    using TGIFExtension::TGIFExtension;
    std::string ClassName() const override { return "TGIFCommentExtension"; }
    uint8_t ExtensionLabel() const override { return 0xFE; }

    std::vector<std::string> Text;

    void LoadFromStream(platform::TStream& stream) override;

protected:
    void SaveBody(platform::TStream& stream) override;
};

class TGIFApplicationExtension : public TGIFExtension {
public:
    using TGIFExtension::TGIFExtension;
    std::string ClassName() const override { return "TGIFApplicationExtension"; }
    uint8_t ExtensionLabel() const override { return 0xFF; }

    // 8 bytes of name, 3 of authentication code.
    std::array<uint8_t, 11> Identifier{};

    virtual void WriteAppData(platform::TStream& stream) = 0;
    virtual void ReadAppData(platform::TStream& stream) = 0;
    void LoadFromStream(platform::TStream& stream) override;
    void SetIdentifier(const std::string& text);

protected:
    void SaveBody(platform::TStream& stream) override;
};

// One raw data sub-block: a size byte (0 to 255) and that many bytes.
struct TGIFBlock {
    std::vector<uint8_t> Data;
};

class TGIFUnknownAppExtension : public TGIFApplicationExtension {
public:
    using TGIFApplicationExtension::TGIFApplicationExtension;
    std::string ClassName() const override { return "TGIFUnknownAppExtension"; }
    std::vector<TGIFBlock> Blocks;
    void WriteAppData(platform::TStream& stream) override;
    void ReadAppData(platform::TStream& stream) override;
};

class TGIFAppExtNSLoop : public TGIFApplicationExtension {
public:
    explicit TGIFAppExtNSLoop(TGIFSubImage* frame);
    std::string ClassName() const override { return "TGIFAppExtNSLoop"; }
    uint16_t Loops = 0;
    uint32_t BufferSize = 0;
    void WriteAppData(platform::TStream& stream) override;
    void ReadAppData(platform::TStream& stream) override;
};

// Registries of the reading side: extension classes by label, application
// extension classes by identifier. Built on first use.
using TExtensionFactory = std::function<std::unique_ptr<TGIFExtension>(TGIFSubImage*)>;
const TExtensionFactory* TExtensionList(uint8_t label);
const TExtensionFactory* TAppExtensionList(const std::string& identifier);

// Writes text lines as sub-blocks of at most 255 bytes, then a terminator.
void WriteTextBlocks(platform::TStream& stream, const std::vector<std::string>& lines);

// ---- image ------------------------------------------------------------------------

class TGIFImage : public platform::TGraphic {
public:
    TGIFImage();
    std::string ClassName() const override { return "TGIFImage"; }

    // Declared in the order they must die, last first: the frames, then
    // the header, whose global colours' last change notice drops
    // PaletteCache.
    bool Drawing = false;  // set while the image draws itself: the drawing side's
    bool InPaletteQuery = false;
    platform::PalettePtr PaletteCache;  // built for drawing
    std::unique_ptr<TGIFHeader> ScreenHeader;
    std::unique_ptr<TGIFImageList> FrameList;
    uint16_t DisplayOptions = DefaultDisplayOptions;
    TColorReduction ReductionMethod = DefaultReductionMethod;
    int32_t PaletteBits = DefaultPaletteBits;
    TDitherMode DitherMethod = DefaultDitherMethod;
    TGIFEncoderKind EncoderKind = DefaultEncoderKind;  // EncodeRLE, or any other value: LZW
    TGIFWarning WarningHandler;
    uint8_t PainterPriority = DefaultPainterPriority;
    int32_t AnimationPercent = DefaultAnimationPercent;
    int32_t PinnedFrame = -1;
    ColorKey BackdropColor = clNone;

    void Assign(const platform::TPersistent* source) override;
    void AssignTo(platform::TPersistent* dest) const override;
    int AddFrame(std::unique_ptr<TGIFSubImage> frame);
    int AddFrame(const platform::TPersistent* item);
    void ClearAll();
    void StartNew() { ClearAll(); }

    bool Empty() const override { return FrameList->Count() == 0; }
    int Width() const override { return ScreenHeader->LogicalWidth(); }
    int Height() const override { return ScreenHeader->LogicalHeight(); }
    void SetWidth(int value) override;
    void SetHeight(int value) override;

    TGIFImageList& Images() const { return *FrameList; }
    int FormatVersion() const;
    int PixelBits() const;
    int ColorDepth() const;
    ColorKey BackgroundColor() { return ScreenHeader->BackgroundColor(); }

    platform::HPALETTE Palette() override;
    // A copy of the palette's entries becomes PaletteCache; none drops it.
    void SetPalette(platform::HPALETTE palette) override;

    virtual void Warn(platform::TObject* sender, int severity, const std::string& message);

    void SaveToStream(platform::TStream& stream) override;
    // Draws the first frame through its colour table.
    void Draw(platform::TCanvas& canvas, const platform::TRect& rect) const override;

private:
    void CopyImage(const TGIFImage& source);
};

// Registers TGIFImage with the picture holder ("GIF", "GIF Image") and the
// clipboard; done once at start-up, undone at exit.
extern bool PaletteDisplay;
unsigned GIFClipboardFormat();

}  // namespace gif
