#include "FileKind.h"

#include "EpubReader.h"
#include "Fb2Reader.h"
#include "HtmlReader.h"
#include "RtfReader.h"

namespace app {

namespace {

bool EndsWith(const QString& name, const char* suffix) { return name.endsWith(suffix, Qt::CaseInsensitive); }

}  // namespace

FileKind DetectFileKind(const QString& fileName, const QByteArray& bytes) {
    if (LooksLikeRtf(bytes)) return FileKind::Rtf;
    if (LooksLikeEpub(bytes)) return FileKind::Epub;
    if (bytes.startsWith("PK\x03\x04")) return EndsWith(fileName, ".epub") ? FileKind::Epub : FileKind::Fb2Zip;
    if (LooksLikeFb2(bytes)) return FileKind::Fb2;
    if (LooksLikeHtml(bytes)) return FileKind::Html;
    if (EndsWith(fileName, ".fb2")) return FileKind::Fb2;
    if (EndsWith(fileName, ".zip")) return FileKind::Fb2Zip;
    if (EndsWith(fileName, ".epub")) return FileKind::Epub;
    for (const char* suffix : {".html", ".htm", ".xhtml"})
        if (EndsWith(fileName, suffix)) return FileKind::Html;
    if (EndsWith(fileName, ".md") || EndsWith(fileName, ".markdown")) return FileKind::Markdown;
    return FileKind::PlainText;
}

QStringList DocumentNamePatterns() {
    return {"*.txt", "*.rtf", "*.fb2", "*.fb2.zip", "*.epub", "*.html", "*.htm", "*.xhtml", "*.md", "*.markdown"};
}

bool IsDocumentFileName(const QString& fileName) {
    for (const QString& pattern : DocumentNamePatterns())
        if (fileName.endsWith(pattern.mid(1), Qt::CaseInsensitive)) return true;
    return false;
}

}  // namespace app
