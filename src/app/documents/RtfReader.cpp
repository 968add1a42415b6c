/*
 * Reads RTF text into a QTextDocument in one pass over the bytes and gives back the page's
 * background colour if the text names one. A stack holds one state per open group: a brace copies
 * or drops the top state, a control word changes it through a table chosen by the group's
 * destination, and other bytes go where that destination sends them. Text moves in two stages,
 * from raw bytes that wait for their code page to decoded characters that wait for their format,
 * and then through a cursor into the document. What waits must move on before the state it depends
 * on changes.
 */
#include "RtfReader.h"

#include "DocumentImages.h"
#include "TextDecoding.h"

#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <array>
#include <climits>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace app {

namespace {

// Groups past this depth get no state of their own; OpenGroup counts them and CloseGroup uses up
// the count, so the braces still pair up.
constexpr int kMaxDepth = 400;                              // deeper groups share their parent's state
// Counted in hex digits, two to a byte, so 128 Mi digits hold 64 MiB of picture data.
constexpr qsizetype kMaxPictureHex = qsizetype(128) << 20;  // a picture of at most 64 MB

// Where the contents of a group go. Text() writes to the document, the font name or the shape text
// and drops the rest; Byte() itself takes the hex digits of a picture and the semicolons of the
// colour table. A new value needs its case in ReadsOf too, or its control words are read as those
// of the text.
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

// Filled in by the font table and looked up by number when bytes are decoded and when a run is
// formatted.
struct Font {
    QString name;
    int codePage = 0;     // 0: the document's
    bool symbol = false;  // a symbol font: its bullets are not the code page's letters
};

// What a group inherits and may change for itself. OpenGroup copies the whole struct and
// CloseGroup drops the copy, so a change made inside braces ends with them; a group opened inside
// a skipped one starts out skipped as well.
struct State {
    Destination destination = Destination::Text;
    // -1 is no font yet: the lookup in fonts_ then normally finds nothing, and the document's code
    // page applies.
    int font = -1;
    // Twice the point size: 24 is 12 points.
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

// Lower-case Roman numeral, built greedily from the largest value down; the subtractive pairs are
// in the table, so 1994 goes m, cm, xc, iv and gives "mcmxciv". Zero and negative numbers give an
// empty string.
QString Roman(int n) {
    static const std::pair<int, const char*> digits[] = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"},
                                                         {90, "xc"},  {50, "l"},   {40, "xl"}, {10, "x"},   {9, "ix"},
                                                         {5, "v"},    {4, "iv"},   {1, "i"}};
    QString out;
    // The length test bounds the result for large numbers: 100000 would otherwise be a hundred
    // m's.
    for (const auto& [value, text] : digits)
        for (; n >= value && out.size() < 40; n -= value) out += text;
    return out;
}

// The marker a list writer would have drawn for the n-th item of a level.
QString ListMarker(const ListLevel& level, int n) {
    // Expects n of at least 1, which NextListMarker ensures: for 0 the remainder below would be -1
    // and the letter the character before A. Letters wrap after 26, so item 27 is A again. The tab
    // parts the marker from the item's text.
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
    // A result of 0 means the document's own code page, both for the charsets listed with 0 and
    // for those not in the table. Charset 204, for example, gives 1251.
    static const std::map<int, int> table = {{0, 0},      {1, 0},      {2, 1252},   {77, 10000}, {128, 932},
                                             {129, 949},  {134, 936},  {136, 950},  {161, 1253}, {162, 1254},
                                             {163, 1258}, {177, 1255}, {178, 1256}, {186, 1257}, {204, 1251},
                                             {222, 874},  {238, 1250}, {255, 437}};
    auto it = table.find(charset);
    return it == table.end() ? 0 : it->second;
}

// The words that turn the group they stand in into another destination. Word() looks here before
// it looks at a star or at the word tables, so these count with or without "\*" in front and
// whatever the current destination is.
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
        // Groups whose text is not part of the page: styles, properties, headers, footers, notes,
        // field instructions and the like. A word missing here, and not starred in the file,
        // leaves its group's text in the document.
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
        // Turned off before the edit block opens and put back after it closes, so the whole load
        // falls in the time without undo.
        document_.setUndoRedoEnabled(false);
        cursor_.beginEditBlock();
    }
    ~LoadingScope() {
        // Must end the block on the same cursor that began it, so Run assigns cursor_ before it
        // makes this scope and does not reassign it afterwards.
        cursor_.endEditBlock();
        document_.setUndoRedoEnabled(undo_);
    }
    LoadingScope(const LoadingScope&) = delete;
    LoadingScope& operator=(const LoadingScope&) = delete;

private:
    QTextDocument& document_;
    QTextCursor& cursor_;
    // The setting the document came with, read before the constructor turns it off.
    const bool undo_;
};

// Parser and builder in one, used for a single Run. It keeps references to the bytes and the
// document, so both must outlive it.
class Reader {
public:
    Reader(const QByteArray& bytes, QTextDocument& document) : data_(bytes), document_(document), cursor_(&document) {}

    std::optional<QColor> Run() {
        // The document's old content goes first, and the cursor is made anew on the emptied
        // document.
        document_.clear();
        cursor_ = QTextCursor(&document_);
        const LoadingScope loading(document_, cursor_);
        // The bottom state belongs to no brace. CloseGroup does not pop it, so Current() has a
        // state to return even after surplus closing braces.
        states_.push_back(State{});
        while (at_ < data_.size()) Step();
        FlushBytes();  // a truncated file may end in the middle of a run of \'hh bytes
        // After FlushBytes, which may just have added to text_.
        Flush();
        // The last paragraph has no mark: it keeps the properties of its text.
        QTextBlockFormat last;
        // Taken from the last text or paragraph mark and not from Current(): by now the closing
        // braces have usually popped the group that set the alignment.
        last.setAlignment(lastAlignment_);
        if (breakNext_ || lastPageBreak_) last.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        cursor_.setBlockFormat(last);
        // A last paragraph mark ends the last paragraph; it opens no empty one.
        if (document_.blockCount() > 1 && document_.lastBlock().length() <= 1) {
            // A block's length counts its separator, so 1 is an empty block. Selecting one
            // character back takes in the separator between the last two blocks, and removing it
            // joins them.
            QTextCursor last(document_.lastBlock());
            last.movePosition(QTextCursor::PreviousCharacter, QTextCursor::KeepAnchor);
            last.removeSelectedText();
        }
        // Holds no value unless a fillColor was read inside a \background group.
        return background_;
    }

private:
    State& Current() { return states_.back(); }

    // Reads one token. Each branch moves at_ forward before it does anything else, so the loop in
    // Run comes to an end whatever the input is.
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
            // Bare line ends only wrap the source and are no text; one after a backslash is a
            // paragraph mark, see ControlSymbol.
            ++at_;
        } else {
            ++at_;
            Byte(uint8_t(c));
        }
    }

    void OpenGroup() {
        if (int(states_.size()) >= kMaxDepth) {
            // The group shares the state of its parent. Only the count is kept, so that the
            // matching closing brace does not pop a state belonging to an outer group.
            ++overflow_;
            return;
        }
        // Waiting bytes belong to the outer group and are decoded before the new state exists.
        FlushBytes();
        states_.push_back(Current());
        // A star counts only for a word in its own group, so one left over from outside is
        // dropped.
        starDestination_ = false;
    }

    // Finishes what the group was collecting while its state is still on the stack, then returns
    // to the parent's state. The order matters: the bytes have to be decoded under this group's
    // font and destination before shapeText_ or fontName_ is used.
    void CloseGroup() {
        if (overflow_ > 0) {
            --overflow_;
            return;
        }
        if (states_.size() <= 1) return;  // an unbalanced '}' is ignored
        FlushBytes();
        const Destination ending = Current().destination;
        // A font entry normally ends at its semicolon, which clears fontPending_; this catches one
        // that the group closes without it.
        if (ending == Destination::FontTable && fontPending_) EndFontEntry();
        // Kept past the end of the \sn group, because the value comes in the \sv group after it.
        if (ending == Destination::ShapeName) shapeName_ = shapeText_.trimmed();
        // A group nested in a picture inherits its destination; the picture is complete only when
        // the outermost such group closes. The text before it is inserted first, so that the
        // picture lands behind it.
        if (ending == Destination::Picture && states_[states_.size() - 2].destination != Destination::Picture) {
            Flush();
            EndPicture();
        }
        if (ending == Destination::ShapeValue && shapeName_ == "fillColor") {
            bool ok = false;
            const long value = shapeText_.trimmed().toLong(&ok);
            // The number holds red in its lowest byte, then green, then blue: 65535 is 0x00FFFF,
            // so red 255, green 255, blue 0, a yellow. A value that is no number leaves the colour
            // as it was.
            if (ok) background_ = QColor(int(value & 255), int((value >> 8) & 255), int((value >> 16) & 255));
        }
        Flush();
        states_.pop_back();
    }

    // A control word or symbol; the backslash has been read.
    void ControlWord() {
        // A backslash as the last byte of the input means nothing.
        if (at_ >= data_.size()) return;
        const char c = data_[at_];
        if (!std::isalpha(static_cast<unsigned char>(c))) {
            ++at_;
            ControlSymbol(c);
            return;
        }
        std::string word;
        // Keeps at most 32 letters. The loop after it reads past the rest, which would otherwise
        // turn up as text.
        while (at_ < data_.size() && std::isalpha(static_cast<unsigned char>(data_[at_])) && word.size() < 32)
            word += data_[at_++];
        while (at_ < data_.size() && std::isalpha(static_cast<unsigned char>(data_[at_]))) ++at_;  // absurdly long
        bool hasParam = false;
        long long param = 0;
        bool negative = false;
        // A minus sign is taken even when no digit follows; the word then counts as having no
        // parameter.
        if (at_ < data_.size() && data_[at_] == '-') {
            negative = true;
            ++at_;
        }
        int digits = 0;
        while (at_ < data_.size() && std::isdigit(static_cast<unsigned char>(data_[at_]))) {
            // Ten digits fit a long long with room to spare; further ones are read but not added.
            // With the clamp below, 99999999999 becomes 9999999999 and then 2147483647, without
            // overflow on the way.
            if (digits++ < 10) param = param * 10 + (data_[at_] - '0');
            hasParam = true;
            ++at_;
        }
        if (negative) param = -param;
        param = std::clamp<long long>(param, INT_MIN, INT_MAX);
        // One space ends the control word and belongs to it; a second one is text.
        if (at_ < data_.size() && data_[at_] == ' ') ++at_;
        Word(word, hasParam, int(param));
    }

    // A backslash followed by something other than a letter. Symbols not listed are ignored, and
    // only the symbol itself is consumed, not the text after it.
    void ControlSymbol(char c) {
        switch (c) {
            case '\\':
            case '{':
            // Escaped braces and backslashes are plain text, so they take the same way as other
            // bytes and count as fallback characters too.
            case '}': Byte(uint8_t(c)); break;
            case '~': Text(QString(QChar(0x00A0))); break;
            case '_': Text(QString(QChar(0x2011))); break;
            case '-': break;  // optional hyphen
            // Only remembered here; Word() uses it up at the next control word.
            case '*': starDestination_ = true; break;
            case '\r':
            case '\n': Paragraph(); break;
            case '\'': {
                // An escape cut off by the end of the input ends the reading.
                if (at_ + 2 > data_.size()) {
                    at_ = data_.size();
                    return;
                }
                bool ok = false;
                // Two hex digits make one byte: e9 is 233. If they are not hex, both are passed
                // over.
                const int value = QByteArray(data_.constData() + at_, 2).toInt(&ok, 16);
                at_ += 2;
                if (!ok) return;
                if (skipPending_ > 0) {
                    --skipPending_;
                    return;
                }
                // Goes round Byte() on purpose of effect: an escaped 3b inside a font name is a
                // character of the name, where a bare semicolon would end the entry.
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
            // Anything but hex digits, such as spaces, is passed over. Digits past the limit are
            // dropped, so the picture is cut short there.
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
                // An entry without components becomes an invalid colour but still takes its index.
                // In "\colortbl;\red255\green0\blue0;" the first semicolon stores the automatic
                // colour as 0 and the second stores red as 1, which is the number \cf1 asks for.
                colors_.push_back(colorPending_ ? color_ : QColor());
                colorPending_ = false;
                // Back to black, so a component the next entry leaves out counts as 0.
                color_ = QColor(0, 0, 0);
            }
            return;
        }
        PendingByte(b);
    }

    // Bytes are gathered and not decoded one by one, because in code pages such as 932 one
    // character may take two of them.
    void PendingByte(uint8_t b) { bytes_ += char(b); }

    // The font's own page if it has one, else the document's. A font of charset 204 gives 1251;
    // one of charset 0, or a number not in the table, gives ansiCodePage_.
    int CodePage() {
        const State& s = Current();
        // A font's own name is in that font's character set.
        auto it = fonts_.find(s.destination == Destination::FontTable ? fontNumber_ : s.font);
        const int page = it != fonts_.end() && it->second.codePage != 0 ? it->second.codePage : ansiCodePage_;
        return page;
    }

    // Decodes the waiting bytes under the current state and hands them to Text(). It has to run
    // before the font, the destination or the code page changes, or the bytes would be read by the
    // wrong rules.
    void FlushBytes() {
        if (bytes_.isEmpty()) return;
        const QByteArray bytes = bytes_;
        bytes_.clear();
        const std::string page = "CP" + std::to_string(CodePage());
        QString text = SymbolFont() ? SymbolText(bytes) : DecodeCodePage(bytes, page.c_str());
        // When the decoder returns nothing, the bytes are taken as Latin-1, one character each, so
        // the text is not lost.
        if (text.isEmpty() && !bytes.isEmpty()) text = QString::fromLatin1(bytes);
        Text(text);
    }

    bool SymbolFont() {
        const State& s = Current();
        // Font names are decoded by their code page even if the font is a symbol font.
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
            // Three bullet codes are mapped; the other bytes keep their number as the character.
            text += b == 0xB7 ? QChar(0x2022) : b == 0xA7 ? QChar(0x25AA) : b == 0xA8 ? QChar(0x25E6) : QChar(b);
        }
        return text;
    }

    // Counts the item at its list's level; the deeper levels start again.
    QString NextListMarker() {
        const State& s = Current();
        const auto list = listOfStyle_.find(s.listStyle);
        // A style without an override entry, or one whose list is not in \listtable, gets no
        // marker and counts nothing.
        if (list == listOfStyle_.end()) return QString();
        const auto levels = lists_.find(list->second);
        if (levels == lists_.end()) return QString();
        // Levels run from 0 to 8. A level the list does not describe is numbered in decimal from
        // 1.
        const int depth = std::clamp(s.listLevel, 0, 8);
        const ListLevel level = size_t(depth) < levels->second.size() ? levels->second[size_t(depth)] : ListLevel{};
        std::vector<int>& counts = listCounts_[s.listStyle];
        counts.resize(9, 0);
        // A count of 0 means the level has not begun. With starts of 1, two items at level 0 get 1
        // and 2, an item at level 1 gets 1, and the next at level 0 gets 3; that clears level 1,
        // so its next item is 1 again.
        const int n = counts[size_t(depth)] == 0 ? level.start : counts[size_t(depth)] + 1;
        counts[size_t(depth)] = n;
        std::fill(counts.begin() + depth + 1, counts.end(), 0);
        // Keeps the number in the range ListMarker can draw; the stored count stays as it is.
        return ListMarker(level, std::clamp(n, 1, 100000));
    }

    // The one way for decoded characters into the document, the shape text or the font name. Runs
    // of equal format are joined in text_, even across groups, until the format changes or
    // something calls Flush.
    void Text(const QString& text) {
        switch (Current().destination) {
            case Destination::Text: break;
            case Destination::ShapeName:
            case Destination::ShapeValue: shapeText_ += text; return;
            case Destination::FontTable: fontName_ += text.toUtf8().constData(); return;
            default: return;
        }
        // True only for the first text of a paragraph that is still empty, so an item is counted
        // and marked once, however many runs it has.
        if (Current().listStyle > 0 && text_.isEmpty() && cursor_.block().length() <= 1 && !text.isEmpty()) {
            // A list item the writer drew no \listtext for: draw its marker.
            const QString marker = NextListMarker();
            if (!marker.isEmpty()) {
                textState_ = FormatKey();
                text_ = marker;
            }
        }
        // text_ holds one format at a time, the one in textState_. When the current format
        // differs, the waiting run is inserted in its own format first.
        if (!text_.isEmpty() && !(textState_ == FormatKey())) Flush();
        if (text_.isEmpty()) textState_ = FormatKey();
        text_ += text;
        // Noted with each piece of text for Run, which formats the final paragraph after the
        // groups have closed.
        lastAlignment_ = Current().alignment;
        lastPageBreak_ = Current().pageBreakBefore;
    }

    // What decides a run's format.
    struct Key {
        // A new character property must be added here, in FormatKey and in CharFormat; left out
        // here, runs that differ only in it would be joined into one.
        int font, halfPoints, foreground, background;
        bool bold, italic, underline, strike;
        bool operator==(const Key&) const = default;
    };
    Key FormatKey() {
        const State& s = Current();
        return Key{s.font, s.halfPoints, s.foreground, s.background, s.bold, s.italic, s.underline, s.strike};
    }

    // Looks up the font and colour numbers only when the run is inserted, so what counts is the
    // tables as they stand then.
    QTextCharFormat CharFormat(const Key& k) {
        QTextCharFormat f;
        auto font = fonts_.find(k.font);
        // A symbol font's bullets are read as Unicode ones, which it may not draw.
        if (font != fonts_.end() && !font->second.name.isEmpty() && !font->second.symbol)
            f.setFontFamilies({font->second.name});
        // The clamp keeps the size between 1 and 1638 points; 24 half-points give 12.
        f.setFontPointSize(std::clamp(k.halfPoints, 2, 3276) / 2.0);
        f.setFontWeight(k.bold ? QFont::Bold : QFont::Normal);
        f.setFontItalic(k.italic);
        f.setFontUnderline(k.underline);
        f.setFontStrikeOut(k.strike);
        // Index 0, an index past the table and an automatic entry set no colour, so the document's
        // default shows.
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

    // Inserts the waiting run. It does not decode bytes_, so where those matter FlushBytes has to
    // come first.
    void Flush() {
        if (text_.isEmpty()) return;
        cursor_.insertText(text_, CharFormat(textState_));
        text_.clear();
    }

    // Ends the current paragraph with the properties in force at its mark, since in RTF those may
    // be set anywhere before it, and opens the next one.
    void Paragraph() {
        FlushBytes();
        // Needed although the word tables list \par for text only: a backslash before a line end
        // calls this in whatever destination is current.
        if (Current().destination != Destination::Text) return;
        Flush();
        QTextBlockFormat ending = BlockFormat();
        // The break asked for by \page goes to the paragraph that ends here, which is the one
        // holding the text after it, and is then used up.
        if (breakNext_) ending.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        breakNext_ = false;
        cursor_.setBlockFormat(ending);
        // The new block starts with the format in force, so a paragraph that stays empty has the
        // height of the current font.
        const QTextCharFormat format = CharFormat(FormatKey());
        cursor_.insertBlock(BlockFormat(), format);
        // Covers a last paragraph that gets no text of its own.
        lastAlignment_ = Current().alignment;
        lastPageBreak_ = Current().pageBreakBefore;
    }

    // \page and \sect: the text after them starts a new page. A break right
    // after a paragraph mark opens no empty paragraph of its own.
    void PageBreak() {
        FlushBytes();
        if (Current().destination != Destination::Text) return;
        // In "one\page two" the paragraph with "one" is ended and "two" gets the break. A second
        // \page straight after finds an empty paragraph and only sets the flag again.
        const bool empty = text_.isEmpty() && cursor_.block().length() <= 1;
        if (!empty) Paragraph();
        breakNext_ = true;
    }

    // A PNG or JPEG picture at its asked size (the goal size in twips,
    // scaled), else at its pixel size; other kinds are skipped.
    void EndPicture() {
        Picture picture = std::move(picture_);
        // Reset at once, before the early returns, so that the next picture does not inherit sizes
        // or data.
        picture_ = Picture{};
        // Returns before pictures_ is raised, so the number in a warning counts PNG and JPEG
        // pictures only.
        if (!picture.shown) return;
        // Named by its place, so one that cannot be shown is reported.
        const std::optional<QImage> image =
            DecodePicture(QByteArray::fromHex(picture.hex), QStringLiteral("\\pict %1").arg(++pictures_));
        if (!image) return;
        QSizeF size(image->size());
        // Both goals are needed. A pixel is 15 twips (1440 to the inch, at 96 pixels): a goal of
        // 2880 is 192 pixels, and a scale of 50 percent makes that 96.
        if (picture.goalWidth > 0 && picture.goalHeight > 0)
            size = QSizeF(picture.goalWidth / 15.0, picture.goalHeight / 15.0);
        size = QSizeF(size.width() * picture.scaleX / 100.0, size.height() * picture.scaleY / 100.0);
        // A size too small to see or absurdly large gives way to the picture's own pixel size,
        // without the scale.
        if (size.width() < 1 || size.height() < 1 || size.width() > 100000 || size.height() > 100000)
            size = QSizeF(image->size());
        InsertPicture(cursor_, *image, size);
    }

    // Files the name read so far under fontNumber_, leaving the code page that \fcharset may
    // already have set.
    void EndFontEntry() {
        QString name = QString::fromUtf8(fontName_.c_str()).trimmed();
        // Strip an alternative name in braces, as some writers give it.
        if (const qsizetype brace = name.indexOf('{'); brace >= 0) name = name.left(brace).trimmed();
        fonts_[fontNumber_].name = name;
        fontName_.clear();
        fontPending_ = false;
    }

    void StartDestination(Destination d) { Current().destination = d; }

    // What a control word sees: the group's state, and its parameter.
    struct Control {
        // Refers into states_, so a rule must not open or close a group: growing or shrinking the
        // vector could leave it dangling.
        State& s;
        bool on;  // no parameter, or one other than 0: a switch turned on
        bool hasParam;
        int param;
    };
    using Apply = void (*)(Reader&, Control&);

    // The destinations that read control words alike.
    enum class Reads { Shape, ListTable, ListOverrides, Picture, FontTable, ColorTable, Text, Count };
    // There is no default case, so a compiler that checks switches over enums can point out a
    // destination added without one.
    static Reads ReadsOf(Destination d) {
        switch (d) {
            case Destination::Background:
            case Destination::Skip:
            case Destination::ShapeName:
            case Destination::ShapeValue: return Reads::Shape;
            case Destination::ListTable: return Reads::ListTable;
            case Destination::ListOverrides: return Reads::ListOverrides;
            case Destination::Picture: return Reads::Picture;
            case Destination::FontTable: return Reads::FontTable;
            case Destination::ColorTable: return Reads::ColorTable;
            case Destination::Text: break;
        }
        return Reads::Text;
    }

    // The control words each kind of destination knows, keyed by word; one
    // a destination does not list is passed over there. \ul and its kinds
    // (\uld, \ulw, ...) are the text's prefix rule in Word.
    using WordTable = std::array<std::unordered_map<std::string_view, Apply>, size_t(Reads::Count)>;
    static const WordTable& Words() {
        // Built once and shared by all readers. The rules capture nothing and get their reader as
        // an argument.
        static const WordTable table = [] {
            struct Row {
                Reads where;
                std::string_view word;
                Apply apply;
            };
            const Row rows[] = {
                // Shapes and skipped groups: a shape's name and value are read
                // for the background colour; binary data is stepped over.
                {Reads::Shape, "sn",
                 [](Reader& r, Control& c) {
                     // Inside a skipped group the words of a shape must not turn reading on again.
                     if (c.s.destination == Destination::Skip) return;
                     // \sn and \sv share the one buffer, so each empties it first; CloseGroup
                     // reads it when the group ends.
                     r.shapeText_.clear();
                     c.s.destination = Destination::ShapeName;
                 }},
                {Reads::Shape, "sv",
                 [](Reader& r, Control& c) {
                     if (c.s.destination == Destination::Skip) return;
                     r.shapeText_.clear();
                     c.s.destination = Destination::ShapeValue;
                 }},
                {Reads::Shape, "bin", [](Reader& r, Control& c) { r.Binary(c.hasParam ? c.param : 0); }},
                // \listtable: the levels of each list.
                {Reads::ListTable, "list", [](Reader& r, Control&) { r.listLevels_.clear(); }},
                {Reads::ListTable, "listlevel",
                 [](Reader& r, Control&) {
                     // Nine levels, as many as NextListMarker counts.
                     if (r.listLevels_.size() < 9) r.listLevels_.push_back(ListLevel{});
                 }},
                {Reads::ListTable, "levelnfc",
                 [](Reader& r, Control& c) {
                     // A format given before the first \listlevel has no level to go to and is
                     // ignored.
                     if (!r.listLevels_.empty()) r.listLevels_.back().format = c.param;
                 }},
                {Reads::ListTable, "levelnfcn",
                 [](Reader& r, Control& c) {
                     if (!r.listLevels_.empty()) r.listLevels_.back().format = c.param;
                 }},
                {Reads::ListTable, "levelstartat",
                 [](Reader& r, Control& c) {
                     if (!r.listLevels_.empty()) r.listLevels_.back().start = std::max(c.param, 0);
                 }},
                {Reads::ListTable, "listid", [](Reader& r, Control& c) { r.lists_[c.param] = r.listLevels_; }},
                // \listoverridetable: which list each \ls number means.
                {Reads::ListOverrides, "listid", [](Reader& r, Control& c) { r.overrideList_ = c.param; }},
                {Reads::ListOverrides, "ls", [](Reader& r, Control& c) { r.listOfStyle_[c.param] = r.overrideList_; }},
                // \pict: a PNG or JPEG at its goal size, scaled.
                {Reads::Picture, "pngblip", [](Reader& r, Control&) { r.picture_.shown = true; }},
                {Reads::Picture, "jpegblip", [](Reader& r, Control&) { r.picture_.shown = true; }},
                {Reads::Picture, "picwgoal", [](Reader& r, Control& c) { r.picture_.goalWidth = c.param; }},
                {Reads::Picture, "pichgoal", [](Reader& r, Control& c) { r.picture_.goalHeight = c.param; }},
                {Reads::Picture, "picscalex",
                 [](Reader& r, Control& c) {
                     // A scale of zero or less is ignored and the former one stays; the top is ten
                     // times the size.
                     if (c.param > 0) r.picture_.scaleX = std::min(c.param, 1000);
                 }},
                {Reads::Picture, "picscaley",
                 [](Reader& r, Control& c) {
                     if (c.param > 0) r.picture_.scaleY = std::min(c.param, 1000);
                 }},
                {Reads::Picture, "bin", [](Reader& r, Control& c) { r.BinaryPicture(c.hasParam ? c.param : 0); }},
                // \fonttbl: each font's name and code page.
                {Reads::FontTable, "f",
                 [](Reader& r, Control& c) {
                     // An entry that lacks its semicolon ends where the next one starts.
                     if (r.fontPending_) r.EndFontEntry();
                     r.fontNumber_ = c.param;
                     r.fontPending_ = true;
                 }},
                {Reads::FontTable, "fcharset",
                 [](Reader& r, Control& c) {
                     // Applies to the font that \f named last, so it has to follow \f; it must
                     // also come before the name, which is decoded by this code page.
                     r.fonts_[r.fontNumber_].codePage = CodePageOfCharset(c.param);
                     r.fonts_[r.fontNumber_].symbol = c.param == 2;
                 }},
                {Reads::FontTable, "cpg", [](Reader& r, Control& c) { r.fonts_[r.fontNumber_].codePage = c.param; }},
                // \colortbl: the components of the colour being read.
                {Reads::ColorTable, "red",
                 [](Reader& r, Control& c) { r.color_.setRed(std::clamp(c.param, 0, 255)), r.colorPending_ = true; }},
                {Reads::ColorTable, "green",
                 [](Reader& r, Control& c) { r.color_.setGreen(std::clamp(c.param, 0, 255)), r.colorPending_ = true; }},
                {Reads::ColorTable, "blue",
                 [](Reader& r, Control& c) { r.color_.setBlue(std::clamp(c.param, 0, 255)), r.colorPending_ = true; }},
                // The text: paragraphs and breaks, characters, the code page,
                // and the character and paragraph formats.
                {Reads::Text, "par", [](Reader& r, Control&) { r.Paragraph(); }},
                {Reads::Text, "row", [](Reader& r, Control&) { r.Paragraph(); }},
                {Reads::Text, "page", [](Reader& r, Control&) { r.PageBreak(); }},
                {Reads::Text, "sect", [](Reader& r, Control&) { r.PageBreak(); }},
                {Reads::Text, "pagebb", [](Reader&, Control& c) { c.s.pageBreakBefore = c.on; }},
                {Reads::Text, "ls", [](Reader&, Control& c) { c.s.listStyle = std::max(c.param, 0); }},
                {Reads::Text, "ilvl", [](Reader&, Control& c) { c.s.listLevel = c.param; }},
                {Reads::Text, "line", [](Reader& r, Control&) { r.Text(QString(QChar::LineSeparator)); }},
                {Reads::Text, "tab", [](Reader& r, Control&) { r.Text("\t"); }},
                {Reads::Text, "cell", [](Reader& r, Control&) { r.Text("\t"); }},
                {Reads::Text, "emdash", [](Reader& r, Control&) { r.Text(QString(QChar(0x2014))); }},
                {Reads::Text, "endash", [](Reader& r, Control&) { r.Text(QString(QChar(0x2013))); }},
                {Reads::Text, "bullet", [](Reader& r, Control&) { r.Text(QString(QChar(0x2022))); }},
                {Reads::Text, "lquote", [](Reader& r, Control&) { r.Text(QString(QChar(0x2018))); }},
                {Reads::Text, "rquote", [](Reader& r, Control&) { r.Text(QString(QChar(0x2019))); }},
                {Reads::Text, "ldblquote", [](Reader& r, Control&) { r.Text(QString(QChar(0x201C))); }},
                {Reads::Text, "rdblquote", [](Reader& r, Control&) { r.Text(QString(QChar(0x201D))); }},
                {Reads::Text, "u",
                 [](Reader& r, Control& c) {
                     if (!c.hasParam) return;
                     int code = c.param;
                     if (code < 0) code += 65536;
                     if (code >= 0 && code <= 0xFFFF) r.Text(QString(QChar(char16_t(code))));
                     r.skipPending_ = c.s.unicodeSkip;
                 }},
                {Reads::Text, "uc", [](Reader&, Control& c) { c.s.unicodeSkip = std::clamp(c.param, 0, 16); }},
                {Reads::Text, "ansicpg", [](Reader& r, Control& c) { r.ansiCodePage_ = c.param > 0 ? c.param : 1252; }},
                {Reads::Text, "mac", [](Reader& r, Control&) { r.ansiCodePage_ = 10000; }},
                {Reads::Text, "pc", [](Reader& r, Control&) { r.ansiCodePage_ = 437; }},
                {Reads::Text, "pca", [](Reader& r, Control&) { r.ansiCodePage_ = 850; }},
                {Reads::Text, "deff",
                 [](Reader& r, Control& c) {
                     r.defaultFont_ = c.param;
                     // Gives the current state its font unless \f has already set one; groups
                     // opened later inherit it.
                     if (c.s.font < 0) c.s.font = c.param;
                 }},
                {Reads::Text, "bin", [](Reader& r, Control& c) { r.Binary(c.hasParam ? c.param : 0); }},
                {Reads::Text, "plain",
                 [](Reader& r, Control& c) {
                     // Back to the font of \deff, or to none if there was no \deff.
                     c.s.font = r.defaultFont_;
                     c.s.halfPoints = 24;
                     c.s.bold = c.s.italic = c.s.underline = c.s.strike = false;
                     c.s.foreground = c.s.background = 0;
                 }},
                {Reads::Text, "pard",
                 [](Reader&, Control& c) {
                     c.s.alignment = Qt::AlignLeft | Qt::AlignAbsolute;
                     c.s.pageBreakBefore = false;
                     c.s.listStyle = c.s.listLevel = 0;
                 }},
                {Reads::Text, "ql", [](Reader&, Control& c) { c.s.alignment = Qt::AlignLeft | Qt::AlignAbsolute; }},
                {Reads::Text, "qc", [](Reader&, Control& c) { c.s.alignment = Qt::AlignHCenter; }},
                {Reads::Text, "qr", [](Reader&, Control& c) { c.s.alignment = Qt::AlignRight | Qt::AlignAbsolute; }},
                {Reads::Text, "qj", [](Reader&, Control& c) { c.s.alignment = Qt::AlignJustify; }},
                {Reads::Text, "f", [](Reader&, Control& c) { c.s.font = c.param; }},
                {Reads::Text, "fs", [](Reader&, Control& c) { c.s.halfPoints = c.hasParam && c.param > 0 ? c.param : 24; }},
                {Reads::Text, "b", [](Reader&, Control& c) { c.s.bold = c.on; }},
                {Reads::Text, "i", [](Reader&, Control& c) { c.s.italic = c.on; }},
                {Reads::Text, "strike", [](Reader&, Control& c) { c.s.strike = c.on; }},
                {Reads::Text, "striked", [](Reader&, Control& c) { c.s.strike = c.on; }},
                {Reads::Text, "ulnone", [](Reader&, Control& c) { c.s.underline = false; }},
                {Reads::Text, "ulc", [](Reader&, Control&) {}},  // the underline's colour, not an underline
                {Reads::Text, "cf", [](Reader&, Control& c) { c.s.foreground = c.param; }},
                {Reads::Text, "cb", [](Reader&, Control& c) { c.s.background = c.param; }},
                {Reads::Text, "highlight", [](Reader&, Control& c) { c.s.background = c.param; }},
                {Reads::Text, "chcbpat", [](Reader&, Control& c) { c.s.background = c.param; }},
            };
            WordTable t;
            // Were a word listed twice for one destination, emplace would keep the first row. The
            // keys are views of string literals, so they stay valid.
            for (const Row& row : rows) t[size_t(row.where)].emplace(row.word, row.apply);
            return t;
        }();
        return table;
    }

    // Tries the word in a fixed order: a known destination, a starred unknown one, the table of
    // the current destination, and last the prefix rule for underlines.
    void Word(const std::string& word, bool hasParam, int param) {
        State& s = Current();
        // Read and cleared together, so a star counts for the very next word only.
        const bool starred = std::exchange(starDestination_, false);
        if (auto it = KnownDestinations().find(word); it != KnownDestinations().end()) {
            // The bytes before the word still belong to the old destination.
            FlushBytes();
            StartDestination(it->second);
            return;
        }
        // Inside \background starred groups stay open, because the shape with the fill colour is
        // nested in them; the word then goes on to the table.
        if (starred && s.destination != Destination::Background) {
            // "\*\word" names a destination we do not know: skip the group.
            FlushBytes();
            s.destination = Destination::Skip;
            return;
        }
        const Reads reads = ReadsOf(s.destination);
        // In "a\b c" the a has to be decoded before \b acts. Elsewhere the bytes go on waiting, as
        // a font name does for its semicolon.
        if (reads == Reads::Text) FlushBytes();
        // \b and \b1 turn bold on, \b0 turns it off.
        Control control{s, !hasParam || param != 0, hasParam, param};
        const auto& words = Words()[size_t(reads)];
        if (const auto rule = words.find(word); rule != words.end()) return rule->second(*this, control);
        // \ul, \uld, \ulw, \uldb, ...: every kind of underline.
        if (reads == Reads::Text && word.rfind("ul", 0) == 0) s.underline = control.on;
    }

    // \binN inside a picture: its raw bytes are the picture's data.
    void BinaryPicture(int count) {
        // A count below zero becomes 0, and one past the end stops at the last byte.
        const qsizetype n = std::clamp<qsizetype>(count, 0, data_.size() - at_);
        // Stored as hex like the digits in the text, since EndPicture decodes hex; five bytes add
        // ten digits. A block that would pass the limit is left out whole, but at_ still moves
        // past it.
        if (picture_.hex.size() + 2 * n <= kMaxPictureHex) picture_.hex += data_.mid(at_, n).toHex();
        at_ += n;
    }

    // \binN: N bytes of raw data follow the control word; they are skipped.
    void Binary(int count) {
        // The raw bytes may contain braces and backslashes, which would upset the groups if they
        // were read as RTF.
        const qsizetype n = std::clamp<qsizetype>(count, 0, data_.size() - at_);
        at_ += n;
    }

    // Not a copy: the caller's array must stay unchanged while Run works.
    const QByteArray& data_;
    QTextDocument& document_;
    QTextCursor cursor_;
    // Next byte to read; the loops test it against the size before reading.
    qsizetype at_ = 0;
    std::vector<State> states_;
    // Open groups beyond kMaxDepth that have no state on the stack.
    int overflow_ = 0;
    bool starDestination_ = false;
    int skipPending_ = 0;
    int ansiCodePage_ = 1252;
    int defaultFont_ = -1;
    std::map<int, Font> fonts_;
    int fontNumber_ = 0;
    std::string fontName_;
    bool fontPending_ = false;
    // By index, as \cf and \cb give it; an invalid colour stands for the automatic one.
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
    int pictures_ = 0;                             // \pict groups read, to name one that cannot be shown
    std::map<int, std::vector<ListLevel>> lists_;  // by \listid
    // Emptied by \list and copied into lists_ when \listid comes, so the id has to follow the
    // levels it names.
    std::vector<ListLevel> listLevels_;            // of the list being read
    std::map<int, int> listOfStyle_;               // \ls number to \listid
    // The last \listid of the override table; \ls ties its number to it, so within an entry
    // \listid has to come first.
    int overrideList_ = 0;
    std::map<int, std::vector<int>> listCounts_;  // by \ls: the last number at each level
    bool lastPageBreak_ = false;
    std::optional<QColor> background_;
    // Text bytes not decoded yet; FlushBytes empties this into Text().
    QByteArray bytes_;
    // Decoded text not inserted yet, all of it in the format textState_; Flush empties it.
    QString text_;
    Key textState_{};
    Qt::Alignment lastAlignment_ = Qt::AlignLeft | Qt::AlignAbsolute;
};

}  // namespace

bool LooksLikeRtf(const QByteArray& bytes) {
    // Only the first 64 bytes are looked at. A UTF-8 byte order mark and then white space may come
    // before the opening brace, as long as the signature still fits in them.
    QByteArray head = bytes.left(64);
    if (head.startsWith("\xEF\xBB\xBF")) head = head.mid(3);
    return head.trimmed().startsWith("{\\rtf");
}

// Replaces the document's content. Errors are not reported: cut-off or unbalanced input gives what
// could be read, and a result without a value only means that no background colour was found.
std::optional<QColor> ReadRtf(const QByteArray& bytes, QTextDocument& document) {
    return Reader(bytes, document).Run();
}

}  // namespace app
