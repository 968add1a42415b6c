// HTML and Markdown pages and the page-break and picture rewriting around
// them. The last byte picks the reader (bit 0) and an explicit encoding
// (bits 1-3), so one target covers every mode. Pictures resolve inside the
// input's own bytes, never on disk.
#include "FuzzSupport.h"
#include "documents/DocumentImages.h"
#include "documents/Encodings.h"
#include "documents/HtmlReader.h"
#include "platform/Exceptions.h"

#include <QTextDocument>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    StartGuiApplication();
    const uint8_t options = data[size - 1];
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size - 1));
    const QStringList encodings = app::KnownEncodings();
    const int choice = (options >> 1) & 7;
    const QString encoding = choice < encodings.size() ? encodings[choice] : QString();
    QTextDocument document;
    try {
        if (options & 1)
            app::ReadMarkdown(bytes, document, "/nonexistent", encoding);
        else
            app::ReadHtml(bytes, document, "/nonexistent", encoding);
        app::FitImagesToWidth(document, 100);
    } catch (const platform::EConvertError&) {
    }
    return 0;
}
