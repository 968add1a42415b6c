// pagelux-gif's PPM loader on arbitrary bytes: a picture it takes has the
// size its header gives.
#include "FuzzSupport.h"
#include "PPMReader.h"
#include "platform/Exceptions.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> bytes(size + 2);
    bytes[0] = 'P';
    bytes[1] = '6';
    std::copy(data, data + size, bytes.begin() + 2);
    platform::TBitmap bitmap;
    try {
        tools::LoadPPM(bytes, bitmap);
    } catch (const platform::Exception&) {
        return 0;
    }
    FUZZ_CHECK(bitmap.Width() >= 1 && bitmap.Height() >= 1);
    FUZZ_CHECK(size_t(bitmap.Width()) * size_t(bitmap.Height()) * 3 <= bytes.size());
    return 0;
}
