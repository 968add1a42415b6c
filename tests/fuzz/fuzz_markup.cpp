// HTML and Markdown pages: our own markup tree, stylesheets and cascade, and
// Qt's Markdown reader around them. The last byte picks the reader (bit 0)
// and an explicit encoding (bits 1-3), so one target covers every mode.
// Resources resolve nowhere (no folder), never on disk. What Qt is given
// holds no stylesheet, script, link, url() or picture name of the page's own.
#include "FuzzSupport.h"
#include "documents/DocumentImages.h"
#include "documents/Encodings.h"
#include "documents/HtmlReader.h"
#include "platform/Exceptions.h"

#include <QRegularExpression>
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
        const QString text = QString::fromUtf8(bytes);
        app::ResourceLoader loader = app::ResourceLoader::Nowhere();
        app::PictureSet pictures;
        const QString html = (options & 1) ? app::EditorHtmlOfMarkdown(text, loader, pictures)
                                           : app::EditorHtmlOfHtml(text, loader, pictures);
        // Text is escaped, so every '<' left starts a tag of ours.
        static const QRegularExpression forbidden(
            QStringLiteral(R"(<(?:style|link|script|[^>]*url\(|img src="(?!pagelux-picture:)))"),
            QRegularExpression::CaseInsensitiveOption);
        FUZZ_CHECK(!forbidden.match(html).hasMatch());
    } catch (const platform::EConvertError&) {
    }
    return 0;
}
