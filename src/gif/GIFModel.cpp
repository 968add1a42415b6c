// The image model: lists, header, frames, extensions and the image itself.
// Writing is in GIFFileWriter.cpp, bitmap import in BitmapImport.cpp.
#include "gif/GIFModel.h"

#include "platform/ScopeGuard.h"

#include <algorithm>
#include <cstring>

namespace gif {

using platform::TPersistent;
using platform::TProgressStage;
using platform::TRect;

// ---- TGIFItem ---------------------------------------------------------------------

void TGIFItem::Warn(int severity, const std::string& message) {
    if (OwnerImage != nullptr) OwnerImage->Warn(this, severity, message);
}

void TGIFItem::SaveToNamedFile(const std::string& name) {
    platform::TFileStream stream(name, platform::TFileStream::fmCreate);
    SaveToStream(stream);
    stream.Close();
}

// ---- TGIFList ---------------------------------------------------------------------

void TGIFList::Warn(int severity, const std::string& message) {
    if (OwnerImage != nullptr) OwnerImage->Warn(this, severity, message);
}

void TGIFList::SaveToStream(platform::TStream& stream) {
    for (auto& item : ItemList) item->SaveToStream(stream);
}

// Takes ownership of the item. The index returned holds only until an item before it is removed.
int TGIFList::Append(std::unique_ptr<TGIFItem> item) {
    ItemList.push_back(std::move(item));
    return Count() - 1;
}

void TGIFList::RemoveAt(int index) {
    (void)ItemList.at(size_t(index));  // out of range throws, as a lookup would
    ItemList.erase(ItemList.begin() + index);
}

// Finds the item by address and hands it to the caller alive, or returns null if it is not in this
// list.
std::unique_ptr<TGIFItem> TGIFList::Detach(const TGIFItem* item) {
    for (auto it = ItemList.begin(); it != ItemList.end(); ++it)
        if (it->get() == item) {
            // Moved out before the slot is erased; erasing first would destroy the item.
            std::unique_ptr<TGIFItem> taken = std::move(*it);
            ItemList.erase(it);
            return taken;
        }
    return nullptr;
}

// Removing from the front destroys the items in list order.
void TGIFList::ClearAll() {
    while (!ItemList.empty()) RemoveAt(0);
}

// The cast is unchecked, so a frame list must hold nothing but TGIFSubImage items. ExtensionAt
// relies on the same rule for its own class.
TGIFSubImage* TGIFImageList::FrameAt(int index) const { return static_cast<TGIFSubImage*>(Item(index)); }

TGIFExtension* TGIFExtensionList::ExtensionAt(int index) const { return static_cast<TGIFExtension*>(Item(index)); }

// ---- TGIFHeader -------------------------------------------------------------------

TGIFHeader::TGIFHeader(TGIFImage* owner) : TGIFItem(owner), GlobalColors(std::make_unique<TGIFGlobalColorMap>(this)) {
    ClearAll();
}

void TGIFHeader::ClearAll() {
    GlobalColors->ClearAll();
    ScreenDescriptor.fill(0);
}

// Another header brings its table and its descriptor. A bare colour map brings only the table, and
// the descriptor is zeroed, so the logical screen size goes back to 0 as well.
void TGIFHeader::Assign(const TPersistent* source) {
    if (const auto* header = dynamic_cast<const TGIFHeader*>(source)) {
        if (header == this) return;
        GlobalColors->Assign(header->GlobalColors.get());
        ScreenDescriptor = header->ScreenDescriptor;
    } else if (const auto* map = dynamic_cast<const TGIFColorMap*>(source)) {
        ClearAll();
        GlobalColors->Assign(map);
    } else {
        TGIFItem::Assign(source);
    }
}

// 2 stands for GIF89a and 1 for GIF87a. A sorted table and the pixel aspect ratio in byte 6 belong
// to the later format, so either one asks for it.
int TGIFHeader::FormatVersion() const { return GlobalColors->IsOptimized || ScreenDescriptor[6] != 0 ? 2 : 1; }

ColorKey TGIFHeader::BackgroundColor() { return GlobalColors->ColorAt(ScreenDescriptor[5]); }

// ---- TGIFSubImage -----------------------------------------------------------------

TGIFSubImage::TGIFSubImage(TGIFImage* owner)
    : TGIFItem(owner),
      LocalColors(std::make_unique<TGIFLocalColorMap>(this)),
      ExtensionBlocks(std::make_unique<TGIFExtensionList>(owner)) {
    Descriptor.fill(0);
    // The image separator is kept as byte 0 of the descriptor, so saving writes all ten bytes at
    // once and the position and size fields start at byte 1.
    Descriptor[0] = 0x2C;
}

// The extensions go first: the destructor of a control extension still writes to this frame's
// IsTransparent and ControlBlock, which are then reset below.
void TGIFSubImage::ClearAll() {
    ExtensionBlocks->ClearAll();
    LocalColors->ClearAll();
    FreePixels();
    SetHeight(0);
    SetWidth(0);
    IsTransparent = false;
    ControlBlock = nullptr;
    DropBitmap();
    DropMask();
}

void TGIFSubImage::Place(int left, int top, int width, int height) {
    // The frame and the logical screen that must hold it live in 16-bit fields.
    for (int v : {left, top, width, height})
        if (v < 0 || v > kMaxGIFSide) throw GIFException(sFrameTooLarge);
    // Each value may fit while the sum does not: left 40000 with width 30000 ends at 70000, beyond
    // 16 bits. All checks come before the first SetField, so a refused call leaves the frame as it
    // was.
    if (left + width > kMaxGIFSide || top + height > kMaxGIFSide) throw GIFException(sFrameTooLarge);
    // Compared before the fields are overwritten. A frame that only moves keeps its pixels and
    // cached bitmap, while a new size drops them and allocates a fresh buffer.
    const bool sizeChanged = width != Width() || height != Height();
    SetField(1, left);
    SetField(3, top);
    SetField(5, width);
    SetField(7, height);
    if (sizeChanged) {
        DropBitmap();
        DropMask();
        FreePixels();
        AllocPixels();
    }
    if (OwnerImage == nullptr) return;
    bool warned = false;
    if (OwnerImage->Width() < left + width) {
        // A screen still 0 wide is simply sized by this frame, without a warning; one that already
        // has a width is enlarged with a warning.
        if (OwnerImage->Width() > 0) {
            Warn(1, sWidthTooSmall);
            warned = true;
        }
        // SetWidth checks the frames in the list, which may include this one. Its new fields are
        // already stored and its right edge equals the new width, so it passes.
        OwnerImage->SetWidth(left + width);
    }
    if (OwnerImage->Height() < top + height) {
        if (OwnerImage->Height() > 0) {
            Warn(1, sHeightTooSmall);
            warned = true;
        }
        OwnerImage->SetHeight(top + height);
    }
    // Sent once for the call, after the warnings about the single sides.
    if (warned) Warn(1, sScreenSizeExceeded);
}

bool TGIFSubImage::IsEmpty() const { return Pixels == nullptr || PixelBytes == 0 || Width() == 0 || Height() == 0; }

void TGIFSubImage::AllocPixels(bool zeroed) {
    FreePixels();
    // The casts come before the product because an int would overflow. Unsigned 32 bits are enough
    // for two 16-bit sides: 65535 * 65535 is 4294836225, just below 2 to the power 32.
    const uint32_t size = uint32_t(Width()) * uint32_t(Height());
    if (size == 0) return;
    try {
        // Without zeroing the bytes are indeterminate, so the caller must write each pixel before
        // anything reads the buffer.
        Pixels = zeroed ? std::make_unique<uint8_t[]>(size) : std::make_unique_for_overwrite<uint8_t[]>(size);
    } catch (const std::bad_alloc&) {
        throw platform::EOutOfMemory("Out of memory");
    }
    // Set only once the memory is there, so a failed allocation leaves a null buffer with a count
    // of 0, which IsEmpty reports as empty.
    PixelBytes = size;
}

void TGIFSubImage::FreePixels() {
    Pixels.reset();
    PixelBytes = 0;
}

void TGIFSubImage::EnsurePixels() {
    if (Pixels == nullptr) AllocPixels();
    // AllocPixels returns without a buffer when either side is 0, so a frame without an area ends
    // here rather than with a null pointer in the caller.
    if (PixelBytes == 0) throw GIFException(sImageEmpty);
}

uint8_t* TGIFSubImage::RowStart(int y) {
    if (y < 0 || y >= Height()) throw GIFException(sInvalidPixelCoordinates);
    EnsurePixels();
    // Rows lie one after another with no padding: at width 100, row 3 starts at byte 300.
    return Pixels.get() + size_t(y) * size_t(Width());
}

uint8_t TGIFSubImage::PixelAt(int x, int y) {
    if (x < 0 || x >= Width()) throw GIFException(sInvalidPixelCoordinates);
    // Only x is checked here; RowStart checks y. It may also allocate the buffer, which is why a
    // mere read is not const.
    return RowStart(y)[x];
}

// The local table wins, then the image's global one. If both are empty the empty local table is
// returned instead of null, so callers test EntryCount, not the pointer.
TGIFColorMap* TGIFSubImage::ActiveColors() const {
    if (LocalColors->EntryCount > 0) return LocalColors.get();
    if (OwnerImage != nullptr && OwnerImage->ScreenHeader->GlobalColors->EntryCount > 0)
        return OwnerImage->ScreenHeader->GlobalColors.get();
    return LocalColors.get();
}

// A sorted local table already needs GIF89a; otherwise the most demanding extension decides,
// starting from 1 for GIF87a.
int TGIFSubImage::FormatVersion() const {
    if (LocalColors->IsOptimized) return 2;
    int version = 1;
    for (const auto& extension : ExtensionBlocks->ItemList) version = std::max(version, extension->FormatVersion());
    return version;
}

void TGIFSubImage::MakeBitmap() { BitmapCache = std::make_unique<platform::TBitmap>(); }

void TGIFSubImage::SetFramePalette(platform::PalettePtr palette) {
    if (palette == PaletteCache) {
        (void)palette.release();  // the same handle: one owner is enough
        return;
    }
    PaletteCache = std::move(palette);
    // The cached bitmap still carries the former palette, so it is dropped and the image told to
    // redraw. Without a cached bitmap there is nothing to refresh.
    if (BitmapCache && BitmapCache->Palette() != PaletteCache.get() && OwnerImage != nullptr) {
        DropBitmap();
        OwnerImage->PaletteModified = true;
        OwnerImage->Changed();
    }
}

// Asks the cache, then the local table, then the image. The image may in turn ask its first frame,
// and its InPaletteQuery flag stops that circle. The handle returned stays owned by the cache it
// came from.
platform::HPALETTE TGIFSubImage::Palette() {
    if (PaletteCache != nullptr) return PaletteCache.get();
    if (LocalColors->EntryCount > 0) {
        PaletteCache = LocalColors->MakePalette();
        return PaletteCache.get();
    }
    return OwnerImage != nullptr ? OwnerImage->Palette() : nullptr;
}

// The order of the tests matters: TBitmap comes before TGraphic so that a bitmap goes through
// ImportBitmap and not the general ImportPicture. Assigning a frame to itself does nothing, as
// CopyFrame would clear it first.
void TGIFSubImage::Assign(const TPersistent* source) {
    if (source == nullptr) {
        ClearAll();
    } else if (source == this) {
    } else if (const auto* frame = dynamic_cast<const TGIFSubImage*>(source)) {
        CopyFrame(*frame);
    } else if (auto* bitmap = dynamic_cast<const platform::TBitmap*>(source)) {
        // The import converts the source bitmap to 24 bits per pixel in
        // place (the reduction reads it through its scan lines), so the
        // source is not const here.
        ImportBitmap(const_cast<platform::TBitmap&>(*bitmap));
    } else if (const auto* graphic = dynamic_cast<const platform::TGraphic*>(source)) {
        ImportPicture(*graphic);
    } else if (const auto* picture = dynamic_cast<const platform::TPicture*>(source)) {
        // Goes through the same choice again with the graphic held inside; a null graphic clears
        // the frame.
        Assign(picture->Graphic());
    } else {
        TGIFItem::Assign(source);
    }
}

void TGIFSubImage::CopyFrame(const TGIFSubImage& source) {
    ClearAll();
    if (source.IsEmpty()) return;
    // Carries position, size and flags, and must be in place before AllocPixels, which takes the
    // size from it.
    Descriptor = source.Descriptor;
    // Copied by hand because reading a control extension back fills its Record but does not set
    // this flag. It must follow ClearAll, which resets it.
    IsTransparent = source.IsTransparent;
    AllocPixels();
    std::memcpy(Pixels.get(), source.Pixels.get(), std::min(PixelBytes, source.PixelBytes));
    LocalColors->Assign(source.LocalColors.get());
    // Writing the extensions to memory and reading them back builds new objects that belong to
    // this frame. The first new control extension enters itself as ControlBlock in its
    // constructor, so no pointer into the source is left.
    platform::TMemoryStream stream;
    source.ExtensionBlocks->SaveToStream(stream);
    // Writing left the position at the end, where LoadFromStream would find no byte and leave the
    // list empty.
    stream.SetPosition(0);
    ExtensionBlocks->LoadFromStream(stream, this);
    if (source.BitmapCache) {
        MakeBitmap();
        BitmapCache->Assign(source.BitmapCache.get());
    }
}

// ---- extensions -------------------------------------------------------------------

TGIFExtension::TGIFExtension(TGIFSubImage* frame)
    : TGIFItem(frame != nullptr ? frame->OwnerImage : nullptr), OwnerFrame(frame) {}

TGIFGraphicControlExtension::TGIFGraphicControlExtension(TGIFSubImage* frame) : TGIFExtension(frame) {
    // The first control extension of a frame is the one Draw consults; later ones do not replace
    // it.
    if (frame != nullptr && frame->ControlBlock == nullptr) frame->ControlBlock = this;
}

TGIFGraphicControlExtension::~TGIFGraphicControlExtension() {
    // Takes back what this object gave the frame. Without it ControlBlock would point to freed
    // memory, and the frame would count as transparent with no index to go by.
    if (OwnerFrame == nullptr) return;
    if (Transparent()) OwnerFrame->IsTransparent = false;
    if (OwnerFrame->ControlBlock == this) OwnerFrame->ControlBlock = nullptr;
}

void TGIFGraphicControlExtension::SetTransparent(bool value) {
    // Only bit 0 changes, because the same byte holds the disposal method and the user input flag:
    // 0x08 becomes 0x09 and goes back to 0x08. The frame's own flag is kept in step.
    Record[1] = uint8_t(value ? Record[1] | 0x01 : Record[1] & ~0x01);
    if (OwnerFrame != nullptr) OwnerFrame->IsTransparent = value;
}

void TGIFGraphicControlExtension::SetTransparentColorIndex(int index) {
    if (OwnerFrame != nullptr) {
        const TGIFColorMap* colors = OwnerFrame->ActiveColors();
        // Checked only against a table that has colours: index 20 with 16 colours gives a warning
        // and becomes 0. With an empty table the index is stored unchecked, cut to a byte.
        if (colors->EntryCount > 0 && index >= colors->EntryCount) {
            Warn(1, sInvalidColor);
            index = 0;
        }
    }
    Record[4] = uint8_t(index);
}

TGIFAppExtNSLoop::TGIFAppExtNSLoop(TGIFSubImage* frame) : TGIFApplicationExtension(frame) {
    SetIdentifier("NETSCAPE2.0");
}

void TGIFApplicationExtension::SetIdentifier(const std::string& text) {
    // The zero fill pads a shorter text; a longer one is cut at 11 bytes.
    Identifier.fill(0);
    std::copy_n(text.begin(), std::min<size_t>(text.size(), 11), Identifier.begin());
}

namespace {

template <typename Extension>
std::unique_ptr<TGIFExtension> MakeExtension(TGIFSubImage* frame) {
    return std::make_unique<Extension>(frame);
}

}  // namespace

const TExtensionFactory* TExtensionList(uint8_t label) {
    // Built on the first call and constant from then on, so the pointers handed out stay valid.
    // The entry for 0xFF is the fallback for application extensions that TAppExtensionList does
    // not know.
    static const std::vector<std::pair<uint8_t, TExtensionFactory>> registry = {
        {0x01, MakeExtension<TGIFTextExtension>},
        {0xF9, MakeExtension<TGIFGraphicControlExtension>},
        {0xFE, MakeExtension<TGIFCommentExtension>},
        {0xFF, MakeExtension<TGIFUnknownAppExtension>},
    };
    for (const auto& [key, factory] : registry)
        if (key == label) return &factory;
    return nullptr;
}

const TExtensionFactory* TAppExtensionList(const std::string& identifier) {
    static const TExtensionFactory loop = MakeExtension<TGIFAppExtNSLoop>;
    // Both names are exactly 11 characters, so the 11 identifier bytes are compared whole. They
    // share one class because their data has the same layout.
    if (identifier == "NETSCAPE2.0" || identifier == "ANIMEXTS1.0") return &loop;
    return nullptr;
}

// ---- TGIFImage --------------------------------------------------------------------

bool PaletteDisplay = false;  // our screens are 32 bits per pixel

namespace {

struct Registration {
    Registration() {
        platform::TPicture::RegisterFileFormat("GIF", "GIF Image", [] { return std::make_unique<TGIFImage>(); });
        format = platform::RegisterClipboardFormat("GIF Image");
    }
    ~Registration() { platform::TPicture::UnregisterFileFormat("GIF"); }
    unsigned format = 0;
};

Registration& TheRegistration() {
    // Built on first use, so GIFClipboardFormat also works from another static initialiser that
    // runs before this file's own.
    static Registration registration;
    return registration;
}

// Registered when the library is loaded, before main runs, so that the
// picture holder knows GIF files from the start.
const bool registered = (TheRegistration(), true);

}  // namespace

unsigned GIFClipboardFormat() { return TheRegistration().format; }

TGIFImage::TGIFImage()
    : ScreenHeader(std::make_unique<TGIFHeader>(this)), FrameList(std::make_unique<TGIFImageList>(this)) {
    StartNew();
}

void TGIFImage::ClearAll() {
    FrameList->ClearAll();
    ScreenHeader->GlobalColors->ClearAll();
    ScreenHeader->SetLogicalHeight(0);
    ScreenHeader->SetLogicalWidth(0);
    // This counts colour depths over the frames and the table, so it has to come after both are
    // cleared, or the old image would still show in the packed byte.
    ScreenHeader->RefreshPackedFields();
    SetPalette(nullptr);
}

void TGIFImage::SetWidth(int value) {
    if (value < 0 || value > kMaxGIFSide) throw GIFException(sImageTooLarge);
    for (int i = 0; i < FrameList->Count(); ++i) {
        const TGIFSubImage* frame = FrameList->FrameAt(i);
        // The screen must reach the right edge of each frame: one at left 10 with width 50 refuses
        // 59 and accepts 60. SetHeight keeps the same rule for the bottom edge.
        if (value < frame->Left() + frame->Width()) throw GIFException(sWidthTooSmall);
    }
    if (value != Width()) {
        ScreenHeader->SetLogicalWidth(uint16_t(value));
        Changed();
    }
}

void TGIFImage::SetHeight(int value) {
    if (value < 0 || value > kMaxGIFSide) throw GIFException(sImageTooLarge);
    for (int i = 0; i < FrameList->Count(); ++i) {
        const TGIFSubImage* frame = FrameList->FrameAt(i);
        if (value < frame->Top() + frame->Height()) throw GIFException(sHeightTooSmall);
    }
    if (value != Height()) {
        ScreenHeader->SetLogicalHeight(uint16_t(value));
        Changed();
    }
}

// Returns 0 when there are no frames, which makes the header refuse to save. The loop stops at 2,
// as no higher version exists.
int TGIFImage::FormatVersion() const {
    int version = 0;
    for (int i = 0; i < FrameList->Count() && version < 2; ++i)
        version = std::max(version, FrameList->FrameAt(i)->FormatVersion());
    return version;
}

// The largest need of the header and all frames. Frames without a local table are encoded with
// this many bits.
int TGIFImage::PixelBits() const {
    int bits = ScreenHeader->PixelBits();
    for (int i = 0; i < FrameList->Count(); ++i) bits = std::max(bits, FrameList->FrameAt(i)->PixelBits());
    return bits;
}

int TGIFImage::ColorDepth() const {
    int depth = ScreenHeader->ColorDepth();
    for (int i = 0; i < FrameList->Count(); ++i) depth = std::max(depth, FrameList->FrameAt(i)->ColorDepth());
    return depth;
}

void TGIFImage::Warn(platform::TObject* sender, int severity, const std::string& message) {
    if (WarningHandler) WarningHandler(sender, severity, message);
}

platform::HPALETTE TGIFImage::Palette() {
    if (PaletteCache != nullptr) return PaletteCache.get();
    // A first frame without a local table asks the image back and arrives here a second time; the
    // exception ends what would be an endless recursion.
    if (InPaletteQuery) throw GIFException(sNoColorTable);
    InPaletteQuery = true;
    // Resets the flag on each way out, also when the frame's query throws; otherwise later calls
    // would fail too.
    const platform::ScopeGuard reset([this] { InPaletteQuery = false; });
    // Only a palette made from the global table is cached. One from the first frame is returned
    // uncached, because the frame owns it and a second owner would free it twice.
    if (ScreenHeader->GlobalColors->EntryCount > 0)
        PaletteCache = ScreenHeader->GlobalColors->MakePalette();
    else if (FrameList->Count() > 0)
        return FrameList->FrameAt(0)->Palette();
    return PaletteCache.get();
}

// Stores a copy made from the entries, so the caller keeps its own handle. Passing the cached
// handle itself changes nothing, and null drops the cache.
void TGIFImage::SetPalette(platform::HPALETTE palette) {
    if (palette == PaletteCache.get()) return;
    platform::PalettePtr copy;
    if (palette != nullptr) {
        platform::TLogPalette log;
        log.palPalEntry = palette->entries;
        copy.reset(platform::CreatePalette(log));
    }
    PaletteCache = std::move(copy);
}

int TGIFImage::AddFrame(std::unique_ptr<TGIFSubImage> frame) {
    if (!frame) throw GIFException(sUnsupportedClass);
    // The frame may have been made with no owner or another one. It needs this image for its
    // global colours, its palette and its warnings.
    frame->OwnerImage = this;
    const int index = FrameList->Append(std::move(frame));
    Changed();
    return index;
}

int TGIFImage::AddFrame(const TPersistent* item) {
    if (const auto* graphic = dynamic_cast<const platform::TGraphic*>(item)) {
        auto frame = std::make_unique<TGIFSubImage>(this);
        frame->Assign(graphic);
        // The frame joins the list only after its import has succeeded, so a failure leaves the
        // frame list as it was.
        return AddFrame(std::move(frame));
    }
    throw GIFException(sUnsupportedClass);
}

void TGIFImage::Assign(const TPersistent* source) {
    if (source == nullptr) {
        ClearAll();
        return;
    }
    // Must return before ClearAll, which would empty the source.
    if (source == this) return;
    if (const auto* image = dynamic_cast<const TGIFImage*>(source)) {
        CopyImage(*image);
        return;
    }
    ClearAll();
    auto frame = std::make_unique<TGIFSubImage>(this);
    try {
        frame->Assign(source);
    } catch (const platform::EConvertError&) {
        // The half-built frame is given up before the base class has its say. The image itself has
        // already been cleared by then.
        frame.reset();
        TGraphic::Assign(source);  // the platform's default: EConvertError
        return;
    }
    AddFrame(std::move(frame));
}

void TGIFImage::CopyImage(const TGIFImage& source) {
    ClearAll();
    OnProgress = source.OnProgress;
    WarningHandler = source.WarningHandler;
    // The source's handlers are borrowed so that its listeners can follow the copy; they are taken
    // off again on return and on a throw.
    const platform::ScopeGuard detach([this] {
        WarningHandler = nullptr;
        OnProgress = nullptr;
    });
    Progress(this, TProgressStage::psStarting, 0, false, TRect{}, sProgressCopying);
    try {
        // The logical screen size has to come with the header, because CopyFrame copies
        // descriptors directly and does not enlarge the screen as Place does.
        ScreenHeader->Assign(source.ScreenHeader.get());
        PainterPriority = source.PainterPriority;
        BackdropColor = source.BackdropColor;
        DisplayOptions = source.DisplayOptions;
        ReductionMethod = source.ReductionMethod;
        DitherMethod = source.DitherMethod;
        PinnedFrame = source.PinnedFrame;
        WarningHandler = source.WarningHandler;
        const int count = source.FrameList->Count();
        for (int i = 0; i < count; ++i) {
            auto frame = std::make_unique<TGIFSubImage>(this);
            frame->Assign(source.FrameList->FrameAt(i));
            // Added only when complete, so a failure in the middle leaves whole frames in the
            // list.
            AddFrame(std::move(frame));
            Progress(this, TProgressStage::psRunning, Percent(i + 1, count), false, TRect{}, sProgressCopying);
        }
    } catch (...) {
        Progress(this, TProgressStage::psEnding, 0, true, TRect{}, sProgressCopying);
        throw;
    }
    Progress(this, TProgressStage::psEnding, 100, true, TRect{}, sProgressCopying);
}

void TGIFImage::AssignTo(TPersistent* dest) const {
    auto* bitmap = dynamic_cast<platform::TBitmap*>(dest);
    if (bitmap == nullptr) {
        TGraphic::AssignTo(dest);
        return;
    }
    platform::TBitmap drawn;
    drawn.SetPixelFormat(platform::pf24bit);
    drawn.SetSize(Width(), Height());
    // Black is laid down first, since Draw skips transparent pixels and leaves the area outside
    // the frame untouched.
    drawn.Canvas().BrushColor = platform::clBlack;
    drawn.Canvas().FillRect(drawn.Canvas().ClipRect());
    Draw(drawn.Canvas(), TRect{0, 0, Width(), Height()});
    bitmap->Assign(&drawn);
}

void TGIFImage::Draw(platform::TCanvas& canvas, const TRect& rect) const {
    if (FrameList->Count() == 0) return;
    TGIFSubImage* frame = FrameList->FrameAt(0);
    if (frame->IsEmpty()) return;
    const TGIFColorMap* colors = frame->ActiveColors();
    // Pixels are 0 to 255, so -1 matches none of them and nothing is skipped. The index counts
    // only if the frame is marked transparent and has a control extension.
    const int transparent =
        frame->IsTransparent && frame->ControlBlock != nullptr ? frame->ControlBlock->TransparentColorIndex() : -1;
    for (int y = 0; y < frame->Height(); ++y) {
        const uint8_t* row = frame->Pixels.get() + size_t(y) * size_t(frame->Width());
        for (int x = 0; x < frame->Width(); ++x) {
            const int index = row[x];
            if (index == transparent) continue;
            ColorKey color = platform::clBlack;
            // A pixel beyond the table stays black instead of reading past the entries. Each entry
            // takes three bytes, so index 5 starts at byte 15.
            if (index < colors->EntryCount) {
                const uint8_t* e = &colors->Entries[size_t(index) * 3];
                // The first byte goes lowest: an entry of 255, 128, 0 becomes 0x0080FF.
                color = ColorKey(e[0]) | (ColorKey(e[1]) << 8) | (ColorKey(e[2]) << 16);
            }
            // The frame's offset is added to the corner of the rectangle: corner 100, frame at 5
            // and x 2 give column 107.
            canvas.PutPixel(rect.Left + frame->Left() + x, rect.Top + frame->Top() + y, color);
        }
    }
}

}  // namespace gif
