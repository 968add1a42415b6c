// Text decoding on arbitrary bytes, and file names: every byte string comes
// back from DecodeFileName and EncodeFileName unchanged.
#include "FuzzSupport.h"
#include "documents/FileNames.h"
#include "documents/TextDecoding.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString text = app::DecodePlainText(bytes);
    FUZZ_CHECK(!text.contains(QChar('\r')));
    FUZZ_CHECK(app::EncodeFileName(app::DecodeFileName(bytes)) == bytes);
    return 0;
}
