#include "RtfReader.h"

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

constexpr int kMaxDepth = 400;  // deeper groups share their parent's state

enum class Destination { Text, Skip, FontTable, ColorTable, Background, ShapeName, ShapeValue };

struct Font {
    QString name;
    int codePage = 0;  // 0: the document's
};

struct State {
    Destination destination = Destination::Text;
    int font = -1;
    int halfPoints = 24;
    bool bold = false, italic = false, underline = false, strike = false;
    int foreground = 0, background = 0;  // colour table indexes; 0 automatic
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignAbsolute;
    int unicodeSkip = 1;
};

// Code page of a font character set.
int CodePageOfCharset(int charset) {
    static const std::map<int, int> table = {{0, 0},     {1, 0},     {2, 1252},  {77, 10000}, {128, 932},
                                             {129, 949}, {134, 936}, {136, 950}, {161, 1253}, {162, 1254},
                                             {163, 1258}, {177, 1255}, {178, 1256}, {186, 1257}, {204, 1251},
                                             {222, 874}, {238, 1250}, {255, 437}};
    auto it = table.find(charset);
    return it == table.end() ? 0 : it->second;
}

const std::map<std::string, Destination>& KnownDestinations() {
    static const std::map<std::string, Destination> table = [] {
        std::map<std::string, Destination> t = {{"fonttbl", Destination::FontTable},
                                                {"colortbl", Destination::ColorTable},
                                                {"background", Destination::Background}};
        for (const char* skipped :
             {"stylesheet", "info", "pict", "object", "objdata", "themedata", "colorschememapping", "datastore",
              "latentstyles", "listtable", "listoverridetable", "rsidtbl", "generator", "xmlnstbl", "mmathPr",
              "fldinst", "header", "footer", "headerl", "headerr", "headerf", "footerl", "footerr", "footerf",
              "footnote", "annotation", "pn", "pntext", "listtext", "bkmkstart", "bkmkend", "author", "title",
              "operator", "company", "filetbl", "revtbl", "userprops", "pgdsctbl", "shppict", "nonshppict",
              "blipuid", "fchars", "lchars", "docvar", "template", "xe", "tc", "txe", "field-instruction"})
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
    Reader(const QByteArray& bytes, QTextDocument& document)
        : data_(bytes), document_(document), cursor_(&document) {}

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
            case '\\': case '{': case '}': Byte(uint8_t(c)); break;
            case '~': Text(QString(QChar(0x00A0))); break;
            case '_': Text(QString(QChar(0x2011))); break;
            case '-': break;  // optional hyphen
            case '*': starDestination_ = true; break;
            case '\r': case '\n': Paragraph(); break;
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
        QString text = DecodeCodePage(bytes, page.c_str());
        if (text.isEmpty() && !bytes.isEmpty()) text = QString::fromLatin1(bytes);
        Text(text);
    }

    void Text(const QString& text) {
        switch (Current().destination) {
            case Destination::Text: break;
            case Destination::ShapeName:
            case Destination::ShapeValue: shapeText_ += text; return;
            case Destination::FontTable: fontName_ += text.toUtf8().constData(); return;
            default: return;
        }
        if (!text_.isEmpty() && !(textState_ == FormatKey())) Flush();
        if (text_.isEmpty()) textState_ = FormatKey();
        text_ += text;
        lastAlignment_ = Current().alignment;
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
        if (font != fonts_.end() && !font->second.name.isEmpty()) f.setFontFamilies({font->second.name});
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
        cursor_.setBlockFormat(BlockFormat());
        const QTextCharFormat format = CharFormat(FormatKey());
        cursor_.insertBlock(BlockFormat(), format);
        lastAlignment_ = Current().alignment;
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
        if (s.destination == Destination::FontTable) {
            if (word == "f") {
                if (fontPending_) EndFontEntry();
                fontNumber_ = param;
                fontPending_ = true;
            } else if (word == "fcharset") {
                fonts_[fontNumber_].codePage = CodePageOfCharset(param);
            } else if (word == "cpg") {
                fonts_[fontNumber_].codePage = param;
            }
            return;
        }
        if (s.destination == Destination::ColorTable) {
            const int v = std::clamp(param, 0, 255);
            if (word == "red") color_.setRed(v), colorPending_ = true;
            else if (word == "green") color_.setGreen(v), colorPending_ = true;
            else if (word == "blue") color_.setBlue(v), colorPending_ = true;
            return;
        }

        FlushBytes();
        if (word == "par" || word == "sect" || word == "page" || word == "row") Paragraph();
        else if (word == "line") Text(QString(QChar::LineSeparator));
        else if (word == "tab" || word == "cell") Text("\t");
        else if (word == "emdash") Text(QString(QChar(0x2014)));
        else if (word == "endash") Text(QString(QChar(0x2013)));
        else if (word == "bullet") Text(QString(QChar(0x2022)));
        else if (word == "lquote") Text(QString(QChar(0x2018)));
        else if (word == "rquote") Text(QString(QChar(0x2019)));
        else if (word == "ldblquote") Text(QString(QChar(0x201C)));
        else if (word == "rdblquote") Text(QString(QChar(0x201D)));
        else if (word == "u" && hasParam) {
            int code = param;
            if (code < 0) code += 65536;
            if (code >= 0 && code <= 0xFFFF) Text(QString(QChar(char16_t(code))));
            skipPending_ = s.unicodeSkip;
        } else if (word == "uc") s.unicodeSkip = std::clamp(param, 0, 16);
        else if (word == "ansicpg") ansiCodePage_ = param > 0 ? param : 1252;
        else if (word == "mac") ansiCodePage_ = 10000;
        else if (word == "pc") ansiCodePage_ = 437;
        else if (word == "pca") ansiCodePage_ = 850;
        else if (word == "deff") defaultFont_ = param, s.font = s.font < 0 ? param : s.font;
        else if (word == "bin") Binary(hasParam ? param : 0);
        else if (word == "plain") {
            s.font = defaultFont_;
            s.halfPoints = 24;
            s.bold = s.italic = s.underline = s.strike = false;
            s.foreground = s.background = 0;
        } else if (word == "pard") s.alignment = Qt::AlignLeft | Qt::AlignAbsolute;
        else if (word == "ql") s.alignment = Qt::AlignLeft | Qt::AlignAbsolute;
        else if (word == "qc") s.alignment = Qt::AlignHCenter;
        else if (word == "qr") s.alignment = Qt::AlignRight | Qt::AlignAbsolute;
        else if (word == "qj") s.alignment = Qt::AlignJustify;
        else if (word == "f") s.font = param;
        else if (word == "fs") s.halfPoints = hasParam && param > 0 ? param : 24;
        else if (word == "b") s.bold = on;
        else if (word == "i") s.italic = on;
        else if (word == "strike" || word == "striked") s.strike = on;
        else if (word == "ulnone") s.underline = false;
        else if (word.rfind("ul", 0) == 0 && word != "ulc") s.underline = on;
        else if (word == "cf") s.foreground = param;
        else if (word == "cb" || word == "highlight" || word == "chcbpat") s.background = param;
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
