/*
 * Saves images and single extensions to memory and compares the bytes at fixed offsets, so a
 * change in the written layout shows at once. The offsets follow from the format: 6 bytes of
 * signature and 7 of screen descriptor put the first block at 13 when there is no global colour
 * table, and the 10 bytes of the image descriptor put a local table at 23. Other tests cover what
 * surrounds the bytes: copying an image with its extensions, the progress reports, and how errors
 * from the stream or the file system reach the caller.
 */
#include "TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

using namespace gif;
using Bytes = std::vector<uint8_t>;
using testing_support::Rgb;
using testing_support::SaveToBytes;

namespace {

// Paints a 240 x 320 bitmap from a function of x and y and hands it to Assign, so the pages tested
// here also go through the reduction to a colour table.
std::unique_ptr<TGIFImage> Page(const std::function<ColorKey(int, int)>& color) {
    auto capture = testing_support::MakeBitmap(240, 320, platform::pfDevice, color);
    auto image = std::make_unique<TGIFImage>();
    image->Assign(capture.get());
    return image;
}

// There is no range check: from + count must not pass the end of bytes.
Bytes Slice(const Bytes& bytes, size_t from, size_t count) {
    return Bytes(bytes.begin() + long(from), bytes.begin() + long(from + count));
}

}  // namespace

TEST(FileWriter, WorkedExamplePage) {
    auto image = Page([](int x, int y) { return Rgb((x * 7) & 255, (y * 3) & 255, (x ^ y) & 255); });
    const Bytes bytes = SaveToBytes(*image);
    // Sizes are little-endian: 240 is F0 00 and 320 is 40 01. The last byte, 0x87, announces a
    // local table with size code 7, which means 2^(7+1) = 256 entries.
    const Bytes head = {0x47, 0x49, 0x46, 0x38, 0x37, 0x61, 0xF0, 0x00, 0x40, 0x01, 0x77, 0x00,
                        0x00, 0x2C, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x00, 0x40, 0x01, 0x87};
    EXPECT_EQ(Slice(bytes, 0, 23), head);
    // The table is a 6 x 6 x 6 cube in steps of 51, n = 36r + 6g + b. Entry 100 has r = 2, g = 4,
    // b = 4 and so the bytes 102, 204, 204. The 40 entries after the cube are black.
    for (int n = 0; n < 256; ++n) {
        const Bytes expected =
            n < 216 ? Bytes{uint8_t(51 * (n / 36)), uint8_t(51 * (n / 6 % 6)), uint8_t(51 * (n % 6))} : Bytes{0, 0, 0};
        ASSERT_EQ(Slice(bytes, 23 + 3 * size_t(n), 3), expected) << n;
    }
    // 791 is 23 + 3 * 256, the byte right after the full table: the code size that opens the pixel
    // data.
    EXPECT_EQ(bytes[791], 8);
    EXPECT_EQ(Slice(bytes, bytes.size() - 2, 2), (Bytes{0x00, 0x3B}));
    // Sub-blocks of 255 bytes, then one of 1 to 255.
    size_t at = 792;
    while (bytes[at] == 255) at += 256;
    EXPECT_GE(bytes[at], 1);
    // The last sub-block must end exactly at the zero terminator, which is followed only by the
    // trailer 0x3B.
    EXPECT_EQ(at + bytes[at] + 1, bytes.size() - 2);
}

TEST(FileWriter, AllWhitePageIs1257Bytes) {
    auto image = Page([](int, int) { return Rgb(255, 255, 255); });
    const Bytes bytes = SaveToBytes(*image);
    // 792 bytes come before the sub-blocks, which take 256 and 207 bytes with their lengths; the
    // terminator and the trailer bring the sum to 1257.
    ASSERT_EQ(bytes.size(), 1257u);
    EXPECT_EQ(bytes[791], 8);
    EXPECT_EQ(bytes[792], 255);
    EXPECT_EQ(bytes[792 + 256], 206);
    EXPECT_EQ(bytes[792 + 256 + 207], 0);
    EXPECT_EQ(bytes[1256], 0x3B);
}

TEST(FileWriter, ZeroSizedFrameAndNoFrames) {
    TGIFImage image;
    image.AddFrame(std::make_unique<TGIFSubImage>(&image));
    // The frame leaves no trace in the file: 13 bytes of header and screen descriptor are followed
    // directly by the trailer.
    EXPECT_EQ(SaveToBytes(image), (Bytes{0x47, 0x49, 0x46, 0x38, 0x37, 0x61, 0, 0, 0, 0, 0x77, 0, 0, 0x3B}));

    TGIFImage none;
    platform::TMemoryStream stream;
    // Without a frame the save must fail before the first byte goes out, hence the check that the
    // stream is still empty.
    EXPECT_THAT([&] { none.SaveToStream(stream); }, testing::ThrowsMessage<GIFException>("Unsupported GIF version"));
    EXPECT_TRUE(stream.Bytes().empty());
}

TEST(FileWriter, ColourTablesAreFilledToAPowerOfTwo) {
    struct Row {
        int colors, written, code;
    };
    // The size code is log2(written) - 1: five colours fill up to 8 entries, code 2. A table has
    // at least two entries, so a single colour gets a black neighbour.
    for (Row row : {Row{1, 2, 0}, Row{2, 2, 0}, Row{3, 4, 1}, Row{5, 8, 2}, Row{129, 256, 7}}) {
        auto image = testing_support::ImageWithFrame(2, 1, row.colors, {0, 0});
        const Bytes bytes = SaveToBytes(*image);
        EXPECT_EQ(bytes[13 + 9], 0x80 | row.code) << row.colors;
        EXPECT_EQ(bytes[23 + 3 * size_t(row.written)], std::max(2, BitsNeeded(row.colors))) << "code size after table";
        for (int i = row.colors; i < row.written; ++i) EXPECT_EQ(Slice(bytes, 23 + 3 * size_t(i), 3), (Bytes{0, 0, 0}));
    }
}

TEST(FileWriter, GlobalTableSizeCodeFollowsItsOwnEntries) {
    auto image = testing_support::ImageWithFrame(2, 2, 256, {0, 1, 2, 3});
    for (int i = 0; i < 16; ++i) image->ScreenHeader->GlobalColors->AppendColor(ColorKey(i));
    const Bytes bytes = SaveToBytes(*image);
    // The low three bits describe the global table alone: 16 entries give 3, although the frame's
    // own table has 256.
    EXPECT_EQ(bytes[10], 0x80 | 0x70 | 3);
    EXPECT_EQ(bytes[13 + 48], 0x2C) << "16 global entries, then the frame";
}

TEST(FileWriter, GraphicControlExtensionBytesAndVersion) {
    auto image = testing_support::ImageWithFrame(2, 2, 8, {0, 1, 5, 5});
    TGIFSubImage& frame = *image->Images().FrameAt(0);
    auto control = std::make_unique<TGIFGraphicControlExtension>(&frame);
    control->SetTransparent(true);
    control->SetDelay(10);
    control->SetTransparentColorIndex(5);
    frame.ExtensionBlocks->Append(std::move(control));
    const Bytes bytes = SaveToBytes(*image);
    EXPECT_EQ(Slice(bytes, 0, 6), (Bytes{'G', 'I', 'F', '8', '9', 'a'}));
    // In order: introducer, label, length 4, the transparency flag, the delay 10 in two bytes, the
    // transparent index 5 and the terminator. These 8 bytes put the image descriptor at 21.
    EXPECT_EQ(Slice(bytes, 13, 8), (Bytes{0x21, 0xF9, 0x04, 0x01, 0x0A, 0x00, 0x05, 0x00}));
    EXPECT_EQ(bytes[21], 0x2C);
}

TEST(FileWriter, CommentTextAndLoopExtensions) {
    TGIFSubImage frame(nullptr);
    TGIFCommentExtension comment(&frame);
    // A sub-block holds at most 255 bytes, so 300 characters are split into 255 and 45 (0x2D).
    comment.Text = {std::string(300, 'c')};
    platform::TMemoryStream stream;
    comment.SaveToStream(stream);
    Bytes expected = {0x21, 0xFE, 0xFF};
    expected.insert(expected.end(), 255, 'c');
    expected.push_back(0x2D);
    expected.insert(expected.end(), 45, 'c');
    expected.push_back(0);
    EXPECT_EQ(stream.Bytes(), expected);

    TGIFCommentExtension empty(&frame);
    // Empty lines must not become sub-blocks, because a length of zero would be read as the end of
    // the extension.
    empty.Text = {"", ""};
    stream.Clear();
    empty.SaveToStream(stream);
    EXPECT_EQ(stream.Bytes(), (Bytes{0x21, 0xFE, 0x00}));

    TGIFAppExtNSLoop loop(&frame);
    stream.Clear();
    loop.SaveToStream(stream);
    Bytes loopBytes = {0x21, 0xFF, 0x0B};
    for (char c : std::string("NETSCAPE2.0")) loopBytes.push_back(uint8_t(c));
    loopBytes.insert(loopBytes.end(), {0x03, 0x01, 0x00, 0x00, 0x00});
    EXPECT_EQ(stream.Bytes(), loopBytes);
    loop.BufferSize = 0x01020304;
    loop.Loops = 3;
    stream.Clear();
    loop.SaveToStream(stream);
    // Offset 14 skips the introducer, the label, the length and the 11 characters of the name. A
    // buffer size adds a second sub-block with id 2 and four bytes, lowest first.
    EXPECT_EQ(Slice(stream.Bytes(), 14, 11), (Bytes{0x03, 0x01, 0x03, 0x00, 0x05, 0x02, 0x04, 0x03, 0x02, 0x01, 0x00}));

    TGIFTextExtension text(&frame);
    text.Text = {"hi"};
    stream.Clear();
    text.SaveToStream(stream);
    // Introducer and label, the 12 header bytes with their length, "hi" with its length, and the
    // terminator.
    EXPECT_EQ(stream.Bytes().size(), 2u + 13u + 1u + 2u + 1u);
    EXPECT_EQ(stream.Bytes()[2], 12);
}

TEST(FileWriter, ExtensionsSurviveAFrameCopy) {
    auto image = testing_support::ImageWithFrame(2, 2, 2, {0, 1, 1, 0});
    TGIFSubImage& frame = *image->Images().FrameAt(0);
    auto comment = std::make_unique<TGIFCommentExtension>(&frame);
    comment->Text = {"page one"};
    frame.ExtensionBlocks->Append(std::move(comment));
    auto loop = std::make_unique<TGIFAppExtNSLoop>(&frame);
    loop->Loops = 9;
    frame.ExtensionBlocks->Append(std::move(loop));
    auto other = std::make_unique<TGIFUnknownAppExtension>(&frame);
    other->SetIdentifier("PAGELUX1.0");
    other->Blocks = {TGIFBlock{{1, 2, 3}}};
    frame.ExtensionBlocks->Append(std::move(other));
    TGIFImage copy;
    copy.Assign(image.get());
    TGIFSubImage& copied = *copy.Images().FrameAt(0);
    ASSERT_EQ(copied.ExtensionBlocks->Count(), 3);
    // The unchecked cast relies on the copy keeping the order of the blocks; the two later ones
    // are tested with dynamic_cast.
    EXPECT_EQ(static_cast<TGIFCommentExtension*>(copied.ExtensionBlocks->ExtensionAt(0))->Text,
              std::vector<std::string>{"page one"});
    auto* copiedLoop = dynamic_cast<TGIFAppExtNSLoop*>(copied.ExtensionBlocks->ExtensionAt(1));
    ASSERT_NE(copiedLoop, nullptr);
    EXPECT_EQ(copiedLoop->Loops, 9);
    EXPECT_NE(dynamic_cast<TGIFUnknownAppExtension*>(copied.ExtensionBlocks->ExtensionAt(2)), nullptr);
    EXPECT_EQ(SaveToBytes(copy), SaveToBytes(*image));
}

TEST(FileWriter, InterlacedFrameKeepsItsBit) {
    Bytes pixels(4 * 5);
    // Each pixel holds its row number, so rows stored or read in the wrong order change the
    // result.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i / 4);
    auto image = testing_support::ImageWithFrame(4, 5, 5, pixels, true);
    const Bytes bytes = SaveToBytes(*image);
    EXPECT_EQ(bytes[22], 0x80 | 0x40 | 2);
    const auto decoded = testing_support::DecodeWithGiflib(bytes);
    EXPECT_TRUE(decoded.frames[0].interlaced);
    EXPECT_EQ(decoded.frames[0].pixels, pixels);
}

TEST(FileWriter, ProgressPerFrame) {
    TGIFImage image;
    for (int i = 0; i < 3; ++i) {
        auto frame = std::make_unique<TGIFSubImage>(&image);
        frame->Place(0, 0, 2, 2);
        frame->LocalColors->AppendColor(0);
        image.AddFrame(std::move(frame));
    }
    std::vector<std::pair<platform::TProgressStage, int>> reports;
    image.OnProgress = [&](platform::TObject*, platform::TProgressStage stage, uint8_t percent, bool,
                           const platform::TRect&, const std::string& message) {
        EXPECT_EQ(message, "Saving...");
        reports.emplace_back(stage, percent);
    };
    SaveToBytes(image);
    using S = platform::TProgressStage;
    // The running percentages are rounded, not cut off: two of three frames give 67.
    EXPECT_EQ(
        reports,
        (std::vector<std::pair<S, int>>{
            {S::psStarting, 0}, {S::psRunning, 33}, {S::psRunning, 67}, {S::psRunning, 100}, {S::psEnding, 100}}));
    reports.clear();
    image.Images().FrameAt(1)->Pixels[0] = 1;  // beyond its one colour
    EXPECT_THROW(SaveToBytes(image), GIFException);
    // A failed save still sends psEnding, but with 0 instead of 100, so a listener hears of the
    // end in both cases.
    EXPECT_EQ(reports.back(), std::make_pair(S::psEnding, 0));
}

TEST(FileWriter, ShortStreamFailsOnTheColourTable) {
    class Limited : public platform::TMemoryStream {
    public:
        int64_t Write(const void* b, int64_t n) override {
            // Takes bytes up to position 30 and then reports short writes. The table of 4 colours
            // occupies bytes 23 to 34, so the space runs out inside it.
            const int64_t room = std::min<int64_t>(n, 30 - Position());
            return room > 0 ? TMemoryStream::Write(b, room) : 0;
        }
    } stream;
    auto image = testing_support::ImageWithFrame(2, 2, 4, {});
    EXPECT_THAT([&] { image->SaveToStream(stream); },
                testing::ThrowsMessage<platform::EWriteError>("Stream write error"));
}

TEST(FileWriter, SaveToFileCreatesTheFileOrNamesWhyNot) {
    auto image = testing_support::ImageWithFrame(2, 2, 2, {0, 1, 1, 0});
    const std::string path = testing_support::TempPath("page.gif");
    image->SaveToFile(path);
    std::ifstream in(path, std::ios::binary);
    const Bytes onDisk((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(onDisk, SaveToBytes(*image));
    std::remove(path.c_str());
    // The folder does not exist, so the file cannot be created; the message has to contain the
    // path that was asked for.
    EXPECT_THAT(
        [&] { image->SaveToFile("/nonexistent-folder/book1600.gif"); },
        testing::ThrowsMessage<platform::EFCreateError>(testing::HasSubstr("/nonexistent-folder/book1600.gif")));
}
