#include "TextDecoding.h"

#include <QStringDecoder>

#include <cerrno>
#include <iconv.h>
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

QString DecodeUtf8OrCp1251(const QByteArray& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(bytes);
    if (!utf8.hasError()) return text;
    return DecodeCodePage(bytes, "CP1251");
}

QString DecodePlainText(const QByteArray& bytes) {
    if (bytes.startsWith("\xEF\xBB\xBF")) return NormaliseLineEnds(QString::fromUtf8(bytes.mid(3)));
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder utf16(bytes.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
        return NormaliseLineEnds(utf16(bytes.mid(2)));
    }
    return NormaliseLineEnds(DecodeUtf8OrCp1251(bytes));
}

}  // namespace app
