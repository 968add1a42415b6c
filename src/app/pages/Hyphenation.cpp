#include "Hyphenation.h"

#include "shared/Messages.h"

#include <QTextBlock>
#include <QTextCursor>

#include <hyphen.h>

#include <memory>
#include <vector>

namespace {

struct DictionaryDeleter {
    void operator()(HyphenDict* dict) const { hnj_hyphen_free(dict); }
};
using DictionaryPtr = std::unique_ptr<HyphenDict, DictionaryDeleter>;

DictionaryPtr Load(const std::string& path) {
    DictionaryPtr dict(hnj_hyphen_load(path.c_str()));
    if (!dict) throw messages::Error(messages::Id::HyphenationDictionary, {path});
    return dict;
}

// The Russian patterns are in KOI8-R: the byte of each lower-case letter.
char Koi8r(char16_t letter) {
    static const unsigned char kLetters[32] = {// а to я
                                               0xC1, 0xC2, 0xD7, 0xC7, 0xC4, 0xC5, 0xD6, 0xDA, 0xC9, 0xCA, 0xCB,
                                               0xCC, 0xCD, 0xCE, 0xCF, 0xD0, 0xD2, 0xD3, 0xD4, 0xD5, 0xC6, 0xC8,
                                               0xC3, 0xDE, 0xDB, 0xDD, 0xDF, 0xD9, 0xD8, 0xDC, 0xC0, 0xD1};
    if (letter == u'ё') return char(0xA3);
    return char(kLetters[letter - u'а']);
}

enum class Script { None, Cyrillic, Latin };

bool IsRussianLetter(QChar c) {
    const char16_t l = c.toLower().unicode();
    return (l >= u'а' && l <= u'я') || l == u'ё';
}
bool IsLatinLetter(QChar c) { return c.unicode() < 128 && c.isLetter(); }

// The word's bytes in its dictionary's encoding, one byte per letter, or
// Script::None for a word mixing scripts or with letters neither knows.
Script Encode(QStringView word, std::string& bytes) {
    bytes.clear();
    const Script script = IsRussianLetter(word[0]) ? Script::Cyrillic
                          : IsLatinLetter(word[0]) ? Script::Latin
                                                   : Script::None;
    for (QChar c : word) {
        if (script == Script::Cyrillic && IsRussianLetter(c))
            bytes += Koi8r(c.toLower().unicode());
        else if (script == Script::Latin && IsLatinLetter(c))
            bytes += char(c.toLower().unicode());
        else
            return Script::None;
    }
    return script;
}

class Hyphenator {
public:
    explicit Hyphenator(const std::string& folder)
        : russian_(Load(folder + "/hyph_ru_RU.dic")), english_(Load(folder + "/hyph_en_US.dic")) {}

    // Offsets in the word after which it may break.
    std::vector<int> Points(QStringView word) {
        std::vector<int> points;
        const Script script = Encode(word, bytes_);
        if (script == Script::None) return points;
        HyphenDict* dict = script == Script::Cyrillic ? russian_.get() : english_.get();
        const int size = int(bytes_.size());
        hyphens_.assign(size_t(size) + 5, '\0');
        char** rep = nullptr;
        int* pos = nullptr;
        int* cut = nullptr;
        const int failed =
            hnj_hyphen_hyphenate3(dict, bytes_.data(), size, hyphens_.data(), nullptr, &rep, &pos, &cut, 2, 2, 2, 2);
        // A break that changes letters (non-standard hyphenation) cannot be a soft hyphen: skipped.
        for (int i = 0; failed == 0 && i + 1 < size; ++i)
            if ((hyphens_[size_t(i)] & 1) != 0 && (rep == nullptr || rep[i] == nullptr)) points.push_back(i + 1);
        if (rep != nullptr) {
            for (int i = 0; i < size; ++i) free(rep[i]);
            free(rep);
        }
        free(pos);
        free(cut);
        return points;
    }

private:
    DictionaryPtr russian_, english_;
    std::string bytes_;
    std::vector<char> hyphens_;
};

// Document positions of the soft hyphens for one block, last first.
std::vector<int> BlockPoints(const QTextBlock& block, Hyphenator& hyphenator) {
    std::vector<int> positions;
    const QString text = block.text();
    for (qsizetype start = 0; start < text.size();) {
        if (!text[start].isLetter()) {
            ++start;
            continue;
        }
        qsizetype end = start;
        while (end < text.size() && text[end].isLetter()) ++end;
        for (int point : hyphenator.Points(QStringView(text).mid(start, end - start)))
            positions.push_back(block.position() + int(start) + point);
        start = end;
    }
    return {positions.rbegin(), positions.rend()};
}

}  // namespace

void InsertSoftHyphens(QTextDocument& document, const std::string& dictionaryFolder) {
    Hyphenator hyphenator(dictionaryFolder);
    QTextCursor cursor(&document);
    cursor.beginEditBlock();  // one change for the layout, not one per hyphen
    const QString softHyphen(QChar(0x00AD));
    for (QTextBlock block = document.lastBlock(); block.isValid(); block = block.previous())
        for (int position : BlockPoints(block, hyphenator)) {
            cursor.setPosition(position);
            cursor.insertText(softHyphen);
        }
    cursor.endEditBlock();
}
