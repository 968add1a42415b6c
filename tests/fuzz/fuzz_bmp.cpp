// The BMP loader on arbitrary bytes; a picture it takes (when small) goes on
// through the import and the reduction into a GIF.
#include "FuzzSupport.h"
#include "gif/GIFImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    platform::TMemoryStream stream;
    stream.LoadFromBytes(std::vector<uint8_t>(data, data + size));
    platform::TBitmap bitmap;
    try {
        bitmap.LoadFromStream(stream);
    } catch (const platform::Exception&) {
        return 0;
    }
    if (int64_t(bitmap.Width()) * bitmap.Height() > 1 << 16) return 0;
    gif::TGIFImage image;
    try {
        image.Assign(&bitmap);
        platform::TMemoryStream out;
        image.SaveToStream(out);
    } catch (const gif::GIFException& error) {
        std::fprintf(stderr, "%s\n", error.what());
    }
    return 0;
}
