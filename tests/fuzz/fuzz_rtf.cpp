// The RTF reader on arbitrary bytes: it never crashes, hangs or leaks, and
// whatever it reads the RTF writer can write again.
#include "FuzzSupport.h"
#include "documents/RtfReader.h"
#include "documents/RtfWriter.h"

#include <QTextDocument>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    StartGuiApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QTextDocument document;
    const auto background = app::ReadRtf(bytes, document);
    const QByteArray written = app::WriteRtf(document, background);
    FUZZ_CHECK(app::LooksLikeRtf(written));
    return 0;
}
