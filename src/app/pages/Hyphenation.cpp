#include "Hyphenation.h"

#include "shared/DocumentMarks.h"
#include "shared/Messages.h"

#include <QDir>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>

#include <hyphen.h>
#include <iconv.h>

#include <map>
#include <memory>
#include <vector>

namespace {

struct DictionaryDeleter {
    void operator()(HyphenDict* dict) const { hnj_hyphen_free(dict); }
};
using DictionaryPtr = std::unique_ptr<HyphenDict, DictionaryDeleter>;

struct IconvDeleter {
    void operator()(void* cd) const { iconv_close(iconv_t(cd)); }
};
using IconvPtr = std::unique_ptr<void, IconvDeleter>;

// The languages written in Cyrillic or Greek letters; any other language's
// dictionary is taken for Latin letters.
QChar::Script ScriptOfLanguage(const QString& language) {
    static const QStringList cyrillic{"ru", "uk", "be", "bg", "sr", "mk", "kk", "ky", "tg", "mn", "tt", "ba", "cv"};
    if (cyrillic.contains(language)) return QChar::Script_Cyrillic;
    if (language == "el") return QChar::Script_Greek;
    return QChar::Script_Latin;
}

// One pattern dictionary and the letters it is given.
class Dictionary {
public:
    // Letters a default dictionary knows: the Russian alphabet, or ASCII.
    enum class Letters { Russian, Ascii, Any };

    Dictionary(DictionaryPtr dict, QChar::Script script, Letters letters)
        : dict_(std::move(dict)), script_(script), letters_(letters) {
        if (dict_->utf8 == 0) converter_.reset(iconv_open(dict_->cset, "UTF-8"));
        if (converter_.get() == reinterpret_cast<void*>(-1)) converter_.release();
    }
    QChar::Script Script() const { return script_; }

    // Offsets in the word (its letters alone, lower case) after which it may
    // break; none for a word it cannot spell.
    std::vector<int> Points(const QString& word) {
        std::vector<int> points;
        if (!Knows(word) || !Encode(word)) return points;
        const int size = int(bytes_.size());
        hyphens_.assign(size_t(size) + 5, '\0');
        char** rep = nullptr;
        int* pos = nullptr;
        int* cut = nullptr;
        const int failed = hnj_hyphen_hyphenate3(dict_.get(), bytes_.data(), size, hyphens_.data(), nullptr, &rep, &pos,
                                                 &cut, 2, 2, 2, 2);
        // The results count characters (a UTF-8 dictionary's too). A break
        // that changes letters (non-standard hyphenation) cannot be a soft
        // hyphen: skipped.
        const int characters = int(word.size());
        for (int i = 0; failed == 0 && i + 1 < characters; ++i)
            if ((hyphens_[size_t(i)] & 1) != 0 && (rep == nullptr || rep[i] == nullptr)) points.push_back(i + 1);
        if (rep != nullptr) {  // a UTF-8 dictionary's entries moved down, the rest left empty
            for (int i = 0; i < size; ++i) free(rep[i]);
            free(rep);
        }
        free(pos);
        free(cut);
        return points;
    }

private:
    bool Knows(const QString& word) const {
        for (QChar c : word) {
            if (c.isSurrogate()) return false;
            const char16_t l = c.unicode();
            if (letters_ == Letters::Russian && !((l >= u'а' && l <= u'я') || l == u'ё')) return false;
            if (letters_ == Letters::Ascii && !(l >= u'a' && l <= u'z')) return false;
        }
        return true;
    }

    // The word in the dictionary's own encoding, one character at a time, so
    // that the results line up with the word's characters.
    bool Encode(const QString& word) {
        const QByteArray utf8 = word.toUtf8();
        if (dict_->utf8 != 0) {
            bytes_.assign(utf8.begin(), utf8.end());
            return true;
        }
        if (!converter_) return false;
        bytes_.assign(size_t(utf8.size()) * 4, '\0');
        char* in = const_cast<char*>(utf8.constData());
        size_t inLeft = size_t(utf8.size()), outLeft = bytes_.size();
        char* out = bytes_.data();
        iconv(iconv_t(converter_.get()), nullptr, nullptr, nullptr, nullptr);
        if (iconv(iconv_t(converter_.get()), &in, &inLeft, &out, &outLeft) == size_t(-1)) return false;
        bytes_.resize(bytes_.size() - outLeft);
        return bytes_.size() == size_t(word.size());  // one byte a letter
    }

    DictionaryPtr dict_;
    QChar::Script script_;
    Letters letters_;
    IconvPtr converter_;
    std::string bytes_;
    std::vector<char> hyphens_;
};

// The two dictionaries hyphenation always needs, with the Debian packages
// that bring them (the program's package recommends both).
DictionaryPtr Load(const std::string& path, const char* package) {
    DictionaryPtr dict(hnj_hyphen_load(path.c_str()));
    if (!dict) throw messages::Error(messages::Id::HyphenationPackage, {path, package});
    return dict;
}

class Hyphenator {
public:
    explicit Hyphenator(const std::string& folder)
        : folder_(folder),
          russian_(Load(folder + "/hyph_ru_RU.dic", "hyphen-ru"), QChar::Script_Cyrillic, Dictionary::Letters::Russian),
          english_(Load(folder + "/hyph_en_US.dic", "hyphen-en-us"), QChar::Script_Latin, Dictionary::Letters::Ascii) {}

    // The dictionary for a word in these letters in a block of that language
    // ("" when none is declared): the language's own where one is installed;
    // none for a word in the language's letters without one (other patterns
    // would break it wrongly); else Russian for Cyrillic, English for ASCII.
    Dictionary* For(QChar::Script script, const QString& language) {
        if (!language.isEmpty()) {
            Dictionary* own = Declared(language);
            if (own != nullptr && own->Script() == script) return own;
            if (own == nullptr && ScriptOfLanguage(PrimaryTag(language)) == script) return nullptr;
        }
        if (script == QChar::Script_Cyrillic) return &russian_;
        if (script == QChar::Script_Latin) return &english_;
        return nullptr;
    }

private:
    static QString PrimaryTag(const QString& language) {
        return language.section(QRegularExpression("[-_]"), 0, 0).toLower();
    }

    // hyph_ll_RR.dic, then hyph_ll.dic, then any hyph_ll_*.dic of the folder.
    Dictionary* Declared(const QString& tag) {
        const auto found = declared_.find(tag);
        if (found != declared_.end()) return found->second.get();
        const QString language = PrimaryTag(tag);
        const QString region = tag.section(QRegularExpression("[-_]"), 1, 1).toUpper();
        QStringList names;
        if (!region.isEmpty()) names << QString("hyph_%1_%2.dic").arg(language, region);
        names << QString("hyph_%1.dic").arg(language);
        QDir folder(QString::fromStdString(folder_));
        names << folder.entryList({QString("hyph_%1_*.dic").arg(language)}, QDir::Files, QDir::Name);
        std::unique_ptr<Dictionary>& slot = declared_[tag];
        for (const QString& name : names) {
            if (language.isEmpty() || !folder.exists(name)) continue;
            DictionaryPtr dict(hnj_hyphen_load(folder.filePath(name).toLocal8Bit().constData()));
            if (!dict) continue;
            slot = std::make_unique<Dictionary>(std::move(dict), ScriptOfLanguage(language), Dictionary::Letters::Any);
            break;
        }
        return slot.get();
    }

    std::string folder_;
    Dictionary russian_, english_;
    std::map<QString, std::unique_ptr<Dictionary>> declared_;  // none where not installed
};

// A word's letters in lower case, and where each sits in the block's text:
// marks (a stress mark) belong to the word but not to its spelling.
struct Word {
    QString letters;
    std::vector<qsizetype> ends;  // text offset after each letter and its marks
    QChar::Script script = QChar::Script_Unknown;
};

bool InWord(QChar c) { return c.isLetter() || c.isMark(); }

// One script a word: a word mixing scripts is left whole.
Word WordAt(const QString& text, qsizetype start, qsizetype end) {
    Word word;
    word.script = text[start].script();
    for (qsizetype i = start; i < end; ++i) {
        if (text[i].isMark()) {
            if (!word.ends.empty()) word.ends.back() = i + 1;
            continue;
        }
        if (text[i].script() != word.script) return Word{};
        word.letters += text[i].toLower();
        word.ends.push_back(i + 1);
    }
    return word;
}

// Document positions of the soft hyphens for one block, last first.
std::vector<int> BlockPoints(const QTextBlock& block, Hyphenator& hyphenator) {
    std::vector<int> positions;
    const QString text = block.text();
    const QString language = block.blockFormat().stringProperty(marks::kLanguage);
    for (qsizetype start = 0; start < text.size();) {
        if (!text[start].isLetter()) {
            ++start;
            continue;
        }
        qsizetype end = start;
        while (end < text.size() && InWord(text[end])) ++end;
        const Word word = WordAt(text, start, end);
        if (Dictionary* dict = word.letters.isEmpty() ? nullptr : hyphenator.For(word.script, language))
            for (int point : dict->Points(word.letters))
                positions.push_back(block.position() + int(word.ends[size_t(point - 1)]));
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
