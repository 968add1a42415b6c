// EPUB books: the zip archive, the container and package files, the spine's
// documents, stylesheets and pictures.
#include "FuzzSupport.h"
#include "documents/EpubReader.h"
#include "platform/Exceptions.h"

#include <QTextDocument>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    StartGuiApplication();
    QTextDocument document;
    try {
        app::ReadEpub(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), document);
    } catch (const platform::EConvertError&) {
    }
    return 0;
}
