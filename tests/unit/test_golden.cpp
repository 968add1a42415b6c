// Readable dumps of the blocks of files the writer makes, checked against
// golden files: the layout of a GIF file is easier to review this way than as
// a hex blob. Set PAGELUX_UPDATE_GOLDEN=1 to rewrite them after a deliberate change.
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

using namespace gif;
using Bytes = std::vector<uint8_t>;

namespace {

// Callers pass single bytes, so the text is four characters and a terminator, well inside the
// buffer.
std::string Hex(unsigned v) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "0x%02X", v);
    return buffer;
}

// Walks the blocks of a GIF file without the library's help.
std::string Dump(const Bytes& b) {
    std::ostringstream out;
    size_t at = 0;
    // GIF stores 16-bit numbers low byte first: the bytes 0x40 0x01 give 0x140 = 320.
    auto u16 = [&](size_t p) { return unsigned(b[p] | (b[p + 1] << 8)); };
    // Prints only the length of each sub-block, not its data, and leaves at behind the zero byte
    // that closes the chain. Changed pixel data therefore shows up in a dump only when the lengths
    // change.
    auto blocks = [&](const char* what) {
        out << "  " << what << ":";
        while (at < b.size() && b[at] != 0) {
            out << ' ' << unsigned(b[at]);
            at += size_t(b[at]) + 1;
        }
        out << " end\n";
        ++at;
    };
    out << "header " << std::string(b.begin(), b.begin() + 6) << "\n";
    // The header and screen fields sit at fixed offsets, so the file must have at least 13 bytes.
    const unsigned packed = b[10];
    out << "screen " << u16(6) << " x " << u16(8) << ", packed " << Hex(packed) << ", background " << unsigned(b[11])
        << ", aspect " << unsigned(b[12]) << "\n";
    at = 13;
    if (packed & 0x80) {
        // The low three bits n stand for 2 << n entries of three bytes: 7 means 256 entries and
        // 768 bytes to skip.
        out << "global colours " << (2u << (packed & 7)) << "\n";
        at += 3 * (size_t(2) << (packed & 7));
    }
    while (at < b.size()) {
        const uint8_t id = b[at++];
        if (id == 0x3B) {
            out << "trailer\n";
            break;
        }
        if (id == 0x21) {
            const uint8_t label = b[at++];
            out << "extension " << Hex(label) << "\n";
            // The fixed part of an extension is itself a sub-block with a length byte, so one walk
            // covers each kind of extension.
            blocks("sub-blocks");
            continue;
        }
        // Nothing tells how long an unknown block is, so the walk cannot go on behind it.
        if (id != 0x2C) {
            out << "unexpected byte " << Hex(id) << "\n";
            break;
        }
        // The nine descriptor bytes after the block id end with the packed field, at offset 8.
        const unsigned framePacked = b[at + 8];
        out << "image at " << u16(at) << "," << u16(at + 2) << ", " << u16(at + 4) << " x " << u16(at + 6)
            << ", packed " << Hex(framePacked) << "\n";
        at += 9;
        if (framePacked & 0x80) {
            out << "  local colours " << (2u << (framePacked & 7)) << "\n";
            at += 3 * (size_t(2) << (framePacked & 7));
        }
        out << "  minimum code size " << unsigned(b[at++]) << "\n";
        blocks("data sub-blocks");
    }
    if (at != b.size()) out << "bytes after the trailer: " << b.size() - at << "\n";
    return out.str();
}

void ExpectGolden(const std::string& name, const Bytes& bytes) {
    const std::string path = std::string(PAGELUX_FIXTURES) + "/golden/" + name + ".txt";
    const std::string dump = Dump(bytes);
    // The file is rewritten before it is read back, so a run with the variable set compares the
    // dump with itself. Look at the changed text files before keeping them.
    if (std::getenv("PAGELUX_UPDATE_GOLDEN") != nullptr) std::ofstream(path) << dump;
    std::ifstream file(path);
    // A missing golden file reads as empty text and fails the comparison.
    const std::string golden((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(dump, golden) << "golden file " << path;
}

}  // namespace

TEST(Golden, AllWhitePage) {
    auto capture = testing_support::MakeBitmap(240, 320, platform::pfDevice,
                                               [](int, int) { return testing_support::Rgb(255, 255, 255); });
    TGIFImage image;
    image.Assign(capture.get());
    ExpectGolden("white_page_240x320", testing_support::SaveToBytes(image));
}

TEST(Golden, FrameWithExtensionsInterlaced) {
    std::vector<uint8_t> pixels(20 * 9);
    // Since 7 and 5 share no factor, the values run through all of 0 to 4: 0, 2, 4, 1, 3 and
    // again.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i * 7 % 5);
    auto image = testing_support::ImageWithFrame(20, 9, 5, pixels, true);
    // The factor puts the same value in all three bytes, giving greys from 0 to 225 in steps of
    // 15, so the channel order does not matter.
    for (int i = 0; i < 16; ++i) image->ScreenHeader->GlobalColors->AppendColor(ColorKey(i * 0x0F0F0F));
    TGIFSubImage& frame = *image->Images().FrameAt(0);
    auto control = std::make_unique<TGIFGraphicControlExtension>(&frame);
    control->SetTransparent(true);
    control->SetDelay(10);
    // 4 is the last of the frame's five colours.
    control->SetTransparentColorIndex(4);
    frame.ExtensionBlocks->Append(std::move(control));
    auto comment = std::make_unique<TGIFCommentExtension>(&frame);
    // A sub-block holds at most 255 bytes, so 300 characters have to be split in two, 255 and 45.
    comment->Text = {std::string(300, 'c')};
    frame.ExtensionBlocks->Append(std::move(comment));
    // The three extensions are appended in the order in which the dump should list them.
    frame.ExtensionBlocks->Append(std::make_unique<TGIFAppExtNSLoop>(&frame));
    ExpectGolden("extensions_interlaced_20x9", testing_support::SaveToBytes(*image));
}

TEST(Golden, RunLengthPageOfOneValue) {
    // All 76800 pixels have the same value, the best case for run-length coding.
    auto image = testing_support::ImageWithFrame(240, 320, 256, std::vector<uint8_t>(240 * 320, 9));
    image->EncoderKind = EncodeRLE;
    ExpectGolden("rle_page_240x320", testing_support::SaveToBytes(*image));
}
