/*
 * Turns bytes into text, either in an encoding the user names or by telling it from the bytes.
 * Without a name, UTF-8 is tried first, and what fails it is decoded in three Cyrillic code pages,
 * each reading scored by letter frequency and the best one kept. With a name, the alias table
 * gives the iconv name that DecodeCodePage takes, and an unknown name raises before anything is
 * decoded. Nothing is kept between calls.
 */
#include "Encodings.h"

#include "TextDecoding.h"
#include "shared/Messages.h"

#include <QStringDecoder>

#include <array>
#include <utility>

namespace app {

namespace {

struct Alias {
    const char* name;
    const char* iconv;
};

// The names are in lower case because IconvNameOf lowers its input before comparing. Each name in
// KnownEncodings needs a row here, or CheckEncodingName would reject what its own message offers.
constexpr std::array kAliases = {
    Alias{"utf-8", "UTF-8"},       Alias{"utf8", "UTF-8"},        Alias{"utf-16", "UTF-16"},
    Alias{"utf-16le", "UTF-16LE"}, Alias{"utf-16be", "UTF-16BE"}, Alias{"windows-1251", "CP1251"},
    Alias{"cp1251", "CP1251"},     Alias{"koi8-r", "KOI8-R"},     Alias{"koi8r", "KOI8-R"},
    Alias{"cp866", "CP866"},       Alias{"ibm866", "CP866"},      Alias{"dos-866", "CP866"},
};

// Per-mille frequency of the lowercase Russian letters in prose, а to я.
constexpr std::array<int, 32> kLetterWeight = {80, 16, 45, 17, 30, 85, 9, 16, 74, 12, 35, 44, 32, 67, 110, 28,
                                               47, 55, 63, 26, 3,  10, 5, 14, 7,  4,  1,  19, 17, 3,  6,   20};
constexpr int kPenalty = 50;

bool IsCyrillicLower(QChar c) { return (c >= QChar(0x0430) && c <= QChar(0x044F)) || c == QChar(0x0451); }
bool IsCyrillicUpper(QChar c) { return (c >= QChar(0x0410) && c <= QChar(0x042F)) || c == QChar(0x0401); }

}  // namespace

QStringList KnownEncodings() { return {"utf-8", "utf-16", "windows-1251", "koi8-r", "cp866"}; }

QByteArray IconvNameOf(const QString& encoding) {
    const QByteArray name = encoding.trimmed().toLower().toLatin1();
    for (const Alias& alias : kAliases)
        if (name == alias.name) return alias.iconv;
    return QByteArray();
}

int RussianLetterScore(const QString& text) {
    int score = 0;
    bool afterLetter = false;
    for (const QChar c : text) {
        if (c.unicode() < 0x80) {  // the same in every candidate
            afterLetter = c.isLetter();
            continue;
        }
        if (IsCyrillicLower(c)) {
            // The letter ё lies outside а to я: its index would be 33, past the 32 weights.
            score += c == QChar(0x0451) ? 1 : kLetterWeight[size_t(c.unicode() - 0x0430)];
        } else if (IsCyrillicUpper(c)) {
            if (afterLetter) score -= kPenalty;  // a capital inside a word
        } else {
            score -= kPenalty;  // box drawing, symbols, letters of other scripts
        }
        afterLetter = c.isLetter();
    }
    return score;
}

// For the bytes E4 E0, CP1251 reads "да" and scores 30 + 80 = 110, KOI8-R reads "ДЮ" and scores
// -50 for the second capital, CP866 reads "фр" and scores 3 + 47 = 50, so CP1251 stays.
const char* GuessCyrillicCodePage(const QByteArray& bytes) {
    const char* best = "CP1251";
    int bestScore = RussianLetterScore(DecodeCodePage(bytes, best));
    for (const char* page : {"KOI8-R", "CP866"}) {
        const int score = RussianLetterScore(DecodeCodePage(bytes, page));
        if (score > bestScore) best = page, bestScore = score;
    }
    return best;
}

QString DecodeUtf8OrGuessed(const QByteArray& bytes) {
    // Plain ASCII is valid UTF-8 and ends here, so the guess sees only bytes that failed as UTF-8.
    if (std::optional<QString> text = DecodeUtf8(bytes)) return *text;
    return DecodeCodePage(bytes, GuessCyrillicCodePage(bytes));
}

void CheckEncodingName(const QString& encoding) {
    if (IconvNameOf(encoding).isEmpty())
        throw messages::Error<platform::EConvertError>(
            messages::Id::UnknownEncoding, {encoding.toStdString(), KnownEncodings().join(", ").toStdString()});
}

QString DecodeWithEncoding(const QByteArray& bytes, const QString& encoding) {
    CheckEncodingName(encoding);
    const QByteArray name = IconvNameOf(encoding);
    QByteArray body = bytes;
    // A byte order mark is not text, whichever encoding is asked for.
    if (name == "UTF-8" && body.startsWith("\xEF\xBB\xBF")) body.remove(0, 3);
    return DecodeCodePage(body, name.constData());
}

}  // namespace app
