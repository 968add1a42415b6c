// A write that falls short must fail the save: a file cut anywhere, even in
// its last byte, is never reported as written.
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

using namespace gif;
using Bytes = std::vector<uint8_t>;

namespace {

// Takes the first `capacity` bytes, then nothing more, like a full disk.
class TFullStream : public platform::TStream {
public:
    explicit TFullStream(int64_t capacity) : capacity_(capacity) {}
    int64_t Read(void*, int64_t) override { return 0; }
    int64_t Write(const void* buffer, int64_t count) override {
        const int64_t n = std::max<int64_t>(0, std::min(count, capacity_ - int64_t(bytes_.size())));
        const auto* p = static_cast<const uint8_t*>(buffer);
        bytes_.insert(bytes_.end(), p, p + n);
        return n;
    }
    int64_t Seek(int64_t, platform::TSeekOrigin) override { return int64_t(bytes_.size()); }
    const Bytes& Written() const { return bytes_; }

private:
    int64_t capacity_;
    Bytes bytes_;
};

// A frame with every kind of extension, so each block's writes are cut.
std::unique_ptr<TGIFImage> ImageWithExtensions(gif::TGIFEncoderKind encoder) {
    auto image = testing_support::ImageWithFrame(7, 5, 3, {0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2,
                                                           0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1});
    image->EncoderKind = encoder;
    TGIFSubImage& frame = *image->Images().FrameAt(0);
    auto comment = std::make_unique<TGIFCommentExtension>(&frame);
    comment->Text = {"page one"};
    frame.ExtensionBlocks->Append(std::move(comment));
    auto loop = std::make_unique<TGIFAppExtNSLoop>(&frame);
    loop->Loops = 9;
    frame.ExtensionBlocks->Append(std::move(loop));
    return image;
}

class CheckedWrites : public testing::TestWithParam<gif::TGIFEncoderKind> {};

TEST_P(CheckedWrites, EveryCutPointFailsTheSave) {
    auto image = ImageWithExtensions(GetParam());
    const Bytes whole = testing_support::SaveToBytes(*image);
    {
        TFullStream roomy(int64_t(whole.size()));
        image->SaveToStream(roomy);
        ASSERT_EQ(roomy.Written(), whole);
    }
    for (size_t capacity = 0; capacity < whole.size(); ++capacity) {
        TFullStream full{int64_t(capacity)};
        EXPECT_THROW(image->SaveToStream(full), platform::EWriteError)
            << "a file cut after " << capacity << " of " << whole.size() << " bytes was reported as written";
    }
}

INSTANTIATE_TEST_SUITE_P(Encoders, CheckedWrites, testing::Values(EncodeLZW, EncodeRLE),
                         [](const auto& info) { return info.param == EncodeLZW ? "LZW" : "RLE"; });

// /dev/full takes nothing: ENOSPC on every write, as a full disk gives.
TEST(CheckedWrites, FullDeviceNamesTheFileAndTheReason) {
    if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "/dev/full is not writable here";
    auto image = ImageWithExtensions(EncodeLZW);
    try {
        image->SaveToFile("/dev/full");
        FAIL() << "a save to a full device was reported as written";
    } catch (const platform::EWriteError& error) {
        EXPECT_STREQ(error.what(), "Cannot write file \"/dev/full\". No space left on device");
    }
}

// A plain write's shortfall is not lost: Close() reports it.
TEST(CheckedWrites, CloseReportsAnEarlierShortPlainWrite) {
    if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "/dev/full is not writable here";
    platform::TFileStream stream("/dev/full", platform::TFileStream::fmCreate);
    const char byte = 'x';
    EXPECT_EQ(stream.Write(&byte, 1), 0);
    EXPECT_THROW(stream.Close(), platform::EWriteError);
}

}  // namespace
