/*
 * Exercises the rules that tie a TGIFImage to its frames, colour maps and extension blocks. A new
 * frame size reallocates the pixels, and a frame that no longer fits makes the logical screen grow
 * with a warning, while impossible bounds throw. WarningsOf collects the warnings of one action,
 * and NewFrame gives the image an empty frame and returns a reference to it. Later tests cover
 * copying between images, the link between a frame and its graphic control block, and the
 * conversion to palettes and bitmaps.
 */
#include "TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace gif;

namespace {

// The handler refers to the local vector, so it is taken off again before returning. A handler the
// image had before is replaced, not restored.
std::vector<std::string> WarningsOf(TGIFImage& image, const std::function<void()>& action) {
    std::vector<std::string> messages;
    image.WarningHandler = [&](platform::TObject*, int, const std::string& m) { messages.push_back(m); };
    action();
    image.WarningHandler = nullptr;
    return messages;
}

// The reference is taken before the pointer is moved. It stays valid as long as the image keeps
// the frame, since moving a unique_ptr leaves the object where it is.
TGIFSubImage& NewFrame(TGIFImage& image) {
    auto frame = std::make_unique<TGIFSubImage>(&image);
    TGIFSubImage& ref = *frame;
    image.AddFrame(std::move(frame));
    return ref;
}

}  // namespace

TEST(ImageModel, NewImageDefaults) {
    TGIFImage image;
    EXPECT_TRUE(image.Empty());
    EXPECT_EQ(image.Width(), 0);
    EXPECT_EQ(image.Height(), 0);
    EXPECT_EQ(image.ScreenHeader->GlobalColors->EntryCount, 0);
    EXPECT_EQ(image.FormatVersion(), 0);
    EXPECT_EQ(image.PixelBits(), 0);
    // Depth is one less than the number of bits, so an image with no colours has -1.
    EXPECT_EQ(image.ColorDepth(), -1);
    EXPECT_EQ(image.ReductionMethod, ColorCube216);
    EXPECT_EQ(image.DitherMethod, NoDither);
    EXPECT_EQ(image.PaletteBits, 8);
    EXPECT_EQ(image.EncoderKind, EncodeLZW);
    EXPECT_EQ(image.DisplayOptions, 0x060F);
    EXPECT_EQ(image.PinnedFrame, -1);
    EXPECT_EQ(image.BackdropColor, clNone);
}

TEST(ImageModel, VersionsAndBitsOfAFilledImage) {
    TGIFImage image;
    TGIFSubImage& frame = NewFrame(image);
    EXPECT_EQ(image.FormatVersion(), 1);
    // Five local colours need 3 bits, which gives depth 2, and the single global colour gives
    // depth 0. The image's values here are the frame's, not the header's.
    for (int i = 0; i < 5; ++i) frame.LocalColors->AppendColor(ColorKey(i));
    image.ScreenHeader->GlobalColors->AppendColor(1);
    EXPECT_EQ(image.PixelBits(), 3);
    EXPECT_EQ(image.ColorDepth(), 2);
    EXPECT_EQ(frame.ColorDepth(), 2);
    EXPECT_EQ(image.ScreenHeader->ColorDepth(), 0);
    image.ScreenHeader->AspectRatio() = 49;
    EXPECT_EQ(image.ScreenHeader->FormatVersion(), 2);
    EXPECT_EQ(image.FormatVersion(), 1) << "the header's version does not count";
    frame.ExtensionBlocks->Append(std::make_unique<TGIFCommentExtension>(&frame));
    EXPECT_EQ(image.FormatVersion(), 2);
}

TEST(ImageModel, PlacingAFrameGrowsTheLogicalScreen) {
    TGIFImage image;
    TGIFSubImage& frame = NewFrame(image);
    EXPECT_TRUE(WarningsOf(image, [&] { frame.Place(0, 0, 240, 320); }).empty());
    EXPECT_EQ(image.Width(), 240);
    EXPECT_EQ(image.Height(), 320);
    EXPECT_EQ(frame.PixelBytes, 240u * 320u);

    const auto warnings = WarningsOf(image, [&] { frame.SetWidth(250); });
    EXPECT_EQ(warnings, (std::vector<std::string>{"Image width too small for contained frames",
                                                  "Image exceeds Logical Screen size"}));
    EXPECT_EQ(image.Width(), 250);
    // Right edge 5 + 250 = 255 and bottom edge 5 + 320 = 325 both pass the screen of 250 by 320,
    // so both directions warn before the common message.
    const auto both = WarningsOf(image, [&] { frame.Place(5, 5, 250, 320); });
    EXPECT_EQ(both, (std::vector<std::string>{"Image width too small for contained frames",
                                              "Image height too small for contained frames",
                                              "Image exceeds Logical Screen size"}));
    EXPECT_EQ(image.Width(), 255);
    EXPECT_EQ(image.Height(), 325);
}

TEST(ImageModel, ChangingTheWidthReallocatesZeroFilled) {
    auto image = testing_support::ImageWithFrame(4, 3, 2, std::vector<uint8_t>(12, 1));
    TGIFSubImage& frame = *image->Images().FrameAt(0);
    // 12 pixels of value 1 become 6 * 3 = 18 zeros: the old contents are not carried over to the
    // new row length.
    frame.SetWidth(6);
    ASSERT_EQ(frame.PixelBytes, 18u);
    for (uint32_t i = 0; i < 18; ++i) EXPECT_EQ(frame.Pixels[i], 0);
    frame.Place(0, 0, 6, 3);  // same size: pixels stay
    frame.Pixels[0] = 1;
    frame.SetLeft(2);
    EXPECT_EQ(frame.Pixels[0], 1);
}

TEST(ImageModel, ImageWidthAndHeightRefuseToCutFrames) {
    auto image = testing_support::ImageWithFrame(10, 10, 2, {});
    // Moving the frame to 5 puts its right edge at 15, and the screen grows with it. A width of 14
    // would cut the last column, so it is refused and the width stays 15.
    image->Images().FrameAt(0)->SetLeft(5);
    EXPECT_THAT([&] { image->SetWidth(14); },
                testing::ThrowsMessage<GIFException>("Image width too small for contained frames"));
    EXPECT_EQ(image->Width(), 15);
    EXPECT_THROW(image->SetHeight(9), GIFException);
    image->SetWidth(40);
    EXPECT_EQ(image->Width(), 40);
}

TEST(ImageModel, FramesBeyond65535PixelsAreRefused) {
    TGIFImage image;
    TGIFSubImage& frame = NewFrame(image);
    // Sizes and edges must fit 16 bits. A width of 65535 is within the limit, but at left 1 the
    // right edge would be 65536, one more than the screen can have.
    EXPECT_THROW(frame.Place(0, 0, 65536, 1), GIFException);
    EXPECT_EQ(frame.Width(), 0) << "nothing is stored";
    EXPECT_THROW(frame.Place(1, 0, 65535, 1), GIFException) << "the logical screen cannot hold it";
    EXPECT_THROW(frame.SetHeight(-1), GIFException);
}

TEST(ImageModel, FrameClearAllKeepsItsPlace) {
    auto image = testing_support::ImageWithFrame(5, 5, 3, {});
    TGIFSubImage& frame = *image->Images().FrameAt(0);
    frame.Place(7, 9, 5, 5);
    frame.ClearAll();
    EXPECT_EQ(frame.Left(), 7);
    EXPECT_EQ(frame.Top(), 9);
    EXPECT_EQ(frame.Width(), 0);
    EXPECT_TRUE(frame.IsEmpty());
    EXPECT_EQ(frame.LocalColors->EntryCount, 0);
}

TEST(ImageModel, PixelAccessErrors) {
    auto image = testing_support::ImageWithFrame(3, 2, 2, {0, 1, 0, 1, 1, 0});
    TGIFSubImage& frame = *image->Images().FrameAt(0);
    EXPECT_EQ(frame.PixelAt(2, 1), 0);
    EXPECT_EQ(frame.RowStart(1)[0], 1);
    // Column 3 and row 2 are the first ones past a 3 by 2 frame. A frame without area has no
    // pixels to provide, so EnsurePixels throws as well.
    EXPECT_THROW(frame.PixelAt(3, 0), GIFException);
    EXPECT_THROW(frame.RowStart(2), GIFException);
    TGIFSubImage empty(image.get());
    empty.Place(0, 0, 0, 0);
    EXPECT_THROW(empty.EnsurePixels(), GIFException);
}

TEST(ImageModel, EqualityIsIdentity) {
    auto a = testing_support::ImageWithFrame(2, 2, 2, {});
    auto b = testing_support::ImageWithFrame(2, 2, 2, {});
    EXPECT_TRUE(a->Equals(a.get()));
    EXPECT_FALSE(a->Equals(b.get()));
}

TEST(ImageModel, AddFrameRefusesOtherObjects) {
    TGIFImage image;
    TGIFLocalColorMap map(nullptr);
    EXPECT_THAT([&] { image.AddFrame(&map); },
                testing::ThrowsMessage<GIFException>("Object type not supported for operation"));
}

TEST(ImageModel, CopyingAnImageKeepsTheTargetsOwnSettings) {
    auto source = testing_support::ImageWithFrame(4, 4, 3, std::vector<uint8_t>(16, 2));
    TGIFSubImage& frame = *source->Images().FrameAt(0);
    auto control = std::make_unique<TGIFGraphicControlExtension>(&frame);
    control->SetTransparent(true);
    control->SetTransparentColorIndex(2);
    control->SetDelay(10);
    frame.ExtensionBlocks->Append(std::move(control));
    source->ReductionMethod = Gray256;
    source->PaletteBits = 3;
    int sourceProgress = 0;
    // Counts the calls and accepts only the copying message, so it is removed below before the
    // source is saved.
    source->OnProgress = [&](platform::TObject*, platform::TProgressStage, uint8_t, bool, const platform::TRect&,
                             const std::string& message) {
        EXPECT_EQ(message, "Copying...");
        ++sourceProgress;
    };
    source->WarningHandler = [](platform::TObject*, int, const std::string&) {};

    TGIFImage target;
    target.PaletteBits = 5;
    target.EncoderKind = EncodeRLE;
    target.AnimationPercent = 50;
    // Assign takes over the frames, their extension blocks and the reduction method, but leaves
    // the target's palette bits, encoder and animation speed alone and does not pass on the
    // handlers. Progress goes to the source's handler, three times here.
    target.Assign(source.get());
    EXPECT_EQ(sourceProgress, 3);
    EXPECT_FALSE(target.OnProgress);
    EXPECT_FALSE(target.WarningHandler);
    EXPECT_EQ(target.PaletteBits, 5);
    EXPECT_EQ(target.EncoderKind, EncodeRLE);
    EXPECT_EQ(target.AnimationPercent, 50);
    EXPECT_EQ(target.ReductionMethod, Gray256);
    ASSERT_EQ(target.Images().Count(), 1);
    TGIFSubImage& copy = *target.Images().FrameAt(0);
    EXPECT_EQ(copy.PixelAt(3, 3), 2);
    EXPECT_EQ(copy.LocalColors->EntryCount, 3);
    ASSERT_EQ(copy.ExtensionBlocks->Count(), 1);
    ASSERT_NE(copy.ControlBlock, nullptr);
    EXPECT_EQ(copy.ControlBlock->Delay(), 10);
    EXPECT_EQ(copy.ControlBlock->TransparentColorIndex(), 2);
    EXPECT_TRUE(copy.IsTransparent);
    source->OnProgress = nullptr;
    EXPECT_EQ(testing_support::SaveToBytes(target), testing_support::SaveToBytes(*source));
}

TEST(Extensions, GraphicControlBlockTiesToItsFrame) {
    auto image = testing_support::ImageWithFrame(2, 2, 4, {});
    TGIFSubImage& frame = *image->Images().FrameAt(0);
    std::vector<std::string> warnings;
    image->WarningHandler = [&](platform::TObject*, int, const std::string& m) { warnings.push_back(m); };
    {
        // The constructor already ties the block to the frame, before it is appended. Removing it
        // from the list unties it and ends the transparency.
        auto control = std::make_unique<TGIFGraphicControlExtension>(&frame);
        EXPECT_EQ(frame.ControlBlock, control.get());
        EXPECT_EQ(control->Record, (std::array<uint8_t, 6>{4, 0, 0, 0, 0, 0}));
        control->SetTransparent(true);
        EXPECT_TRUE(frame.IsTransparent);
        // Four colours allow indexes 0 to 3, so 4 only warns and the stored index stays 0.
        control->SetTransparentColorIndex(4);
        EXPECT_EQ(control->TransparentColorIndex(), 0);
        EXPECT_EQ(warnings, std::vector<std::string>{"Invalid color index"});
        control->SetDisposal(2);
        // Disposal 2 sits above two lower bits, 2 << 2 = 8, and the transparency flag is bit 0: 8
        // + 1 = 9.
        EXPECT_EQ(control->Record[1], 0x09);
        frame.ExtensionBlocks->Append(std::move(control));
    }
    frame.ExtensionBlocks->RemoveAt(0);
    EXPECT_FALSE(frame.IsTransparent);
    EXPECT_EQ(frame.ControlBlock, nullptr);
}

TEST(ImageModel, PaletteOfAnImageWithoutColoursIsAnError) {
    auto image = testing_support::ImageWithFrame(2, 2, 0, {});
    EXPECT_THAT([&] { image->Palette(); },
                testing::ThrowsMessage<GIFException>("No global or local color table defined"));
    // The flag must be down again even when Palette leaves by an exception.
    EXPECT_FALSE(image->InPaletteQuery);
    auto colored = testing_support::ImageWithFrame(2, 2, 3, {});
    EXPECT_EQ(platform::GetPaletteEntries(colored->Palette(), 0, 0, nullptr), 3u);
}

TEST(ImageModel, CopyToABitmapDrawsTheFirstFrame) {
    auto image = testing_support::ImageWithFrame(3, 2, 2, {0, 1, 0, 1, 1, 1});
    platform::TBitmap bitmap;
    bitmap.Assign(image.get());
    ASSERT_EQ(bitmap.Width(), 3);
    EXPECT_EQ(bitmap.Pixel(1, 0), image->Images().FrameAt(0)->LocalColors->ColorAt(1));
    EXPECT_EQ(bitmap.Pixel(0, 0), image->Images().FrameAt(0)->LocalColors->ColorAt(0));
    gif::TGIFLocalColorMap map(nullptr);
    EXPECT_THROW(image->AssignTo(&map), platform::EConvertError);
}

TEST(ImageModel, RegisteredWithThePictureHolder) {
    const platform::TPicture::FileFormat* format = platform::TPicture::FindFileFormat("gif");
    ASSERT_NE(format, nullptr);
    EXPECT_EQ(format->description, "GIF Image");
    EXPECT_EQ(format->create()->ClassName(), "TGIFImage");
    // Registering the same name again returns the same format number, so the two calls can be
    // compared.
    EXPECT_EQ(GIFClipboardFormat(), platform::RegisterClipboardFormat("GIF Image"));
}
