// Writing an image as a GIF file: header, logical screen descriptor, colour
// tables filled to a power of two, each frame's extensions, descriptor and
// image data, then the trailer. One forward pass; nothing is seeked. Every
// byte goes through a buffer write, so a stream that takes less fails the
// save instead of leaving a file without its trailer.
#include "gif/GIFEncoder.h"
#include "gif/GIFModel.h"
#include "gif/RLEEncoder.h"
#include "platform/Bytes.h"

namespace gif {

using platform::TProgressStage;
using platform::TRect;
using platform::TStream;

void TGIFImage::SaveToStream(TStream& stream) {
    Progress(this, TProgressStage::psStarting, 0, false, TRect{}, sProgressSaving);
    try {
        ScreenHeader->SaveToStream(stream);
        FrameList->SaveToStream(stream);
        TGIFTrailer(this).SaveToStream(stream);
    } catch (...) {
        // Listeners get one ending call on either path, with 0 after a failure and 100 after
        // success, and the exception still reaches the caller.
        Progress(this, TProgressStage::psEnding, 0, true, TRect{}, sProgressSaving);
        throw;
    }
    Progress(this, TProgressStage::psEnding, 100, true, TRect{}, sProgressSaving);
}

void TGIFImageList::SaveToStream(TStream& stream) {
    const int count = Count();
    for (int i = 0; i < count; ++i) {
        FrameAt(i)->SaveToStream(stream);
        if (OwnerImage != nullptr)
            OwnerImage->Progress(this, TProgressStage::psRunning, Percent(i + 1, count), false, TRect{},
                                 sProgressSaving);
    }
}

// Rebuilds the packed byte from the present colour table just before it is written, so a table
// changed since the last save cannot leave old flags behind.
void TGIFHeader::RefreshPackedFields() {
    const bool hasColors = GlobalColors->EntryCount > 0;
    const int depth = OwnerImage != nullptr ? OwnerImage->ColorDepth() : ColorDepth();
    const int bits = hasColors ? GlobalColors->PixelBits() : (OwnerImage != nullptr ? OwnerImage->PixelBits() : 0);
    uint8_t packed = 0;
    if (hasColors) packed |= 0x80;
    if (hasColors && GlobalColors->IsOptimized) packed |= 0x08;
    packed |= uint8_t((depth & 7) << 4);
    // The field holds the bit count less one: 3 bits are stored as 2, which a reader turns back
    // into 2 to the power 3, or 8 entries.
    packed |= uint8_t((bits - 1) & 7);
    ScreenDescriptor[4] = packed;
}

void TGIFHeader::SaveToStream(TStream& stream) {
    const int version = OwnerImage != nullptr ? OwnerImage->FormatVersion() : FormatVersion();
    // An image without frames reports version 0 and is refused here, before a byte has been
    // written.
    if (version == 0) throw GIFException(sUnsupportedVersion);
    RefreshPackedFields();
    stream.WriteBuffer(version == 1 ? "GIF87a" : "GIF89a", 6);
    stream.WriteBuffer(ScreenDescriptor.data(), 7);
    // Tests the flag just rebuilt, so the table is in the file exactly when the descriptor
    // announces it.
    if (ScreenDescriptor[4] & 0x80) GlobalColors->SaveToStream(stream);
}

void TGIFSubImage::RefreshPackedFields() {
    // The mask drops the table flag 0x80, the sorted flag 0x20 and the size bits 0x07, which may
    // be left from a table since removed; they return only if there is a local table now.
    uint8_t packed = Descriptor[9] & 0x58;  // interlaced and reserved bits stay
    if (LocalColors->EntryCount > 0) {
        packed |= 0x80;
        if (LocalColors->IsOptimized) packed |= 0x20;
        packed |= uint8_t(ColorDepth() & 7);
    }
    Descriptor[9] = packed;
}

void TGIFSubImage::SaveToStream(TStream& stream) {
    // Extensions come first because a graphic control extension applies to the image after it. A
    // frame without pixels still writes its extensions and then stops.
    ExtensionBlocks->SaveToStream(stream);
    if (IsEmpty()) return;
    RefreshPackedFields();
    stream.WriteBuffer(Descriptor.data(), 10);
    LocalColors->SaveToStream(stream);
    EncodePixelData(stream);
}

void TGIFSubImage::EncodePixelData(TStream& stream) {
    int bits, limit;
    if (LocalColors->EntryCount > 0) {
        bits = LocalColors->PixelBits();
        // The limit is the number of colours in use, which can be below the power of two: a local
        // table of 5 entries passes 5, while 3 bits without a local table pass 8.
        limit = LocalColors->EntryCount;
    } else {
        bits = OwnerImage != nullptr ? OwnerImage->PixelBits() : 0;
        limit = 1 << bits;
    }
    std::unique_ptr<TGIFEncoder> encoder;
    if (OwnerImage != nullptr && OwnerImage->EncoderKind == EncodeRLE)
        encoder = std::make_unique<TRLEEncoder>();
    else
        encoder = std::make_unique<TLZWEncoder>();
    encoder->EncodeFrame(stream, uint8_t(bits), Width(), Height(), Interlaced(), Pixels.get(), limit);
}

void TGIFTrailer::SaveToStream(TStream& stream) { PutByte(stream, 0x3B); }

// Writes only the introducer and the label. Each SaveBody must add its own size bytes and the
// closing zero, or a reader would run on into the next block.
void TGIFExtension::SaveToStream(TStream& stream) {
    PutByte(stream, 0x21);
    PutByte(stream, ExtensionLabel());
    SaveBody(stream);
}

void TGIFGraphicControlExtension::SaveBody(TStream& stream) { stream.WriteBuffer(Record.data(), 6); }

void TGIFTextExtension::SaveBody(TStream& stream) {
    stream.WriteBuffer(Record.data(), 13);
    WriteTextBlocks(stream, Text);
}

void TGIFCommentExtension::SaveBody(TStream& stream) { WriteTextBlocks(stream, Text); }

void TGIFApplicationExtension::SaveBody(TStream& stream) {
    PutByte(stream, 11);
    stream.WriteBuffer(Identifier.data(), 11);
    WriteAppData(stream);
}

void TGIFAppExtNSLoop::WriteAppData(TStream& stream) {
    // 3 is the sub-block's size and 1 its id; the loop count fills the other two bytes.
    uint8_t loop[4] = {3, 1};
    platform::Put16(loop + 2, Loops);
    stream.WriteBuffer(loop, 4);
    if (BufferSize != 0) {
        uint8_t buffer[6] = {5, 2};
        platform::Put32(buffer + 2, BufferSize);
        stream.WriteBuffer(buffer, 6);
    }
    PutByte(stream, 0);
}

void TGIFUnknownAppExtension::WriteAppData(TStream& stream) {
    for (const TGIFBlock& block : Blocks) {
        // The size must be 1 to 255, as ReadBlocks delivers it: a zero here would read as the
        // terminator.
        PutByte(stream, uint8_t(block.Data.size()));
        stream.WriteBuffer(block.Data.data(), int64_t(block.Data.size()));
    }
    PutByte(stream, 0);
}

void WriteTextBlocks(TStream& stream, const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        size_t at = 0, n = line.size();
        while (n > 0) {
            // Cuts a line into pieces that fit a size byte: 600 bytes go out as 255, 255 and 90.
            // An empty line writes nothing, since its zero size would end the text early.
            const size_t k = n < 255 ? n : 255;
            PutByte(stream, uint8_t(k));
            stream.WriteBuffer(line.data() + at, int64_t(k));
            at += k;
            n -= k;
        }
    }
    PutByte(stream, 0);
}

}  // namespace gif
