/*
 * Answers two separate questions about a file: which reader should load it, and whether its
 * content can be read as text at all. DetectFileKind tries the content first and the name's suffix
 * second, and ends in plain text, so it has an answer for any input. ContentKindOf runs the start
 * of the bytes through the ordered table kRules, and CheckReadable turns an unreadable match into
 * an exception. The two paths do not call each other: binary data that no reader recognises can
 * come out of DetectFileKind as PlainText, and it is CheckReadable that refuses it.
 */
#include "FileKind.h"

#include "EpubReader.h"
#include "Fb2Reader.h"
#include "HtmlReader.h"
#include "RtfReader.h"
#include "TextDecoding.h"
#include "shared/Messages.h"

#include <algorithm>
#include <iterator>

namespace app {

namespace {

bool EndsWith(const QString& name, const char* suffix) { return name.endsWith(suffix, Qt::CaseInsensitive); }

// The length is passed in because a signature may contain NUL bytes; the size test comes first so
// that a short head is not read past its end.
bool StartsWith(const QByteArray& head, const char* signature, qsizetype length) {
    return head.size() >= length && std::equal(signature, signature + length, head.constData());
}

// N counts the literal's closing NUL, hence N - 1: "II*\0" has N = 5 and compares four bytes, its
// own zero included, where strlen would stop at three.
template <size_t N>
bool Starts(const QByteArray& head, const char (&signature)[N]) {
    return StartsWith(head, signature, qsizetype(N - 1));
}

// Text has no NUL bytes (UTF-16 announces itself with its mark or, in XML,
// its declaration) and few control characters other than the line, tab,
// page and escape ones.
bool LooksBinary(const QByteArray& head) {
    // Has to come before the loop, since ASCII characters in UTF-16 each carry a zero byte.
    if (Utf16BigEndian(head)) return false;
    qsizetype controls = 0;
    for (const char c : head) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == 0) return true;
        if (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r' && byte != '\f' && byte != '\v' && byte != 0x1B)
            ++controls;
    }
    // With a full head of 8192 bytes, 409 controls still pass as text (8180) and 410 do not
    // (8200); an empty head gives 0 > 0 and is text.
    return controls * 20 > head.size();  // above 5 %
}

// The first match wins, so the general binary rule stays last: placed earlier, it would claim
// pictures and archives that contain NUL bytes and their specific names would be lost.
const ContentRule kRules[] = {
    {messages::Id::KindRtf, [](const QByteArray& head, const QString&) { return LooksLikeRtf(head); }, true},
    {messages::Id::KindGif,
     [](const QByteArray& head, const QString&) { return Starts(head, "GIF87a") || Starts(head, "GIF89a"); }, false},
    {messages::Id::KindPng, [](const QByteArray& head, const QString&) { return Starts(head, "\x89PNG\r\n\x1A\n"); },
     false},
    {messages::Id::KindJpeg, [](const QByteArray& head, const QString&) { return Starts(head, "\xFF\xD8\xFF"); },
     false},
    {messages::Id::KindBmp,
     [](const QByteArray& head, const QString&) {
         // "BM", the file size, then four reserved bytes that are zero.
         return Starts(head, "BM") && head.size() >= 10 && head.mid(6, 4) == QByteArray(4, '\0');
     },
     false},
    {messages::Id::KindTiff,
     [](const QByteArray& head, const QString&) { return Starts(head, "II*\0") || Starts(head, "MM\0*"); }, false},
    {messages::Id::KindWebp,
     [](const QByteArray& head, const QString&) { return Starts(head, "RIFF") && head.mid(8, 4) == "WEBP"; }, false},
    {messages::Id::KindPdf, [](const QByteArray& head, const QString&) { return Starts(head, "%PDF-"); }, false},
    {messages::Id::KindZip,
     [](const QByteArray& head, const QString&) { return Starts(head, "PK\x03\x04") || Starts(head, "PK\x05\x06"); },
     false},
    {messages::Id::KindGzip, [](const QByteArray& head, const QString&) { return Starts(head, "\x1F\x8B"); }, false},
    {messages::Id::KindProgram,
     [](const QByteArray& head, const QString&) {
         // Split in two because a hex escape takes every hex digit that follows, and the E would
         // become part of it.
         return Starts(head,
                       "\x7F"
                       "ELF");
     },
     false},
    {messages::Id::KindBinary, [](const QByteArray& head, const QString&) { return LooksBinary(head); }, false},
};

constexpr qsizetype kHeadSize = 8192;

}  // namespace

FileKind DetectFileKind(const QString& fileName, const QByteArray& bytes) {
    if (LooksLikeRtf(bytes)) return FileKind::Rtf;
    if (LooksLikeEpub(bytes)) return FileKind::Epub;
    // An EPUB is a zip too, so this comes after its own check; other archives go by name, and even
    // a zip called notes.txt becomes Fb2Zip.
    if (bytes.startsWith("PK\x03\x04")) return EndsWith(fileName, ".epub") ? FileKind::Epub : FileKind::Fb2Zip;
    if (LooksLikeFb2(bytes)) return FileKind::Fb2;
    if (LooksLikeHtml(bytes)) return FileKind::Html;
    // From here the content was not recognised and the name decides, so a damaged .fb2 still
    // reaches ReadFb2, which says what is wrong, instead of opening as plain text.
    if (EndsWith(fileName, ".fb2")) return FileKind::Fb2;
    if (EndsWith(fileName, ".zip")) return FileKind::Fb2Zip;
    if (EndsWith(fileName, ".epub")) return FileKind::Epub;
    for (const char* suffix : {".html", ".htm", ".xhtml"})
        if (EndsWith(fileName, suffix)) return FileKind::Html;
    if (EndsWith(fileName, ".md") || EndsWith(fileName, ".markdown")) return FileKind::Markdown;
    return FileKind::PlainText;
}

// IsDocumentFileName cuts off the first character and compares the rest literally, so each pattern
// must be one star followed by a plain suffix.
QStringList DocumentNamePatterns() {
    return {"*.txt", "*.rtf", "*.fb2", "*.fb2.zip", "*.epub", "*.html", "*.htm", "*.xhtml", "*.md", "*.markdown"};
}

bool IsDocumentFileName(const QString& fileName) {
    for (const QString& pattern : DocumentNamePatterns())
        if (fileName.endsWith(pattern.mid(1), Qt::CaseInsensitive)) return true;
    return false;
}

ContentKind ContentKindOf(const QByteArray& bytes, const QString& fileName) {
    const QByteArray head = bytes.left(kHeadSize);
    const auto rule = std::find_if(std::begin(kRules), std::end(kRules),
                                   [&](const ContentRule& r) { return r.matches(head, fileName); });
    if (rule == std::end(kRules)) return ContentKind{};
    return ContentKind{
        rule->kind, QString::fromStdString(messages::Text(messages::Message(rule->kind), messages::Language::English)),
        rule->readable};
}

void CheckReadable(const QByteArray& bytes, const QString& fileName) {
    const ContentKind kind = ContentKindOf(bytes, fileName);
    if (kind.readable) return;
    throw messages::Error<platform::EFOpenError>(messages::Id::NotAText,
                                                 {fileName.toStdString(), messages::Message(kind.id)});
}

}  // namespace app
