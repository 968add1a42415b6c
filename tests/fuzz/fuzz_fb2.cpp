// FB2 books, plain and in a zip archive (told by the zip signature): the
// reader either builds a document or raises its own error, never anything
// worse.
#include "FuzzSupport.h"
#include "documents/Fb2Reader.h"
#include "platform/Exceptions.h"

#include <QTextDocument>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    StartGuiApplication();
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QTextDocument document;
    try {
        if (bytes.startsWith("PK\x03\x04"))
            app::ReadFb2Zip(bytes, document);
        else
            app::ReadFb2(bytes, document);
    } catch (const platform::EConvertError&) {
    }
    return 0;
}
