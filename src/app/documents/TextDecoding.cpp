#include "TextDecoding.h"

#include "Encodings.h"

#include <QRegularExpression>
#include <QStringDecoder>

#include <optional>

#include <iconv.h>
#include <cerrno>
#include <vector>

namespace app {

namespace {

QString NormaliseLineEnds(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QChar('\r'), QChar('\n'));
    return text;
}

// Runs iconv over the whole input; undecodable bytes become '?'.
QByteArray Convert(const QByteArray& input, const char* to, const char* from) {
    iconv_t cd = iconv_open(to, from);
    if (cd == iconv_t(-1)) return QByteArray();
    std::vector<char> out(size_t(input.size()) * 4 + 16);
    char* in = const_cast<char*>(input.constData());
    size_t inLeft = size_t(input.size());
    char* outPtr = out.data();
    size_t outLeft = out.size();
    while (inLeft > 0) {
        if (iconv(cd, &in, &inLeft, &outPtr, &outLeft) != size_t(-1)) break;
        if (errno == E2BIG) break;
        // An unmappable or invalid byte: skip it and mark the spot.
        ++in;
        --inLeft;
        if (outLeft > 0) {
            *outPtr++ = '?';
            --outLeft;
        }
    }
    iconv_close(cd);
    return QByteArray(out.data(), qsizetype(out.size() - outLeft));
}

}  // namespace

QString DecodeCodePage(const QByteArray& bytes, const char* codePage) {
    return QString::fromUtf8(Convert(bytes, "UTF-8", codePage));
}

namespace {

// Bytes at the end that begin a UTF-8 sequence but stop before it is whole
// (a file cut inside its last character), 0 when there are none.
qsizetype CutSequenceAtEnd(const QByteArray& bytes) {
    for (qsizetype back = 1; back <= 3 && back <= bytes.size(); ++back) {
        const uint8_t b = uint8_t(bytes[bytes.size() - back]);
        if ((b & 0xC0) == 0x80) continue;  // a continuation byte: look further back
        const int length = b >= 0xF0 && b <= 0xF4 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 && b < 0xE0 ? 2 : 1;
        return length > back ? back : 0;
    }
    return 0;
}

}  // namespace

std::optional<QString> DecodeUtf8(const QByteArray& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(bytes);
    if (!utf8.hasError()) return text;
    // Cut inside the last character, and valid UTF-8 with some non-ASCII
    // text before it: still UTF-8. (Plain ASCII and one last high byte is
    // more likely a letter of an 8-bit code page.)
    if (const qsizetype cut = CutSequenceAtEnd(bytes); cut > 0) {
        const QByteArrayView head = QByteArrayView(bytes).first(bytes.size() - cut);
        QStringDecoder whole(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = whole(head);
        if (!whole.hasError() && text.size() < head.size()) return text + QChar(QChar::ReplacementCharacter);
    }
    return std::nullopt;
}

QString DecodeUtf8OrCp1251(const QByteArray& bytes) {
    if (std::optional<QString> text = DecodeUtf8(bytes)) return *text;
    return DecodeCodePage(bytes, "CP1251");
}

QString DecodePlainText(const QByteArray& bytes) {
    if (bytes.startsWith("\xEF\xBB\xBF")) return NormaliseLineEnds(QString::fromUtf8(bytes.mid(3)));
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder utf16(bytes.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
        return NormaliseLineEnds(utf16(bytes.mid(2)));
    }
    return NormaliseLineEnds(DecodeUtf8OrGuessed(bytes));
}

void AppendCodePoint(QString& out, char32_t code) {
    if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) code = 0xFFFD;
    if (code >= 0x10000) {
        out += QChar::highSurrogate(code);
        out += QChar::lowSurrogate(code);
    } else {
        out += QChar(char16_t(code));
    }
}

std::optional<bool> Utf16BigEndian(const QByteArray& bytes) {
    if (bytes.startsWith("\xFE\xFF")) return true;
    if (bytes.startsWith("\xFF\xFE")) return false;
    if (bytes.startsWith(QByteArray("\0<\0?\0x\0m\0l", 10))) return true;
    if (bytes.startsWith(QByteArray("<\0?\0x\0m\0l\0", 10))) return false;
    return std::nullopt;
}

QByteArray XmlAsUtf8(const QByteArray& bytes) {
    const std::optional<bool> big = Utf16BigEndian(bytes);
    if (!big) return bytes;
    QStringDecoder utf16(*big ? QStringDecoder::Utf16BE : QStringDecoder::Utf16LE);
    QString text = utf16.decode(bytes);
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    if (text.startsWith(QLatin1String("<?xml"))) {
        const qsizetype end = text.indexOf(QLatin1String("?>"));
        static const QRegularExpression encoding(QStringLiteral(R"(encoding\s*=\s*(["'])[^"']*\1)"));
        if (end > 0) {
            QString declaration = text.left(end);
            declaration.replace(encoding, QStringLiteral("encoding=\"UTF-8\""));
            text.replace(0, end, declaration);
        }
    }
    return text.toUtf8();
}

}  // namespace app
