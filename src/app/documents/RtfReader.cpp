#include "RtfReader.h"

#include "DocumentImages.h"
#include "TextDecoding.h"

#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <climits>
#include <map>
#include <string>
#include <vector>

namespace app {

namespace {

constexpr int kMaxDepth = 400;                              // deeper groups share their parent's state
constexpr qsizetype kMaxPictureHex = qsizetype(128) << 20;  // a picture of at most 64 MB

enum class Destination {
    Text,
    Skip,
    FontTable,
    ColorTable,
    Background,
    ShapeName,
    ShapeValue,
    Picture,
    ListTable,
    ListOverrides
};

struct Font {
    QString name;
    int codePage = 0;     // 0: the document's
    bool symbol = false;  // a symbol font: its bullets are not the code page's letters
};

struct State {
    Destination destination = Destination::Text;
    int font = -1;
    int halfPoints = 24;
    bool bold = false, italic = false, underline = false, strike = false;
    int foreground = 0, background = 0;  // colour table indexes; 0 automatic
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignAbsolute;
    int unicodeSkip = 1;
    bool pageBreakBefore = false;      // \pagebb
    int listStyle = 0, listLevel = 0;  // \lsN, \ilvlN: 0 is no list
};

// One level of a list in \listtable: how its numbers look.
struct ListLevel {
    int format = 0;  // \levelnfc: 0 decimal, 1 and 2 roman, 3 and 4 letters, 23 bullet, 255 nothing
    int start = 1;
};

QString Roman(int n) {
    static const std::pair<int, const char*> digits[] = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"},
                                                         {90, "xc"},  {50, "l"},   {40, "xl"}, {10, "x"},   {9, "ix"},
                                                         {5, "v"},    {4, "iv"},   {1, "i"}};
    QString out;
    for (const auto& [value, text] : digits)
        for (; n >= value && out.size() < 40; n -= value) out += text;
    return out;
}

// The marker a list writer would have drawn for the n-th item of a level.
QString ListMarker(const ListLevel& level, int n) {
    switch (level.format) {
        case 23: return QString(QChar(0x2022)) + '\t';
        case 255: return QString();
        case 1: return Roman(n).toUpper() + ".\t";
        case 2: return Roman(n) + ".\t";
        case 3: return QString(QChar('A' + (n - 1) % 26)) + ".\t";
        case 4: return QString(QChar('a' + (n - 1) % 26)) + ".\t";
        default: return QString::number(n) + ".\t";
    }
}

// Code page of a font character set.
int CodePageOfCharset(int charset) {
    static const std::map<int, int> table = {{0, 0},      {1, 0},      {2, 1252},   {77, 10000}, {128, 932},
                                             {129, 949},  {134, 936},  {136, 950},  {161, 1253}, {162, 1254},
                                             {163, 1258}, {177, 1255}, {178, 1256}, {186, 1257}, {204, 1251},
                                             {222, 874},  {238, 1250}, {255, 437}};
    auto it = table.find(charset);
    return it == table.end() ? 0 : it->second;
}

const std::map<std::string, Destination>& KnownDestinations() {
    static const std::map<std::string, Destination> table = [] {
        std::map<std::string, Destination> t = {{"fonttbl", Destination::FontTable},
                                                {"colortbl", Destination::ColorTable},
                                                {"background", Destination::Background},
                                                {"pict", Destination::Picture},
                                                {"listtable", Destination::ListTable},
                                                {"listoverridetable", Destination::ListOverrides},
                                                // Word's picture wrapper: its \pict is the one to show, the
                                                // \nonshppict beside it a fallback for old readers.
                                                {"shppict", Destination::Text}};
        for (const char* skipped : {"stylesheet", "info",
                                    "object",     "objdata",
                                    "themedata",  "colorschememapping",
                                    "datastore",  "latentstyles",
                                    "rsidtbl",    "generator",
                                    "xmlnstbl",   "mmathPr",
                                    "fldinst",    "header",
                                    "footer",     "headerl",
                                    "headerr",    "headerf",
                                    "footerl",    "footerr",
                                    "footerf",    "footnote",
                                    "annotation", "pn",
                                    "bkmkstart",  "bkmkend",
                                    "author",     "title",
                                    "operator",   "company",
                                    "filetbl",    "revtbl",
                                    "userprops",  "pgdsctbl",
                                    "nonshppict", "blipuid",
                                    "fchars",     "lchars",
                                    "docvar",     "template",
                                    "xe",         "tc",
                                    "txe",        "field-instruction"})
            t[skipped] = Destination::Skip;
        return t;
    }();
    return table;
}

// While a file is read: one edit block, so the cursor does not lay out its
// paragraph again after every run of text (which made a long paragraph of
// many runs quadratic: 200,000 groups took minutes), and no undo history
// (a load is not undone piece by piece; setPlainText keeps none either).
class LoadingScope {
public:
    LoadingScope(QTextDocument& document, QTextCursor& cursor)
        : document_(document), cursor_(cursor), undo_(document.isUndoRedoEnabled()) {
        document_.setUndoRedoEnabled(false);
        cursor_.beginEditBlock();
    }
    ~LoadingScope() {
        cursor_.endEditBlock();
        document_.setUndoRedoEnabled(undo_);
    }
    LoadingScope(const LoadingScope&) = delete;
    LoadingScope& operator=(const LoadingScope&) = delete;

private:
    QTextDocument& document_;
    QTextCursor& cursor_;
    const bool undo_;
};

class Reader {
public:
    Reader(const QByteArray& bytes, QTextDocument& document) : data_(bytes), document_(document), cursor_(&document) {}

    std::optional<QColor> Run() {
        document_.clear();
        cursor_ = QTextCursor(&document_);
        const LoadingScope loading(document_, cursor_);
        states_.push_back(State{});
        while (at_ < data_.size()) Step();
        FlushBytes();  // a truncated file may end in the middle of a run of \'hh bytes
        Flush();
        // The last paragraph has no mark: it keeps the properties of its text.
        QTextBlockFormat last;
        last.setAlignment(lastAlignment_);
        if (breakNext_ || lastPageBreak_) last.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        cursor_.setBlockFormat(last);
        // A last paragraph mark ends the last paragraph; it opens no empty one.
        if (document_.blockCount() > 1 && document_.lastBlock().length() <= 1) {
            QTextCursor last(document_.lastBlock());
            last.movePosition(QTextCursor::PreviousCharacter, QTextCursor::KeepAnchor);
            last.removeSelectedText();
        }
        return background_;
    }

private:
    State& Current() { return states_.back(); }

    void Step() {
        const char c = data_[at_];
        if (c == '{') {
            ++at_;
            OpenGroup();
        } else if (c == '}') {
            ++at_;
            CloseGroup();
        } else if (c == '\\') {
            ++at_;
            ControlWord();
        } else if (c == '\r' || c == '\n') {
            ++at_;
        } else {
            ++at_;
            Byte(uint8_t(c));
        }
    }

    void OpenGroup() {
        if (int(states_.size()) >= kMaxDepth) {
            ++overflow_;
            return;
        }
        FlushBytes();
        states_.push_back(Current());
        starDestination_ = false;
    }

    void CloseGroup() {
        if (overflow_ > 0) {
            --overflow_;
            return;
        }
        if (states_.size() <= 1) return;  // an unbalanced '}' is ignored
        FlushBytes();
        const Destination ending = Current().destination;
        if (ending == Destination::FontTable && fontPending_) EndFontEntry();
        if (ending == Destination::ShapeName) shapeName_ = shapeText_.trimmed();
        if (ending == Destination::Picture && states_[states_.size() - 2].destination != Destination::Picture) {
            Flush();
            EndPicture();
        }
        if (ending == Destination::ShapeValue && shapeName_ == "fillColor") {
            bool ok = false;
            const long value = shapeText_.trimmed().toLong(&ok);
            if (ok) background_ = QColor(int(value & 255), int((value >> 8) & 255), int((value >> 16) & 255));
        }
        Flush();
        states_.pop_back();
    }

    // A control word or symbol; the backslash has been read.
    void ControlWord() {
        if (at_ >= data_.size()) return;
        const char c = data_[at_];
        if (!std::isalpha(static_cast<unsigned char>(c))) {
            ++at_;
            ControlSymbol(c);
            return;
        }
        std::string word;
        while (at_ < data_.size() && std::isalpha(static_cast<unsigned char>(data_[at_])) && word.size() < 32)
            word += data_[at_++];
        while (at_ < data_.size() && std::isalpha(static_cast<unsigned char>(data_[at_]))) ++at_;  // absurdly long
        bool hasParam = false;
        long long param = 0;
        bool negative = false;
        if (at_ < data_.size() && data_[at_] == '-') {
            negative = true;
            ++at_;
        }
        int digits = 0;
        while (at_ < data_.size() && std::isdigit(static_cast<unsigned char>(data_[at_]))) {
            if (digits++ < 10) param = param * 10 + (data_[at_] - '0');
            hasParam = true;
            ++at_;
        }
        if (negative) param = -param;
        param = std::clamp<long long>(param, INT_MIN, INT_MAX);
        if (at_ < data_.size() && data_[at_] == ' ') ++at_;
        Word(word, hasParam, int(param));
    }

    void ControlSymbol(char c) {
        switch (c) {
            case '\\':
            case '{':
            case '}': Byte(uint8_t(c)); break;
            case '~': Text(QString(QChar(0x00A0))); break;
            case '_': Text(QString(QChar(0x2011))); break;
            case '-': break;  // optional hyphen
            case '*': starDestination_ = true; break;
            case '\r':
            case '\n': Paragraph(); break;
            case '\'': {
                if (at_ + 2 > data_.size()) {
                    at_ = data_.size();
                    return;
                }
                bool ok = false;
                const int value = QByteArray(data_.constData() + at_, 2).toInt(&ok, 16);
                at_ += 2;
                if (!ok) return;
                if (skipPending_ > 0) {
                    --skipPending_;
                    return;
                }
                PendingByte(uint8_t(value));
                break;
            }
            default: break;
        }
    }

    // A byte of text in the current code page.
    void Byte(uint8_t b) {
        if (skipPending_ > 0) {
            --skipPending_;
            return;
        }
        if (Current().destination == Destination::Picture) {
            if (std::isxdigit(b) && picture_.hex.size() < kMaxPictureHex) picture_.hex += char(b);
            return;
        }
        if (Current().destination == Destination::FontTable) {
            if (b == ';') {
                FlushBytes();  // \'hh bytes of the name come first
                EndFontEntry();
                return;
            }
            PendingByte(b);
            return;
        }
        if (Current().destination == Destination::ColorTable) {
            if (b == ';') {
                colors_.push_back(colorPending_ ? color_ : QColor());
                colorPending_ = false;
                color_ = QColor(0, 0, 0);
            }
            return;
        }
        PendingByte(b);
    }

    void PendingByte(uint8_t b) { bytes_ += char(b); }

    int CodePage() {
        const State& s = Current();
        // A font's own name is in that font's character set.
        auto it = fonts_.find(s.destination == Destination::FontTable ? fontNumber_ : s.font);
        const int page = it != fonts_.end() && it->second.codePage != 0 ? it->second.codePage : ansiCodePage_;
        return page;
    }

    void FlushBytes() {
        if (bytes_.isEmpty()) return;
        const QByteArray bytes = bytes_;
        bytes_.clear();
        const std::string page = "CP" + std::to_string(CodePage());
        QString text = SymbolFont() ? SymbolText(bytes) : DecodeCodePage(bytes, page.c_str());
        if (text.isEmpty() && !bytes.isEmpty()) text = QString::fromLatin1(bytes);
        Text(text);
    }

    bool SymbolFont() {
        const State& s = Current();
        if (s.destination != Destination::Text) return false;
        auto it = fonts_.find(s.font);
        return it != fonts_.end() && it->second.symbol;
    }

    // The bullets of the Symbol and Wingdings fonts as Unicode, so that any
    // font draws them.
    static QString SymbolText(const QByteArray& bytes) {
        QString text;
        for (const char c : bytes) {
            const uint8_t b = uint8_t(c);
            text += b == 0xB7 ? QChar(0x2022) : b == 0xA7 ? QChar(0x25AA) : b == 0xA8 ? QChar(0x25E6) : QChar(b);
        }
        return text;
    }

    // Counts the item at its list's level; the deeper levels start again.
    QString NextListMarker() {
        const State& s = Current();
        const auto list = listOfStyle_.find(s.listStyle);
        if (list == listOfStyle_.end()) return QString();
        const auto levels = lists_.find(list->second);
        if (levels == lists_.end()) return QString();
        const int depth = std::clamp(s.listLevel, 0, 8);
        const ListLevel level = size_t(depth) < levels->second.size() ? levels->second[size_t(depth)] : ListLevel{};
        std::vector<int>& counts = listCounts_[s.listStyle];
        counts.resize(9, 0);
        const int n = counts[size_t(depth)] == 0 ? level.start : counts[size_t(depth)] + 1;
        counts[size_t(depth)] = n;
        std::fill(counts.begin() + depth + 1, counts.end(), 0);
        return ListMarker(level, std::clamp(n, 1, 100000));
    }

    void Text(const QString& text) {
        switch (Current().destination) {
            case Destination::Text: break;
            case Destination::ShapeName:
            case Destination::ShapeValue: shapeText_ += text; return;
            case Destination::FontTable: fontName_ += text.toUtf8().constData(); return;
            default: return;
        }
        if (Current().listStyle > 0 && text_.isEmpty() && cursor_.block().length() <= 1 && !text.isEmpty()) {
            // A list item the writer drew no \listtext for: draw its marker.
            const QString marker = NextListMarker();
            if (!marker.isEmpty()) {
                textState_ = FormatKey();
                text_ = marker;
            }
        }
        if (!text_.isEmpty() && !(textState_ == FormatKey())) Flush();
        if (text_.isEmpty()) textState_ = FormatKey();
        text_ += text;
        lastAlignment_ = Current().alignment;
        lastPageBreak_ = Current().pageBreakBefore;
    }

    // What decides a run's format.
    struct Key {
        int font, halfPoints, foreground, background;
        bool bold, italic, underline, strike;
        bool operator==(const Key&) const = default;
    };
    Key FormatKey() {
        const State& s = Current();
        return Key{s.font, s.halfPoints, s.foreground, s.background, s.bold, s.italic, s.underline, s.strike};
    }

    QTextCharFormat CharFormat(const Key& k) {
        QTextCharFormat f;
        auto font = fonts_.find(k.font);
        // A symbol font's bullets are read as Unicode ones, which it may not draw.
        if (font != fonts_.end() && !font->second.name.isEmpty() && !font->second.symbol)
            f.setFontFamilies({font->second.name});
        f.setFontPointSize(std::clamp(k.halfPoints, 2, 3276) / 2.0);
        f.setFontWeight(k.bold ? QFont::Bold : QFont::Normal);
        f.setFontItalic(k.italic);
        f.setFontUnderline(k.underline);
        f.setFontStrikeOut(k.strike);
        if (k.foreground > 0 && k.foreground < int(colors_.size()) && colors_[size_t(k.foreground)].isValid())
            f.setForeground(colors_[size_t(k.foreground)]);
        if (k.background > 0 && k.background < int(colors_.size()) && colors_[size_t(k.background)].isValid())
            f.setBackground(colors_[size_t(k.background)]);
        return f;
    }

    QTextBlockFormat BlockFormat() {
        QTextBlockFormat f;
        f.setAlignment(Current().alignment);
        if (Current().pageBreakBefore) f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        return f;
    }

    void Flush() {
        if (text_.isEmpty()) return;
        cursor_.insertText(text_, CharFormat(textState_));
        text_.clear();
    }

    void Paragraph() {
        FlushBytes();
        if (Current().destination != Destination::Text) return;
        Flush();
        QTextBlockFormat ending = BlockFormat();
        if (breakNext_) ending.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        breakNext_ = false;
        cursor_.setBlockFormat(ending);
        const QTextCharFormat format = CharFormat(FormatKey());
        cursor_.insertBlock(BlockFormat(), format);
        lastAlignment_ = Current().alignment;
        lastPageBreak_ = Current().pageBreakBefore;
    }

    // \page and \sect: the text after them starts a new page. A break right
    // after a paragraph mark opens no empty paragraph of its own.
    void PageBreak() {
        FlushBytes();
        if (Current().destination != Destination::Text) return;
        const bool empty = text_.isEmpty() && cursor_.block().length() <= 1;
        if (!empty) Paragraph();
        breakNext_ = true;
    }

    // A PNG or JPEG picture at its asked size (the goal size in twips,
    // scaled), else at its pixel size; other kinds are skipped.
    void EndPicture() {
        Picture picture = std::move(picture_);
        picture_ = Picture{};
        if (!picture.shown) return;
        const std::optional<QImage> image = DecodePicture(QByteArray::fromHex(picture.hex));
        if (!image) return;
        QSizeF size(image->size());
        if (picture.goalWidth > 0 && picture.goalHeight > 0)
            size = QSizeF(picture.goalWidth / 15.0, picture.goalHeight / 15.0);
        size = QSizeF(size.width() * picture.scaleX / 100.0, size.height() * picture.scaleY / 100.0);
        if (size.width() < 1 || size.height() < 1 || size.width() > 100000 || size.height() > 100000)
            size = QSizeF(image->size());
        InsertPicture(cursor_, *image, size);
    }

    void EndFontEntry() {
        QString name = QString::fromUtf8(fontName_.c_str()).trimmed();
        // Strip an alternative name in braces, as some writers give it.
        if (const qsizetype brace = name.indexOf('{'); brace >= 0) name = name.left(brace).trimmed();
        fonts_[fontNumber_].name = name;
        fontName_.clear();
        fontPending_ = false;
    }

    void StartDestination(Destination d) { Current().destination = d; }

    void Word(const std::string& word, bool hasParam, int param) {
        State& s = Current();
        const bool on = !hasParam || param != 0;
        const bool starred = starDestination_;
        starDestination_ = false;
        if (auto it = KnownDestinations().find(word); it != KnownDestinations().end()) {
            FlushBytes();
            StartDestination(it->second);
            return;
        }
        if (starred && s.destination != Destination::Background) {
            // "\*\word" names a destination we do not know: skip the group.
            FlushBytes();
            s.destination = Destination::Skip;
            return;
        }
        if (s.destination == Destination::Background || s.destination == Destination::Skip ||
            s.destination == Destination::ShapeName || s.destination == Destination::ShapeValue) {
            if (word == "sn" && s.destination != Destination::Skip) {
                shapeText_.clear();
                s.destination = Destination::ShapeName;
            } else if (word == "sv" && s.destination != Destination::Skip) {
                shapeText_.clear();
                s.destination = Destination::ShapeValue;
            } else if (word == "bin") {
                Binary(hasParam ? param : 0);
            }
            return;
        }
        if (s.destination == Destination::ListTable) {
            if (word == "list")
                listLevels_.clear();
            else if (word == "listlevel" && listLevels_.size() < 9)
                listLevels_.push_back(ListLevel{});
            else if ((word == "levelnfc" || word == "levelnfcn") && !listLevels_.empty())
                listLevels_.back().format = param;
            else if (word == "levelstartat" && !listLevels_.empty())
                listLevels_.back().start = std::max(param, 0);
            else if (word == "listid")
                lists_[param] = listLevels_;
            return;
        }
        if (s.destination == Destination::ListOverrides) {
            if (word == "listid")
                overrideList_ = param;
            else if (word == "ls")
                listOfStyle_[param] = overrideList_;
            return;
        }
        if (s.destination == Destination::Picture) {
            if (word == "pngblip" || word == "jpegblip")
                picture_.shown = true;
            else if (word == "picwgoal")
                picture_.goalWidth = param;
            else if (word == "pichgoal")
                picture_.goalHeight = param;
            else if (word == "picscalex" && param > 0)
                picture_.scaleX = std::min(param, 1000);
            else if (word == "picscaley" && param > 0)
                picture_.scaleY = std::min(param, 1000);
            else if (word == "bin")
                BinaryPicture(hasParam ? param : 0);
            return;
        }
        if (s.destination == Destination::FontTable) {
            if (word == "f") {
                if (fontPending_) EndFontEntry();
                fontNumber_ = param;
                fontPending_ = true;
            } else if (word == "fcharset") {
                fonts_[fontNumber_].codePage = CodePageOfCharset(param);
                fonts_[fontNumber_].symbol = param == 2;
            } else if (word == "cpg") {
                fonts_[fontNumber_].codePage = param;
            }
            return;
        }
        if (s.destination == Destination::ColorTable) {
            const int v = std::clamp(param, 0, 255);
            if (word == "red")
                color_.setRed(v), colorPending_ = true;
            else if (word == "green")
                color_.setGreen(v), colorPending_ = true;
            else if (word == "blue")
                color_.setBlue(v), colorPending_ = true;
            return;
        }

        FlushBytes();
        if (word == "par" || word == "row")
            Paragraph();
        else if (word == "page" || word == "sect")
            PageBreak();
        else if (word == "pagebb")
            s.pageBreakBefore = on;
        else if (word == "ls")
            s.listStyle = std::max(param, 0);
        else if (word == "ilvl")
            s.listLevel = param;
        else if (word == "line")
            Text(QString(QChar::LineSeparator));
        else if (word == "tab" || word == "cell")
            Text("\t");
        else if (word == "emdash")
            Text(QString(QChar(0x2014)));
        else if (word == "endash")
            Text(QString(QChar(0x2013)));
        else if (word == "bullet")
            Text(QString(QChar(0x2022)));
        else if (word == "lquote")
            Text(QString(QChar(0x2018)));
        else if (word == "rquote")
            Text(QString(QChar(0x2019)));
        else if (word == "ldblquote")
            Text(QString(QChar(0x201C)));
        else if (word == "rdblquote")
            Text(QString(QChar(0x201D)));
        else if (word == "u" && hasParam) {
            int code = param;
            if (code < 0) code += 65536;
            if (code >= 0 && code <= 0xFFFF) Text(QString(QChar(char16_t(code))));
            skipPending_ = s.unicodeSkip;
        } else if (word == "uc")
            s.unicodeSkip = std::clamp(param, 0, 16);
        else if (word == "ansicpg")
            ansiCodePage_ = param > 0 ? param : 1252;
        else if (word == "mac")
            ansiCodePage_ = 10000;
        else if (word == "pc")
            ansiCodePage_ = 437;
        else if (word == "pca")
            ansiCodePage_ = 850;
        else if (word == "deff")
            defaultFont_ = param, s.font = s.font < 0 ? param : s.font;
        else if (word == "bin")
            Binary(hasParam ? param : 0);
        else if (word == "plain") {
            s.font = defaultFont_;
            s.halfPoints = 24;
            s.bold = s.italic = s.underline = s.strike = false;
            s.foreground = s.background = 0;
        } else if (word == "pard") {
            s.alignment = Qt::AlignLeft | Qt::AlignAbsolute;
            s.pageBreakBefore = false;
            s.listStyle = s.listLevel = 0;
        } else if (word == "ql")
            s.alignment = Qt::AlignLeft | Qt::AlignAbsolute;
        else if (word == "qc")
            s.alignment = Qt::AlignHCenter;
        else if (word == "qr")
            s.alignment = Qt::AlignRight | Qt::AlignAbsolute;
        else if (word == "qj")
            s.alignment = Qt::AlignJustify;
        else if (word == "f")
            s.font = param;
        else if (word == "fs")
            s.halfPoints = hasParam && param > 0 ? param : 24;
        else if (word == "b")
            s.bold = on;
        else if (word == "i")
            s.italic = on;
        else if (word == "strike" || word == "striked")
            s.strike = on;
        else if (word == "ulnone")
            s.underline = false;
        else if (word.rfind("ul", 0) == 0 && word != "ulc")
            s.underline = on;
        else if (word == "cf")
            s.foreground = param;
        else if (word == "cb" || word == "highlight" || word == "chcbpat")
            s.background = param;
    }

    // \binN inside a picture: its raw bytes are the picture's data.
    void BinaryPicture(int count) {
        const qsizetype n = std::clamp<qsizetype>(count, 0, data_.size() - at_);
        if (picture_.hex.size() + 2 * n <= kMaxPictureHex) picture_.hex += data_.mid(at_, n).toHex();
        at_ += n;
    }

    // \binN: N bytes of raw data follow the control word; they are skipped.
    void Binary(int count) {
        const qsizetype n = std::clamp<qsizetype>(count, 0, data_.size() - at_);
        at_ += n;
    }

    const QByteArray& data_;
    QTextDocument& document_;
    QTextCursor cursor_;
    qsizetype at_ = 0;
    std::vector<State> states_;
    int overflow_ = 0;
    bool starDestination_ = false;
    int skipPending_ = 0;
    int ansiCodePage_ = 1252;
    int defaultFont_ = -1;
    std::map<int, Font> fonts_;
    int fontNumber_ = 0;
    std::string fontName_;
    bool fontPending_ = false;
    std::vector<QColor> colors_;
    QColor color_{0, 0, 0};
    bool colorPending_ = false;
    QString shapeName_, shapeText_;
    struct Picture {
        bool shown = false;                 // PNG or JPEG
        int goalWidth = 0, goalHeight = 0;  // twips
        int scaleX = 100, scaleY = 100;     // percent
        QByteArray hex;
    };
    Picture picture_;
    bool breakNext_ = false;                       // the next paragraph starts a new page
    std::map<int, std::vector<ListLevel>> lists_;  // by \listid
    std::vector<ListLevel> listLevels_;            // of the list being read
    std::map<int, int> listOfStyle_;               // \ls number to \listid
    int overrideList_ = 0;
    std::map<int, std::vector<int>> listCounts_;  // by \ls: the last number at each level
    bool lastPageBreak_ = false;
    std::optional<QColor> background_;
    QByteArray bytes_;
    QString text_;
    Key textState_{};
    Qt::Alignment lastAlignment_ = Qt::AlignLeft | Qt::AlignAbsolute;
};

}  // namespace

bool LooksLikeRtf(const QByteArray& bytes) {
    QByteArray head = bytes.left(64);
    if (head.startsWith("\xEF\xBB\xBF")) head = head.mid(3);
    return head.trimmed().startsWith("{\\rtf");
}

std::optional<QColor> ReadRtf(const QByteArray& bytes, QTextDocument& document) {
    return Reader(bytes, document).Run();
}

}  // namespace app
