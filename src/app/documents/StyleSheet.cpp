/*
 * Reads CSS text into rules, imports, font faces and pages, and answers questions about media
 * lists and urls. Tokenizer cuts the text into tokens, and Tokens pairs each opening token with
 * its closer, so that the parsers can step over a whole block at once. SheetParser walks the rules
 * and at-rules and hands index ranges to Selectors and Declarations. Ranges run from a first index
 * up to, but not including, the last. Broken input costs the rule or declaration it stands in, and
 * parsing goes on after it. Tokens point into the source text, which must outlive them.
 */
#include "StyleSheet.h"

#include "TextDecoding.h"

#include <algorithm>

namespace app::css {

namespace {

// BadString and BadUrl keep broken input as tokens of its own, so the tokenizer has no error path
// and the parsers decide what to drop.
enum class T {
    Ident,
    Function,
    AtKeyword,
    Hash,
    String,
    BadString,
    Url,
    BadUrl,
    Delim,
    Number,
    Percentage,
    Dimension,
    Whitespace,
    Cdo,
    Cdc,
    Colon,
    Semicolon,
    Comma,
    OpenSquare,
    CloseSquare,
    OpenParen,
    CloseParen,
    OpenCurly,
    CloseCurly
};

// Numbers, percentages and dimensions leave value empty; their text is found in raw alone. A Delim
// carries its character in value.
struct Token {
    T type;
    QString value;    // an ident's, function's, at-keyword's, hash's name, a string's or url's content (unescaped)
    QStringView raw;  // the source text of the token
    // True when the name could also be an identifier: "#a1" yes, "#1a" no. The second may still be
    // a colour, but not an id selector.
    bool idHash = false;
};

// Everything from 0x80 up counts as a name character, so both halves of a surrogate pair pass one
// by one.
bool IsNameStart(QChar c) { return c.isLetter() || c == '_' || c.unicode() >= 0x80; }
bool IsNameChar(QChar c) { return IsNameStart(c) || c.isDigit() || c == '-'; }
bool IsCssSpace(QChar c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
bool IsHex(QChar c) {
    const char16_t u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
}

// Call it only after IsHex. Setting bit 0x20 folds capitals: 'F' (0x46) becomes 'f' (0x66), which
// gives 5 + 10 = 15.
int HexValue(QChar c) {
    const char16_t u = c.unicode();
    return u <= '9' ? u - '0' : (u | 0x20) - 'a' + 10;
}

// A single forward pass over the text with i_ as the read position. Each call of Next moves i_ on
// by at least one character, which is what ends the loop in Run.
class Tokenizer {
public:
    explicit Tokenizer(QStringView s) : s_(s) {}

    std::vector<Token> Run() {
        std::vector<Token> tokens;
        while (i_ < s_.size()) {
            const qsizetype start = i_;
            Token token = Next();
            // Neighbouring spaces and comments collapse into one Whitespace token, so the parsers
            // meet at most one in a row.
            if (token.type == T::Whitespace && !tokens.empty() && tokens.back().type == T::Whitespace) continue;
            token.raw = s_.mid(start, i_ - start);
            tokens.push_back(std::move(token));
        }
        return tokens;
    }

private:
    // Past the end this gives a null character, which none of the tests below accept, so looking
    // ahead needs no bounds check.
    QChar At(qsizetype k) const { return k < s_.size() ? s_[k] : QChar(); }

    // A backslash at the very end or before a newline does not start an escape.
    bool ValidEscape(qsizetype k) const { return At(k) == '\\' && k + 1 < s_.size() && At(k + 1) != '\n'; }

    // Looks ahead without moving. "-a" and "--x" start a name, while "-5" and a lone "-" do not.
    bool StartsIdent(qsizetype k) const {
        if (At(k) == '-') return IsNameStart(At(k + 1)) || At(k + 1) == '-' || ValidEscape(k + 1);
        return IsNameStart(At(k)) || ValidEscape(k);
    }

    // Accepts "3", "-3", ".5" and "+.5". The dot in ".note" has no digit after it and stays a
    // Delim, which class selectors rely on.
    bool StartsNumber(qsizetype k) const {
        QChar c = At(k);
        if (c == '+' || c == '-') c = At(++k);
        if (c.isDigit()) return true;
        return c == '.' && At(k + 1).isDigit();
    }

    // After the backslash.
    void Escape(QString& out) {
        // Only StringToken gets here, with a backslash as the last character of the text; the
        // other callers test ValidEscape first.
        if (i_ >= s_.size()) {
            out += QChar(0xFFFD);
            return;
        }
        if (IsHex(s_[i_])) {
            char32_t code = 0;
            // Takes up to six hex digits. One space after them ends the number and is swallowed:
            // "\26 B" is "&B", whereas "\26B" is the single character U+026B.
            for (int n = 0; n < 6 && i_ < s_.size() && IsHex(s_[i_]); ++n, ++i_)
                code = code * 16 + char32_t(HexValue(s_[i_]));
            if (i_ < s_.size() && IsCssSpace(s_[i_])) ++i_;
            AppendCodePoint(out, code);
            return;
        }
        // An escaped character that is no hex digit stands for itself, so "sm\:flex" is one name
        // with a colon in it.
        out += s_[i_++];
    }

    // Reads from i_ and returns the name with its escapes resolved. It does not check the first
    // character; callers do that beforehand.
    QString Name() {
        QString name;
        while (i_ < s_.size()) {
            if (IsNameChar(s_[i_])) {
                name += s_[i_++];
            } else if (ValidEscape(i_)) {
                ++i_;
                Escape(name);
            } else {
                break;
            }
        }
        return name;
    }

    // Starts on the opening quote. Text that ends before the closing quote still gives a String
    // with what was read.
    Token StringToken(QChar quote) {
        ++i_;
        QString value;
        while (i_ < s_.size()) {
            const QChar c = s_[i_];
            if (c == quote) {
                ++i_;
                return {T::String, value, {}};
            }
            // The newline is left unread, so it becomes the next token and damage stays within
            // this line.
            if (c == '\n') return {T::BadString, value, {}};
            if (c == '\\') {
                ++i_;
                // A backslash before a newline continues the string on the next line and adds
                // nothing to the value.
                if (i_ < s_.size() && s_[i_] == '\n') {
                    ++i_;
                } else {
                    Escape(value);
                }
                continue;
            }
            value += c;
            ++i_;
        }
        return {T::String, value, {}};
    }

    // Only moves i_ over the number, since its text is kept in raw. The caller must have checked
    // StartsNumber.
    void Number() {
        if (At(i_) == '+' || At(i_) == '-') ++i_;
        while (At(i_).isDigit()) ++i_;
        // The dot belongs to the number only when a digit follows: "1." is the number 1 and a
        // Delim.
        if (At(i_) == '.' && At(i_ + 1).isDigit()) {
            ++i_;
            while (At(i_).isDigit()) ++i_;
        }
        // Needs a digit after the 'e' or its sign. That keeps "1em" a 1 with the unit "em", while
        // "1e3" is one number.
        if ((At(i_) == 'e' || At(i_) == 'E') &&
            (At(i_ + 1).isDigit() || ((At(i_ + 1) == '+' || At(i_ + 1) == '-') && At(i_ + 2).isDigit()))) {
            i_ += 2;
            while (At(i_).isDigit()) ++i_;
        }
    }

    // After "url(" with no quote: up to ")".
    Token UrlToken() {
        while (IsCssSpace(At(i_))) ++i_;
        QString value;
        while (i_ < s_.size()) {
            const QChar c = s_[i_];
            if (c == ')') {
                ++i_;
                return {T::Url, value, {}};
            }
            // White space may stand only before the closing bracket; "url(a b)" is bad.
            if (IsCssSpace(c)) {
                while (IsCssSpace(At(i_))) ++i_;
                if (At(i_) == ')' || i_ >= s_.size()) {
                    if (i_ < s_.size()) ++i_;
                    return {T::Url, value, {}};
                }
                break;
            }
            if (c == '"' || c == '\'' || c == '(') break;
            if (c == '\\') {
                if (!ValidEscape(i_)) break;
                ++i_;
                Escape(value);
                continue;
            }
            value += c;
            ++i_;
        }
        // The rest of a bad url, up to its ")".
        while (i_ < s_.size() && s_[i_] != ')') i_ += ValidEscape(i_) ? 2 : 1;
        // Steps over the ")" so that it cannot close an outer bracket. The skipping loop passes
        // escapes in twos, so an escaped ")" does not end the url.
        if (i_ < s_.size()) ++i_;
        return {T::BadUrl, value, {}};
    }

    // Reads one token from i_, which must be inside the text. The order of the tests matters, as
    // several tokens share their first characters.
    Token Next() {
        const QChar c = s_[i_];
        if (c == '/' && At(i_ + 1) == '*') {
            // A comment that is never closed takes the rest of the text with it.
            const qsizetype end = s_.indexOf(u"*/", i_ + 2);
            i_ = end < 0 ? s_.size() : end + 2;
            return {T::Whitespace, {}, {}};  // a comment separates tokens as a space does
        }
        if (IsCssSpace(c)) {
            while (IsCssSpace(At(i_))) ++i_;
            return {T::Whitespace, {}, {}};
        }
        if (c == '"' || c == '\'') return StringToken(c);
        if (c == '#') {
            if (IsNameChar(At(i_ + 1)) || ValidEscape(i_ + 1)) {
                ++i_;
                // Has to be asked before Name() moves i_ past the name.
                const bool id = StartsIdent(i_);
                Token token{T::Hash, Name(), {}};
                token.idHash = id;
                return token;
            }
            ++i_;
            return {T::Delim, QStringLiteral("#"), {}};
        }
        if (StartsNumber(i_)) {
            Number();
            // A name straight after the number is its unit: "12px" is one Dimension token. The
            // unit is read only to move past it.
            if (StartsIdent(i_)) {
                Name();
                return {T::Dimension, {}, {}};
            }
            if (At(i_) == '%') {
                ++i_;
                return {T::Percentage, {}, {}};
            }
            return {T::Number, {}, {}};
        }
        if (c == '<' && s_.mid(i_, 4) == u"<!--") {
            i_ += 4;
            return {T::Cdo, {}, {}};
        }
        // Tested before StartsIdent, which would take the leading "--" for the start of a name.
        if (c == '-' && s_.mid(i_, 3) == u"-->") {
            i_ += 3;
            return {T::Cdc, {}, {}};
        }
        if (StartsIdent(i_)) {
            const QString name = Name();
            if (At(i_) == '(') {
                ++i_;
                // An unquoted url becomes a single Url token. A quoted one stays a Function with a
                // String inside, so code looking for urls must handle both forms. Looking ahead
                // with k leaves i_ right after the bracket in either case.
                if (name.compare(QLatin1String("url"), Qt::CaseInsensitive) == 0) {
                    qsizetype k = i_;
                    while (IsCssSpace(At(k))) ++k;
                    if (At(k) != '"' && At(k) != '\'') return UrlToken();
                }
                return {T::Function, name, {}};
            }
            return {T::Ident, name, {}};
        }
        if (c == '@' && StartsIdent(i_ + 1)) {
            ++i_;
            return {T::AtKeyword, Name(), {}};
        }
        // Whatever is left is one character long. Unknown characters become a Delim and are never
        // an error here.
        ++i_;
        switch (c.unicode()) {
            case ':': return {T::Colon, {}, {}};
            case ';': return {T::Semicolon, {}, {}};
            case ',': return {T::Comma, {}, {}};
            case '[': return {T::OpenSquare, {}, {}};
            case ']': return {T::CloseSquare, {}, {}};
            case '(': return {T::OpenParen, {}, {}};
            case ')': return {T::CloseParen, {}, {}};
            case '{': return {T::OpenCurly, {}, {}};
            case '}': return {T::CloseCurly, {}, {}};
            default: return {T::Delim, QString(c), {}};
        }
    }

    QStringView s_;
    qsizetype i_ = 0;
};

// A Function token already contains its "(", so it opens a bracket too. Url and BadUrl hold their
// own ")" and do not.
bool Opens(T t) { return t == T::OpenCurly || t == T::OpenSquare || t == T::OpenParen || t == T::Function; }

T Closer(T t) { return t == T::OpenCurly ? T::CloseCurly : t == T::OpenSquare ? T::CloseSquare : T::CloseParen; }

// A stylesheet's tokens with, for every opening token, the index of the
// token that closes it (or the end), found in one pass.
struct Tokens {
    std::vector<Token> list;
    std::vector<int> match;

    // Keeps a stack of open brackets and compares a closer with the innermost one only. A closer
    // that does not fit is ignored: in "a{b(c}" the "}" meets the open "b(", so both brackets run
    // to the end.
    explicit Tokens(QStringView css) : list(Tokenizer(css).Run()), match(list.size(), -1) {
        std::vector<int> open;
        for (size_t i = 0; i < list.size(); ++i) {
            const T t = list[i].type;
            if (Opens(t)) {
                open.push_back(int(i));
            } else if (!open.empty() && t == Closer(list[size_t(open.back())].type)) {
                match[size_t(open.back())] = int(i);
                open.pop_back();
            }
        }
        // Unclosed brackets get the list size, one past the last token. Callers therefore clamp to
        // their own range before reading from that index.
        for (const int i : open) match[size_t(i)] = int(list.size());
    }

    const Token& operator[](int i) const { return list[size_t(i)]; }
    // A token that opens nothing ends at itself, so End(i) + 1 steps over a block or a single
    // token alike. For an unclosed block that lies beyond the list size, so loops must compare
    // with '<', not '!='.
    int End(int i) const { return Opens(list[size_t(i)].type) ? match[size_t(i)] : i; }
};

// Joins the raw text of a range, with white space and comments cut to single spaces and none at
// the ends. Strings and escapes stay as written in the source.
QString Serialized(const Tokens& tokens, int from, int to) {
    QString out;
    for (int i = from; i < to; ++i) {
        const Token& t = tokens[i];
        if (t.type == T::Whitespace) {
            if (!out.isEmpty() && !out.endsWith(' ')) out += ' ';
        } else {
            out += t.raw;
        }
    }
    return out.trimmed();
}

// Names the functions that can refer to an image or other resource. A bad url counts as well, so
// hasUrl is set even where the address could not be read.
bool IsUrlFunction(const Token& t) {
    if (t.type == T::Url || t.type == T::BadUrl) return true;
    if (t.type != T::Function) return false;
    const QString name = t.value.toLower();
    return name == u"url" || name == u"image" || name == u"image-set" || name == u"-webkit-image-set" ||
           name == u"src" || name == u"cross-fade" || name == u"element";
}

// Reads "name: value" pairs separated by ';'. Whatever does not start with an identifier is
// skipped up to its ';': "*zoom: 1; color: red" gives just the color.
std::vector<Declaration> Declarations(const Tokens& tokens, int from, int to) {
    std::vector<Declaration> out;
    int i = from;
    while (i < to) {
        while (i < to && (tokens[i].type == T::Whitespace || tokens[i].type == T::Semicolon)) ++i;
        if (i >= to) break;
        // One declaration (or something else) up to the next top-level ';'.
        int end = i;
        while (end < to && tokens[end].type != T::Semicolon) end = tokens.End(end) + 1;
        // An unclosed bracket in the value can carry end past the range.
        end = std::min(end, to);
        int k = i;
        if (tokens[k].type == T::Ident) {
            Declaration d;
            d.property = tokens[k].value.toLower();
            ++k;
            while (k < end && tokens[k].type == T::Whitespace) ++k;
            if (k < end && tokens[k].type == T::Colon) {
                ++k;
                int last = end;
                while (last > k && tokens[last - 1].type == T::Whitespace) --last;
                // Works backwards from the last token, as the flag closes the value. In "red !
                // important" the search steps from the word to the "!", and last then cuts the
                // value down to "red". Without the "!" the word stays part of the value.
                if (last - 1 > k && tokens[last - 1].type == T::Ident &&
                    tokens[last - 1].value.compare(QLatin1String("important"), Qt::CaseInsensitive) == 0) {
                    int bang = last - 2;
                    while (bang > k && tokens[bang].type == T::Whitespace) --bang;
                    if (tokens[bang].type == T::Delim && tokens[bang].value == u"!") {
                        d.important = true;
                        last = bang;
                    }
                }
                // "a:hover { ... }" also looks like a property with a value; the curly bracket
                // gives it away. All tokens are visited, so a url deep inside another function is
                // found too.
                bool nested = false;
                for (int v = k; v < last; ++v) {
                    d.hasUrl = d.hasUrl || IsUrlFunction(tokens[v]);
                    nested = nested || tokens[v].type == T::OpenCurly;
                }
                d.value = Serialized(tokens, k, last);
                // A nested rule inside a declaration list is not a declaration.
                if (!nested && !d.value.isEmpty()) out.push_back(std::move(d));
            }
        }
        // end is the ';' or the end of the range, so this always moves on.
        i = end + 1;
    }
    return out;
}

// Parses one selector without top-level commas. Between steps there is one combinator fewer than
// compounds, or as many of both while a combinator waits for its right side.
class SelectorParser {
public:
    SelectorParser(const Tokens& tokens, int from, int to) : t_(tokens), i_(from), to_(to) {}

    // False when the selector is not valid CSS (the rule is then dropped).
    bool Parse(Selector& selector) {
        Skip();
        bool pendingSpace = false;
        while (i_ < to_) {
            if (t_[i_].type == T::Whitespace) {
                pendingSpace = true;
                ++i_;
                continue;
            }
            if (t_[i_].type == T::Delim && (t_[i_].value == u">" || t_[i_].value == u"+" || t_[i_].value == u"~")) {
                // Refuses a combinator at the start ("> p") or right after another one ("a > >
                // b").
                if (selector.compounds.empty() || selector.combinators.size() == selector.compounds.size())
                    return false;
                const QString& d = t_[i_].value;
                selector.combinators.push_back(d == u">"   ? Combinator::Child
                                               : d == u"+" ? Combinator::Adjacent
                                                           : Combinator::Sibling);
                ++i_;
                // Space next to a written combinator means nothing: "a > b" is a child, not a
                // descendant as well.
                pendingSpace = false;
                continue;
            }
            if (!selector.compounds.empty() && selector.combinators.size() < selector.compounds.size()) {
                // Two compounds may meet only across white space. In "a*" the type ends the first
                // compound and the "*" begins a second, so the selector is invalid.
                if (!pendingSpace) return false;
                selector.combinators.push_back(Combinator::Descendant);
            }
            pendingSpace = false;
            Compound compound;
            // specificity is passed by reference and adds up over the whole selector.
            if (!ParseCompound(compound, selector.specificity)) return false;
            selector.compounds.push_back(std::move(compound));
            // A selector over the limit is treated as invalid, which drops its rule.
            if (int(selector.compounds.size()) > kMaxCompounds) return false;
        }
        // Also refuses a combinator left hanging, as in "a >".
        return !selector.compounds.empty() && selector.combinators.size() + 1 == selector.compounds.size();
    }

private:
    void Skip() {
        while (i_ < to_ && t_[i_].type == T::Whitespace) ++i_;
    }

    // Ids weigh 1000000, classes, attributes and pseudo-classes 1000, types and pseudo-elements 1,
    // so a plain integer comparison ranks selectors: "#nav .item a" gives 1001001. The levels stay
    // apart while each holds fewer than 1000 parts.
    bool ParseCompound(Compound& c, int& specificity) {
        bool any = false;
        // A type or "*", maybe after a namespace prefix ("svg|image", "*|p").
        if (i_ < to_ && (t_[i_].type == T::Ident || (t_[i_].type == T::Delim && t_[i_].value == u"*"))) {
            const bool star = t_[i_].type == T::Delim;
            QString name = star ? QString() : t_[i_].value.toLower();
            ++i_;
            // The namespace prefix is dropped and the name after it is used. The bound i_ + 1 <
            // to_ guarantees that there is a token after the "|".
            if (i_ + 1 < to_ && t_[i_].type == T::Delim && t_[i_].value == u"|") {
                ++i_;
                if (t_[i_].type == T::Ident) {
                    name = t_[i_].value.toLower();
                    ++i_;
                } else if (t_[i_].type == T::Delim && t_[i_].value == u"*") {
                    name.clear();
                    ++i_;
                } else {
                    return false;
                }
            }
            // "*" leaves the tag empty and adds no weight.
            c.tag = name;
            if (!name.isEmpty()) specificity += 1;
            any = true;
        }
        while (i_ < to_) {
            const Token& t = t_[i_];
            if (t.type == T::Hash) {
                if (!t.idHash) return false;
                c.id = t.value;
                specificity += 1000000;
                ++i_;
            } else if (t.type == T::Delim && t.value == u".") {
                // The name must follow the dot directly; in ". note" a Whitespace token stands
                // between and the selector fails. The case of class names is kept.
                if (i_ + 1 >= to_ || t_[i_ + 1].type != T::Ident) return false;
                c.classes << t_[i_ + 1].value;
                specificity += 1000;
                i_ += 2;
            } else if (t.type == T::OpenSquare) {
                const int end = t_.End(i_);
                // An end at or beyond to_ means the "[" was never closed in this selector.
                if (end >= to_ || !Attribute(i_ + 1, end, c)) return false;
                specificity += 1000;
                i_ = end + 1;
            } else if (t.type == T::Colon) {
                if (!Pseudo(c, specificity)) return false;
            } else {
                // White space, a combinator or something unexpected: Parse looks at it next.
                break;
            }
            any = true;
        }
        // False when no token was used up. Parse then gives up, which keeps it from looping on a
        // token it cannot read.
        return any;
    }

    bool Attribute(int from, int to, Compound& c) {
        // White space is left out first, so "[ href = x ]" reads like "[href=x]". The pointers
        // refer to t_.list, which does not change during parsing.
        std::vector<const Token*> parts;
        for (int k = from; k < to; ++k)
            if (t_[k].type != T::Whitespace) parts.push_back(&t_.list[size_t(k)]);
        if (parts.empty() || parts[0]->type != T::Ident) return false;
        AttributeTest test;
        size_t k = 1;
        test.name = parts[0]->value.toLower();
        // "xlink|href" becomes the name "xlink:href". Asking for an identifier after the "|" keeps
        // "[lang|=en]" out of this branch.
        if (k + 1 < parts.size() && parts[k]->type == T::Delim && parts[k]->value == u"|" &&
            parts[k + 1]->type == T::Ident) {
            test.name += ':' + parts[k + 1]->value.toLower();
            k += 2;
        }
        // A name alone asks for presence, so op keeps its default.
        if (k == parts.size()) {
            c.attributes.push_back(test);
            return true;
        }
        using Op = AttributeTest::Op;
        if (parts[k]->type == T::Delim && parts[k]->value == u"=") {
            test.op = Op::Equals;
            ++k;
        } else if (k + 1 < parts.size() && parts[k]->type == T::Delim && parts[k + 1]->type == T::Delim &&
                   parts[k + 1]->value == u"=") {
            // Operators such as "~=" arrive as two Delim tokens; this is the first half.
            const QString& o = parts[k]->value;
            test.op = o == u"~"   ? Op::Includes
                      : o == u"|" ? Op::DashMatch
                      : o == u"^" ? Op::Prefix
                      : o == u"$" ? Op::Suffix
                      : o == u"*" ? Op::Substring
                                  : Op::Exists;
            // Exists serves here as the mark for an unknown operator.
            if (test.op == Op::Exists) return false;
            k += 2;
        } else {
            return false;
        }
        // The value must be a name or a quoted string: "[width=100]" holds a Number and is
        // invalid.
        if (k >= parts.size() || (parts[k]->type != T::Ident && parts[k]->type != T::String)) return false;
        test.value = parts[k]->value;
        ++k;
        if (k < parts.size() && parts[k]->type == T::Ident &&
            parts[k]->value.compare(QLatin1String("i"), Qt::CaseInsensitive) == 0) {
            test.ignoreCase = true;
            ++k;
        } else if (k < parts.size() && parts[k]->type == T::Ident &&
                   parts[k]->value.compare(QLatin1String("s"), Qt::CaseInsensitive) == 0) {
            // The "s" flag is accepted but changes nothing.
            ++k;
        }
        // Anything left over makes the whole selector invalid.
        if (k != parts.size()) return false;
        c.attributes.push_back(test);
        return true;
    }

    // Pseudo-classes that are not supported set never instead of failing. A failure would drop the
    // whole rule, so "a, a:hover" would lose its plain "a" as well.
    bool Pseudo(Compound& c, int& specificity) {
        ++i_;
        const bool element = i_ < to_ && t_[i_].type == T::Colon;
        if (element) ++i_;
        if (i_ >= to_) return false;
        const Token& t = t_[i_];
        if (t.type == T::Function) {
            // :not(), :nth-child(), ::slotted() ...: valid, but matched by no element here.
            i_ = t_.End(i_) + 1;
            c.never = true;
            specificity += element ? 1 : 1000;
            return true;
        }
        if (t.type != T::Ident) return false;
        const QString name = t.value.toLower();
        ++i_;
        // These four may be written with a single colon, yet they are pseudo-elements and weigh 1,
        // not 1000.
        if (element || name == u"before" || name == u"after" || name == u"first-line" || name == u"first-letter") {
            c.never = true;
            specificity += 1;
            return true;
        }
        specificity += 1000;
        if (name == u"first-child")
            c.firstChild = true;
        else if (name == u"last-child")
            c.lastChild = true;
        else if (name == u"only-child")
            c.firstChild = c.lastChild = true;
        else if (name == u"root")
            c.root = true;
        else if (name == u"link" || name == u"any-link")
            c.link = true;
        else
            c.never = true;  // :hover, :visited, :focus ... never on a page
        return true;
    }

    const Tokens& t_;
    int i_;
    int to_;
};

// Splits the range at top-level commas. A single bad selector voids the list, and so does an empty
// one, as in "a,,b" or a block with nothing before it.
std::vector<Selector> Selectors(const Tokens& tokens, int from, int to, bool& valid) {
    std::vector<Selector> selectors;
    valid = true;
    int start = from;
    // Runs up to and including to, so that the last selector, which has no comma after it, is
    // parsed as well.
    for (int i = from; i <= to; ++i) {
        if (i < to && tokens[i].type != T::Comma) {
            // Jumps over brackets, so the comma in ":is(a, b)" does not split.
            i = tokens.End(i);
            continue;
        }
        Selector selector;
        if (!SelectorParser(tokens, start, std::min(i, to)).Parse(selector)) {
            valid = false;
            return {};
        }
        selectors.push_back(std::move(selector));
        start = i + 1;
    }
    return selectors;
}

// Fills the sheet given by reference. Rules and AtRule call each other for nested blocks, both
// working on index ranges of the same tokens.
class SheetParser {
public:
    SheetParser(const Tokens& tokens, StyleSheet& sheet) : t_(tokens), sheet_(sheet) {}

    void Rules(int from, int to, QStringList media, int depth, bool top) {
        int i = from;
        while (i < to) {
            const Token& t = t_[i];
            // Stray closing brackets are skipped one at a time; as the start of a prelude they
            // would spoil the rule after them.
            if (t.type == T::Whitespace || t.type == T::Semicolon || (top && (t.type == T::Cdo || t.type == T::Cdc)) ||
                t.type == T::CloseCurly || t.type == T::CloseParen || t.type == T::CloseSquare) {
                ++i;
                continue;
            }
            if (t.type == T::AtKeyword) {
                i = AtRule(i, to, media, depth, top);
                continue;
            }
            // A qualified rule: its prelude up to a block.
            int k = i;
            while (k < to && t_[k].type != T::OpenCurly) k = t_.End(k) + 1;
            if (k >= to) return;  // a prelude with no block is dropped
            const int end = t_.End(k);
            if (depth < kMaxCssNesting) {
                bool valid = false;
                StyleRule rule;
                rule.selectors = Selectors(t_, i, k, valid);
                if (valid) {
                    // An unclosed block still yields its declarations, read up to the end of the
                    // range.
                    rule.declarations = Declarations(t_, k + 1, std::min(end, to));
                    // Carries one entry for each enclosing block that sets a condition, outermost
                    // first.
                    rule.media = media;
                    sheet_.rules.push_back(std::move(rule));
                    // Only a rule that was kept ends the imports; one with an invalid selector
                    // leaves them allowed.
                    importsAllowed_ = false;
                }
            }
            i = end + 1;
        }
    }

private:
    // Returns the index after the at-rule.
    int AtRule(int at, int to, QStringList media, int depth, bool top) {
        const QString name = t_[at].value.toLower();
        // Finds what ends the prelude: a "{" makes it a block rule, while a ";" or the end of the
        // range makes it a statement. Brackets inside the prelude are stepped over.
        int k = at + 1;
        while (k < to && t_[k].type != T::OpenCurly && t_[k].type != T::Semicolon) k = t_.End(k) + 1;
        const int prelude = at + 1, preludeEnd = std::min(k, to);
        const bool block = k < to && t_[k].type == T::OpenCurly;
        // For a statement this is the index of its ";", for a block that of its "}", so end + 1
        // continues after either.
        const int end = block ? std::min(t_.End(k), to) : preludeEnd;
        // Imports count only at the top level and ahead of other rules. Elsewhere the statement
        // matches no branch and is passed over.
        if (name == u"import" && top && importsAllowed_ && !block) {
            int u = prelude;
            while (u < preludeEnd && t_[u].type == T::Whitespace) ++u;
            if (u < preludeEnd && (t_[u].type == T::String || t_[u].type == T::Url)) {
                // What follows the address is kept as the media text: the import "a.css" screen is
                // stored as a.css and screen.
                sheet_.imports.push_back({t_[u].value, Serialized(t_, u + 1, preludeEnd)});
            } else if (u < preludeEnd && t_[u].type == T::Function &&
                       t_[u].value.compare(QLatin1String("url"), Qt::CaseInsensitive) == 0) {
                // The quoted form is a Function, so its address is the first String inside the
                // brackets.
                int s = u + 1;
                while (s < t_.End(u) && t_[s].type != T::String) ++s;
                if (s < t_.End(u)) sheet_.imports.push_back({t_[s].value, Serialized(t_, t_.End(u) + 1, preludeEnd)});
            }
        } else if (name == u"charset" || name == u"namespace" || name == u"layer") {
            // Neither a rule nor the end of the imports.
        } else if (block && depth + 1 < kMaxCssNesting) {
            // The depth test in front of this also bounds the recursion through Rules; a block
            // nested deeper is stepped over whole.
            importsAllowed_ = false;
            if (name == u"media") {
                // media is this call's own copy, so the added condition ends with the block and
                // does not reach the rules after it.
                media << Serialized(t_, prelude, preludeEnd);
                Rules(k + 1, end, media, depth + 1, false);
            } else if (name == u"supports" || name == u"document" || name == u"-moz-document") {
                // Not tested yet: its rules are kept under a list no medium matches.
                media << QStringLiteral("not all");
                Rules(k + 1, end, media, depth + 1, false);
            } else if (name == u"font-face") {
                sheet_.fontFaces.push_back({Declarations(t_, k + 1, end)});
            } else if (name == u"page") {
                // The prelude, such as ":first", is kept as text next to the declarations.
                sheet_.pages.push_back({Serialized(t_, prelude, preludeEnd), Declarations(t_, k + 1, end)});
            }
            // Any other at-rule (@keyframes, @counter-style, ...) is skipped whole.
        }
        return end + 1;
    }

    const Tokens& t_;
    StyleSheet& sheet_;
    // One flag for the whole sheet; once cleared it is not set again.
    bool importsAllowed_ = true;
};

// One query of a list: [only|not] type [and (feature: value)]... or features alone.
bool QueryMatches(QStringView query, const MediaContext& context) {
    // Lower case and single spaces let the prefix tests and the split at " and " work on plain
    // text. context.type must be in lower case to compare equal.
    QString q = query.toString().toLower().simplified();
    bool negate = false;
    if (q.startsWith(QLatin1String("not "))) {
        negate = true;
        q = q.mid(4);
    } else if (q.startsWith(QLatin1String("only "))) {
        q = q.mid(5);
    }
    // Turns from true to false at most once; later parts cannot make it true again.
    bool matches = true;
    const QStringList parts = q.split(QLatin1String(" and "), Qt::SkipEmptyParts);
    for (const QString& raw : parts) {
        const QString part = raw.trimmed();
        if (!part.startsWith('(')) {
            if (part != u"all" && part != context.type) matches = false;
            continue;
        }
        if (!part.endsWith(')')) return negate;
        const QString feature = part.mid(1, part.size() - 2);
        const qsizetype colon = feature.indexOf(':');
        if (colon < 0) {
            matches = false;  // "(color)" and kin: not known here
            continue;
        }
        const QString name = feature.left(colon).trimmed();
        const QString value = feature.mid(colon + 1).trimmed();
        if (name == u"orientation") {
            // A size of 0 or less means unknown, and features that depend on it do not match.
            if (context.width <= 0 || context.height <= 0) {
                matches = false;
            } else {
                // A square counts as portrait.
                matches = matches && value == (context.width > context.height ? u"landscape" : u"portrait");
            }
            continue;
        }
        // Lengths are brought to pixels with 16 to the em: "max-width: 40em" becomes 640, which a
        // width of 600 satisfies. Zero needs no unit.
        double px = 0;
        bool ok = false;
        if (value.endsWith(QLatin1String("px")))
            px = value.chopped(2).toDouble(&ok);
        else if (value.endsWith(QLatin1String("em")))
            px = value.chopped(2).toDouble(&ok) * 16;
        else if (value == u"0")
            ok = true;
        // Tests the end of the name, so one check covers "width", "min-width" and "max-width".
        const bool width = name.endsWith(QLatin1String("width"));
        const int size = width ? context.width : context.height;
        if (!ok || size <= 0 || !(name.endsWith(QLatin1String("width")) || name.endsWith(QLatin1String("height")))) {
            matches = false;
            continue;
        }
        if (name.startsWith(QLatin1String("min-")))
            matches = matches && size >= px;
        else if (name.startsWith(QLatin1String("max-")))
            matches = matches && size <= px;
        else
            matches = matches && qAbs(size - px) < 0.5;
    }
    // The "not" applies to the query as a whole. "not all" matches first and is then turned to
    // false, which is how rules under @supports stay switched off.
    return negate ? !matches : matches;
}

}  // namespace

// Starts at the top level with no media condition, the one call where imports and the HTML comment
// marks are accepted.
StyleSheet ParseStyleSheet(QStringView css) {
    const Tokens tokens(css);
    StyleSheet sheet;
    SheetParser(tokens, sheet).Rules(0, int(tokens.list.size()), {}, 0, true);
    return sheet;
}

// Takes a bare list without curly brackets around it, such as "color: red; margin: 0".
std::vector<Declaration> ParseDeclarations(QStringView css) {
    const Tokens tokens(css);
    return Declarations(tokens, 0, int(tokens.list.size()));
}

// An empty list matches every medium. Otherwise the commas mean "or", and the first query that
// matches settles it.
bool MediaMatches(QStringView list, const MediaContext& context) {
    const QString trimmed = list.trimmed().toString();
    if (trimmed.isEmpty()) return true;
    for (const QString& query : trimmed.split(','))
        if (QueryMatches(query, context)) return true;
    return false;
}

QStringList UrlsOf(QStringView value) {
    const Tokens tokens(value);
    QStringList urls;
    for (int i = 0; i < int(tokens.list.size()); ++i) {
        const Token& t = tokens[i];
        // Covers the unquoted url and a bare string outside functions.
        if (t.type == T::Url || t.type == T::String) {
            urls << t.value;
        } else if (t.type == T::Function) {
            // url("...") counts; format("woff"), local("Name") do not.
            if (t.value.compare(QLatin1String("url"), Qt::CaseInsensitive) == 0)
                for (int k = i + 1; k < tokens.End(i); ++k)
                    if (tokens[k].type == T::String) {
                        urls << tokens[k].value;
                        break;
                    }
            // Jumps to the closing bracket so that strings inside a function are not taken for
            // bare ones: url(a.woff) format("woff"), url("b.ttf") gives a.woff and b.ttf.
            i = tokens.End(i);
        }
    }
    return urls;
}

}  // namespace app::css
