/*
 * Turns file name bytes into a QString and back so that the round trip gives the same bytes.
 * Decoding tries Qt's UTF-8 decoder on the whole name and, if that reports an error, walks the
 * bytes one sequence at a time, turning each stray byte into an escape. Encoding looks for those
 * escapes and converts the text between them as UTF-8.
 */
#include "FileNames.h"

#include <QStringDecoder>

namespace app {

namespace {

constexpr char16_t kEscapeBase = 0xDC00;  // + the byte, for bytes 0x80 to 0xFF

bool Continuation(const QByteArray& bytes, qsizetype at) {
    return at < bytes.size() && (uint8_t(bytes[at]) & 0xC0) == 0x80;
}

// Length of the valid UTF-8 sequence at `at`, or 0 when there is none (no
// overlong forms, no surrogates, nothing above U+10FFFF).
int SequenceLength(const QByteArray& bytes, qsizetype at) {
    const uint8_t lead = uint8_t(bytes[at]);
    if (lead < 0x80) return 1;
    int length = 0;
    // E0 and F0 raise the low bound against overlong forms; ED lowers the high one, so a decoded
    // name has no surrogate halves but its escapes and real pairs.
    uint8_t low = 0x80, high = 0xBF;  // bounds of the second byte
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (at + 1 >= bytes.size() || uint8_t(bytes[at + 1]) < low || uint8_t(bytes[at + 1]) > high) return 0;
    for (int i = 2; i < length; ++i)
        if (!Continuation(bytes, at + i)) return 0;
    return length;
}

char32_t CodePoint(const QByteArray& bytes, qsizetype at, int length) {
    static constexpr uint8_t kLeadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    // For E2 82 AC: 0x2, then 0x82, then 0x20AC.
    char32_t value = uint8_t(bytes[at]) & kLeadBits[length];
    for (int i = 1; i < length; ++i) value = (value << 6) | (uint8_t(bytes[at + i]) & 0x3F);
    return value;
}

}  // namespace

QString DecodeFileName(const QByteArray& bytes) {
    // A leading byte order mark is part of the name, not a signature.
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString name = utf8(bytes);
    if (!utf8.hasError()) return name;
    name.clear();
    for (qsizetype at = 0; at < bytes.size();) {
        if (const int length = SequenceLength(bytes, at); length > 0) {
            const char32_t c = CodePoint(bytes, at, length);
            name += QStringView(QChar::fromUcs4(c));
            at += length;
        } else {
            // Bytes below 0x80 have length 1, so what comes here lands in U+DC80 to U+DCFF.
            name += QChar(char16_t(kEscapeBase + uint8_t(bytes[at++])));
        }
    }
    return name;
}

QByteArray EncodeFileName(const QString& name) {
    QByteArray bytes;
    qsizetype runStart = 0;
    auto flushRun = [&](qsizetype end) { bytes += name.mid(runStart, end - runStart).toUtf8(); };
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        // A real pair must be stepped over whole: U+1F480 is D83D DC80, and its low half alone
        // would read as an escape for byte 0x80.
        if (QChar::isHighSurrogate(c) && i + 1 < name.size() && name[i + 1].isLowSurrogate()) {
            ++i;
        } else if (c >= kEscapeBase + 0x80 && c <= kEscapeBase + 0xFF) {
            flushRun(i);
            bytes += char(c - kEscapeBase);
            runStart = i + 1;
        }
    }
    flushRun(name.size());
    return bytes;
}

QStringList DecodeArguments(int argc, char** argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i) arguments << DecodeFileName(QByteArray(argv[i]));
    return arguments;
}

}  // namespace app
