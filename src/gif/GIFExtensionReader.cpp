// Reading extension blocks back: the frame copy writes a frame's extensions
// to memory and reads them into the new frame's list.
#include "gif/GIFModel.h"
#include "platform/Bytes.h"

#include <algorithm>

namespace gif {

using platform::TStream;

namespace {

uint8_t GetByte(TStream& stream) {
    uint8_t b = 0;
    stream.ReadBuffer(&b, 1);
    return b;
}

// Data sub-blocks up to the terminator.
std::vector<TGIFBlock> ReadBlocks(TStream& stream) {
    std::vector<TGIFBlock> blocks;
    // A zero size byte ends the chain and is consumed with it, so the stream is left just past the
    // extension. Bytes 3 a b c 2 d e 0 give two blocks, of 3 and 2 bytes.
    for (uint8_t size = GetByte(stream); size != 0; size = GetByte(stream)) {
        TGIFBlock block;
        block.Data.resize(size);
        stream.ReadBuffer(block.Data.data(), size);
        blocks.push_back(std::move(block));
    }
    return blocks;
}

// Joins the sub-blocks into one string, because the 255-byte limit can split text anywhere and
// line ends are not marked. No text gives an empty list, not a list with one empty string.
std::vector<std::string> ReadText(TStream& stream) {
    std::string text;
    for (const TGIFBlock& block : ReadBlocks(stream)) text.append(block.Data.begin(), block.Data.end());
    if (text.empty()) return {};
    return {text};
}

// The size byte and the application identifier (8 + 3 bytes).
std::array<uint8_t, 11> ReadIdentifier(TStream& stream) {
    const uint8_t size = GetByte(stream);
    // The whole announced size is read but at most 11 bytes are kept, so the stream stands at the
    // first data sub-block whatever the size: 14 bytes keep 11, 8 bytes leave the last three zero.
    std::vector<uint8_t> bytes(size);
    stream.ReadBuffer(bytes.data(), size);
    std::array<uint8_t, 11> id{};
    std::copy_n(bytes.begin(), std::min<size_t>(size, 11), id.begin());
    return id;
}

}  // namespace

void TGIFExtensionList::LoadFromStream(TStream& stream, TGIFSubImage* parent) {
    uint8_t introducer = 0;
    while (stream.Read(&introducer, 1) == 1) {
        if (introducer != 0x21) {
            // The byte belongs to whatever follows the extensions, so it is put back for the
            // caller.
            stream.Seek(-1, platform::TSeekOrigin::Current);
            return;
        }
        const uint8_t label = GetByte(stream);
        const TExtensionFactory* factory = TExtensionList(label);
        if (factory == nullptr) {
            ReadBlocks(stream);  // an extension we do not know: skipped whole
            continue;
        }
        std::unique_ptr<TGIFExtension> extension;
        if (label == 0xFF) {
            // The identifier decides the class.
            const std::array<uint8_t, 11> id = ReadIdentifier(stream);
            const TExtensionFactory* app = TAppExtensionList(std::string(id.begin(), id.end()));
            extension = (*(app != nullptr ? app : factory))(parent);
            auto* application = static_cast<TGIFApplicationExtension*>(extension.get());
            // The identifier bytes are already consumed, so only the data part is read;
            // LoadFromStream would look for them again. Storing them also keeps ANIMEXTS1.0, whose
            // class starts out as NETSCAPE2.0.
            application->Identifier = id;
            application->ReadAppData(stream);
        } else {
            extension = (*factory)(parent);
            extension->LoadFromStream(stream);
        }
        Append(std::move(extension));
    }
}

void TGIFGraphicControlExtension::LoadFromStream(TStream& stream) { stream.ReadBuffer(Record.data(), 6); }

void TGIFTextExtension::LoadFromStream(TStream& stream) {
    stream.ReadBuffer(Record.data(), 13);
    Text = ReadText(stream);
}

void TGIFCommentExtension::LoadFromStream(TStream& stream) { Text = ReadText(stream); }

void TGIFApplicationExtension::LoadFromStream(TStream& stream) {
    Identifier = ReadIdentifier(stream);
    ReadAppData(stream);
}

void TGIFUnknownAppExtension::ReadAppData(TStream& stream) { Blocks = ReadBlocks(stream); }

void TGIFAppExtNSLoop::ReadAppData(TStream& stream) {
    for (const TGIFBlock& block : ReadBlocks(stream)) {
        // Data lacks the size byte, so the written 3, 1 and two count bytes arrive as three bytes
        // with the id 1 in front.
        if (block.Data.size() >= 3 && block.Data[0] == 1) Loops = platform::Get16(&block.Data[1]);
        if (block.Data.size() >= 5 && block.Data[0] == 2) BufferSize = platform::Get32(&block.Data[1]);
    }
}

}  // namespace gif
