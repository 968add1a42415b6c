/*
 * Parses HTML or XML text into a flat vector of nodes that link to each other by index. Tokenizer
 * goes over the text from left to right and reports text, start tags and end tags to Builder,
 * which keeps the stack of open elements and appends nodes in document order. Builder also closes
 * elements that a new tag implicitly ends. Past the nesting limits it makes no element: the
 * content goes on as simple paragraphs or line breaks, and the tree is marked as flattened. TextOf
 * relies on the document order to find a subtree as one range.
 */
#include "MarkupTree.h"

#include "TextDecoding.h"

#include <QHash>

#include <algorithm>
#include <cstring>

namespace app {

namespace {

// A row of kEntities. Rows must stay in strcmp order, capitals before small letters, because
// FindEntity does a binary search. Case matters: Dagger and dagger are two entities.
struct Entity {
    const char* name;
    char32_t code;
};

// The HTML 4 named entities and &apos;, sorted by name.
constexpr Entity kEntities[] = {
    {"AElig", 0xC6},     {"Aacute", 0xC1},   {"Acirc", 0xC2},    {"Agrave", 0xC0},   {"Alpha", 0x391},
    {"Aring", 0xC5},     {"Atilde", 0xC3},   {"Auml", 0xC4},     {"Beta", 0x392},    {"Ccedil", 0xC7},
    {"Chi", 0x3A7},      {"Dagger", 0x2021}, {"Delta", 0x394},   {"ETH", 0xD0},      {"Eacute", 0xC9},
    {"Ecirc", 0xCA},     {"Egrave", 0xC8},   {"Epsilon", 0x395}, {"Eta", 0x397},     {"Euml", 0xCB},
    {"Gamma", 0x393},    {"Iacute", 0xCD},   {"Icirc", 0xCE},    {"Igrave", 0xCC},   {"Iota", 0x399},
    {"Iuml", 0xCF},      {"Kappa", 0x39A},   {"Lambda", 0x39B},  {"Mu", 0x39C},      {"Ntilde", 0xD1},
    {"Nu", 0x39D},       {"OElig", 0x152},   {"Oacute", 0xD3},   {"Ocirc", 0xD4},    {"Ograve", 0xD2},
    {"Omega", 0x3A9},    {"Omicron", 0x39F}, {"Oslash", 0xD8},   {"Otilde", 0xD5},   {"Ouml", 0xD6},
    {"Phi", 0x3A6},      {"Pi", 0x3A0},      {"Prime", 0x2033},  {"Psi", 0x3A8},     {"Rho", 0x3A1},
    {"Scaron", 0x160},   {"Sigma", 0x3A3},   {"THORN", 0xDE},    {"Tau", 0x3A4},     {"Theta", 0x398},
    {"Uacute", 0xDA},    {"Ucirc", 0xDB},    {"Ugrave", 0xD9},   {"Upsilon", 0x3A5}, {"Uuml", 0xDC},
    {"Xi", 0x39E},       {"Yacute", 0xDD},   {"Yuml", 0x178},    {"Zeta", 0x396},    {"aacute", 0xE1},
    {"acirc", 0xE2},     {"acute", 0xB4},    {"aelig", 0xE6},    {"agrave", 0xE0},   {"alefsym", 0x2135},
    {"alpha", 0x3B1},    {"amp", 0x26},      {"and", 0x2227},    {"ang", 0x2220},    {"apos", 0x27},
    {"aring", 0xE5},     {"asymp", 0x2248},  {"atilde", 0xE3},   {"auml", 0xE4},     {"bdquo", 0x201E},
    {"beta", 0x3B2},     {"brvbar", 0xA6},   {"bull", 0x2022},   {"cap", 0x2229},    {"ccedil", 0xE7},
    {"cedil", 0xB8},     {"cent", 0xA2},     {"chi", 0x3C7},     {"circ", 0x2C6},    {"clubs", 0x2663},
    {"cong", 0x2245},    {"copy", 0xA9},     {"crarr", 0x21B5},  {"cup", 0x222A},    {"curren", 0xA4},
    {"dArr", 0x21D3},    {"dagger", 0x2020}, {"darr", 0x2193},   {"deg", 0xB0},      {"delta", 0x3B4},
    {"diams", 0x2666},   {"divide", 0xF7},   {"eacute", 0xE9},   {"ecirc", 0xEA},    {"egrave", 0xE8},
    {"empty", 0x2205},   {"emsp", 0x2003},   {"ensp", 0x2002},   {"epsilon", 0x3B5}, {"equiv", 0x2261},
    {"eta", 0x3B7},      {"eth", 0xF0},      {"euml", 0xEB},     {"euro", 0x20AC},   {"exist", 0x2203},
    {"fnof", 0x192},     {"forall", 0x2200}, {"frac12", 0xBD},   {"frac14", 0xBC},   {"frac34", 0xBE},
    {"frasl", 0x2044},   {"gamma", 0x3B3},   {"ge", 0x2265},     {"gt", 0x3E},       {"hArr", 0x21D4},
    {"harr", 0x2194},    {"hearts", 0x2665}, {"hellip", 0x2026}, {"iacute", 0xED},   {"icirc", 0xEE},
    {"iexcl", 0xA1},     {"igrave", 0xEC},   {"image", 0x2111},  {"infin", 0x221E},  {"int", 0x222B},
    {"iota", 0x3B9},     {"iquest", 0xBF},   {"isin", 0x2208},   {"iuml", 0xEF},     {"kappa", 0x3BA},
    {"lArr", 0x21D0},    {"lambda", 0x3BB},  {"lang", 0x2329},   {"laquo", 0xAB},    {"larr", 0x2190},
    {"lceil", 0x2308},   {"ldquo", 0x201C},  {"le", 0x2264},     {"lfloor", 0x230A}, {"lowast", 0x2217},
    {"loz", 0x25CA},     {"lrm", 0x200E},    {"lsaquo", 0x2039}, {"lsquo", 0x2018},  {"lt", 0x3C},
    {"macr", 0xAF},      {"mdash", 0x2014},  {"micro", 0xB5},    {"middot", 0xB7},   {"minus", 0x2212},
    {"mu", 0x3BC},       {"nabla", 0x2207},  {"nbsp", 0xA0},     {"ndash", 0x2013},  {"ne", 0x2260},
    {"ni", 0x220B},      {"not", 0xAC},      {"notin", 0x2209},  {"nsub", 0x2284},   {"ntilde", 0xF1},
    {"nu", 0x3BD},       {"oacute", 0xF3},   {"ocirc", 0xF4},    {"oelig", 0x153},   {"ograve", 0xF2},
    {"oline", 0x203E},   {"omega", 0x3C9},   {"omicron", 0x3BF}, {"oplus", 0x2295},  {"or", 0x2228},
    {"ordf", 0xAA},      {"ordm", 0xBA},     {"oslash", 0xF8},   {"otilde", 0xF5},   {"otimes", 0x2297},
    {"ouml", 0xF6},      {"para", 0xB6},     {"part", 0x2202},   {"permil", 0x2030}, {"perp", 0x22A5},
    {"phi", 0x3C6},      {"pi", 0x3C0},      {"piv", 0x3D6},     {"plusmn", 0xB1},   {"pound", 0xA3},
    {"prime", 0x2032},   {"prod", 0x220F},   {"prop", 0x221D},   {"psi", 0x3C8},     {"quot", 0x22},
    {"rArr", 0x21D2},    {"radic", 0x221A},  {"rang", 0x232A},   {"raquo", 0xBB},    {"rarr", 0x2192},
    {"rceil", 0x2309},   {"rdquo", 0x201D},  {"real", 0x211C},   {"reg", 0xAE},      {"rfloor", 0x230B},
    {"rho", 0x3C1},      {"rlm", 0x200F},    {"rsaquo", 0x203A}, {"rsquo", 0x2019},  {"sbquo", 0x201A},
    {"scaron", 0x161},   {"sdot", 0x22C5},   {"sect", 0xA7},     {"shy", 0xAD},      {"sigma", 0x3C3},
    {"sigmaf", 0x3C2},   {"sim", 0x223C},    {"spades", 0x2660}, {"sub", 0x2282},    {"sube", 0x2286},
    {"sum", 0x2211},     {"sup", 0x2283},    {"sup1", 0xB9},     {"sup2", 0xB2},     {"sup3", 0xB3},
    {"supe", 0x2287},    {"szlig", 0xDF},    {"tau", 0x3C4},     {"there4", 0x2234}, {"theta", 0x3B8},
    {"thetasym", 0x3D1}, {"thinsp", 0x2009}, {"thorn", 0xFE},    {"tilde", 0x2DC},   {"times", 0xD7},
    {"trade", 0x2122},   {"uArr", 0x21D1},   {"uacute", 0xFA},   {"uarr", 0x2191},   {"ucirc", 0xFB},
    {"ugrave", 0xF9},    {"uml", 0xA8},      {"upsih", 0x3D2},   {"upsilon", 0x3C5}, {"uuml", 0xFC},
    {"weierp", 0x2118},  {"xi", 0x3BE},      {"yacute", 0xFD},   {"yen", 0xA5},      {"yuml", 0xFF},
    {"zeta", 0x3B6},     {"zwj", 0x200D},    {"zwnj", 0x200C}};

bool InSet(QStringView tag, std::initializer_list<const char*> names) {
    for (const char* name : names)
        if (tag == QLatin1String(name)) return true;
    return false;
}

// Bits that combine: ul is kBlock, kList and kHoldsOnlyText, 1 + 8 + 32 = 41. A table itself has
// no kTablePart, so code that means the table and its parts tests for both.
enum TagFlag : unsigned {
    kBlock = 1,
    kVoid = 2,
    kRawText = 4,  // text up to the end tag
    kList = 8,
    kTablePart = 16,
    kHoldsOnlyText = 32,  // a block that holds text, not blocks: no flat paragraph goes in it
};

// The hash is built once, on the first call. A tag in several lists gathers its bits with |=, as a
// new entry starts at 0. Names must be in lower case; an unknown tag gives 0 and so is treated as
// inline.
unsigned FlagsOf(const QString& tag) {
    static const QHash<QString, unsigned> flags = [] {
        QHash<QString, unsigned> f;
        for (const char* t :
             {"p",       "div",     "h1",       "h2",      "h3",         "h4",     "h5",   "h6",     "ul",
              "ol",      "li",      "dl",       "dt",      "dd",         "table",  "tr",   "td",     "th",
              "tbody",   "thead",   "tfoot",    "caption", "blockquote", "pre",    "hr",   "center", "address",
              "section", "article", "aside",    "nav",     "header",     "footer", "main", "figure", "figcaption",
              "hgroup",  "details", "summary",  "dialog",  "fieldset",   "legend", "form", "menu",   "dir",
              "body",    "html",    "colgroup", "noscript"})
            f[t] |= kBlock;
        // These never go on the stack of open elements, so nothing can become their child.
        for (const char* t : {"br", "img", "hr", "meta", "link", "input", "area", "base", "col", "embed", "param",
                              "source", "track", "wbr", "image", "basefont", "frame", "keygen"})
            f[t] |= kVoid;
        // Their content is not parsed for tags; Tokenizer::RawText takes it as one piece.
        for (const char* t : {"script", "style", "title", "textarea", "xmp", "iframe", "noembed", "noframes"})
            f[t] |= kRawText;
        for (const char* t : {"ul", "ol", "dl", "menu", "dir"}) f[t] |= kList;
        for (const char* t : {"tr", "td", "th", "tbody", "thead", "tfoot", "caption", "colgroup", "col"})
            f[t] |= kTablePart;
        // Tables, rows and lists are here as well, since a paragraph may not be their direct
        // child. Cells, list items and div are left out on purpose: they can take one.
        for (const char* t :
             {"p",  "h1",    "h2",    "h3",    "h4",    "h5", "h6", "pre", "dt",   "summary", "legend",   "caption",
              "tr", "tbody", "thead", "tfoot", "table", "ul", "ol", "dl",  "menu", "dir",     "colgroup", "address"})
            f[t] |= kHoldsOnlyText;
        return f;
    }();
    return flags.value(tag, 0);
}

bool IsVoidTag(const QString& tag) { return FlagsOf(tag) & kVoid; }
bool IsRawTextTag(const QString& tag) { return FlagsOf(tag) & kRawText; }
bool IsListTag(const QString& tag) { return FlagsOf(tag) & kList; }
bool IsTablePart(const QString& tag) { return FlagsOf(tag) & kTablePart; }
bool HoldsOnlyText(const QString& tag) { return FlagsOf(tag) & kHoldsOnlyText; }
bool IsBlock(const QString& tag) { return FlagsOf(tag) & kBlock; }
// The check of the second character keeps hr out.
bool IsHeading(QStringView tag) { return tag.size() == 2 && tag[0] == 'h' && tag[1] >= '1' && tag[1] <= '6'; }

// A no-break space is not in this set, so it counts as content when Builder::Text looks for blank
// text.
bool IsSpace(QChar c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\f'; }

// The colon keeps a prefixed name such as svg:image in one piece.
bool IsNameChar(QChar c) { return c.isLetterOrNumber() || c == '-' || c == '_' || c == ':' || c == '.'; }

// Gives -1 for a character that is no digit in the base: F is 15 in base 16 but -1 in base 10,
// which ends the number.
int DigitValue(QChar c, int base) {
    const char16_t u = c.unicode();
    int d = -1;
    if (u >= '0' && u <= '9')
        d = u - '0';
    else if (u >= 'a' && u <= 'f')
        d = u - 'a' + 10;
    else if (u >= 'A' && u <= 'F')
        d = u - 'A' + 10;
    return d < base ? d : -1;
}

// Needs the exact name without '&' and ';'. The search finds the first row not below the name,
// which may be a different entity or the end of the table, hence the check for equality.
const Entity* FindEntity(QStringView name) {
    const QByteArray key = name.toLatin1();
    const auto it = std::lower_bound(std::begin(kEntities), std::end(kEntities), key,
                                     [](const Entity& e, const QByteArray& k) { return std::strcmp(e.name, k) < 0; });
    return it != std::end(kEntities) && key == it->name ? it : nullptr;
}

// The text with its character references decoded; others are kept as written.
QString Decoded(QStringView text) {
    // Text without '&' is the usual case and is copied in one go.
    const qsizetype first = text.indexOf('&');
    if (first < 0) return text.toString();
    QString out;
    out.reserve(text.size());
    out += text.left(first);
    for (qsizetype i = first; i < text.size();) {
        const QChar c = text[i];
        if (c != '&') {
            out += c;
            ++i;
            continue;
        }
        qsizetype j = i + 1;
        if (j < text.size() && text[j] == '#') {
            ++j;
            const bool hex = j < text.size() && (text[j] == 'x' || text[j] == 'X');
            if (hex) ++j;
            const qsizetype digits = j;
            char32_t code = 0;
            for (int d; j < text.size() && (d = DigitValue(text[j], hex ? 16 : 10)) >= 0; ++j)
                code = code > 0x10FFFF ? code : code * (hex ? 16 : 10) + char32_t(d);
            // No digits after the '#': the '&' stays as text and the scan goes on right behind it,
            // so the '#' is kept too.
            if (j == digits) {
                out += c;
                ++i;
                continue;
            }
            // The semicolon is optional for numeric references.
            if (j < text.size() && text[j] == ';') ++j;
            AppendCodePoint(out, code);
            i = j;
            continue;
        }
        while (j < text.size() && j - i <= 32 && text[j].unicode() < 128 && text[j].isLetterOrNumber()) ++j;
        // The loop above takes at most 32 characters, which bounds the work for each '&' followed
        // by a long run of letters.
        const QStringView name = text.mid(i + 1, j - i - 1);
        const bool closed = j < text.size() && text[j] == ';';
        const Entity* entity = name.isEmpty() ? nullptr : FindEntity(name);
        // Five names work without the semicolon. Others need it, so that "?a=1&copy=2" in a link
        // keeps its parameter. The whole run must be the name: "&ampT" is looked up as "ampT" and
        // stays as written.
        if (entity && (closed || InSet(name, {"amp", "lt", "gt", "quot", "nbsp"}))) {
            AppendCodePoint(out, entity->code);
            i = closed ? j + 1 : j;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

// Builds the tree from the tokenizer's calls. stack_ runs from the root to the innermost open
// element, and new nodes go under its top. The flat counters follow tags for which no node was
// made, so that their end tags can be matched and swallowed. Nodes are referred to by index, as
// references into the vector do not survive an append.
class Builder {
public:
    // Node 0 is the root. It stays at the bottom of the stack, so the stack is never empty and
    // back() can be used freely.
    explicit Builder(MarkupTree& tree) : tree_(tree) {
        tree_.nodes.emplace_back();
        tree_.nodes.back().tag = QStringLiteral("#document");
        stack_.push_back(0);
    }

    void Text(QString text) {
        if (text.isEmpty()) return;
        if (breakPending_) {
            bool blank = true;
            // White space alone does not use up a pending break, or the line ends between
            // flattened tags would each open an empty paragraph.
            for (const QChar c : text) blank = blank && IsSpace(c);
            if (!blank) OpenFlatParagraph();
        }
        const int top = stack_.back();
        const int last = tree_.nodes[size_t(top)].lastChild;
        // Adjacent pieces are joined, so text that was cut by a comment or a CDATA section is
        // still one node.
        if (last >= 0 && tree_.nodes[size_t(last)].IsText()) {
            tree_.nodes[size_t(last)].text += text;
            return;
        }
        Append(QString(), std::move(text), {});
    }

    // False when the element was not made (nested too deep, or part of a
    // flattened table or list): its raw text, if any, is then dropped.
    bool Start(const QString& tag, std::vector<std::pair<QString, QString>> attributes, bool selfClosing) {
        // Inside a flattened table, rows turn into paragraphs and cells are set apart by tabs: a
        // row with cells a and b reads "a", tab, "b". Tables nested in it are only counted, to
        // find the end tag that closes the outermost flattened one.
        if (flatTables_ > 0 && (tag == u"table" || IsTablePart(tag))) {
            if (tag == u"table") {
                ++flatTables_;
                FlatBreak();
            } else if (tag == u"tr") {
                FlatBreak();
                cellInRow_ = false;
            } else if (tag == u"td" || tag == u"th") {
                if (cellInRow_) Text(QStringLiteral("\t"));
                cellInRow_ = true;
            }
            return false;
        }
        // In a flattened list each item or inner list starts a new paragraph, and only the lists
        // are counted. Other elements in it, such as links, are still made below.
        if (flatLists_ > 0 && (IsListTag(tag) || tag == u"li" || tag == u"dt" || tag == u"dd")) {
            if (IsListTag(tag)) ++flatLists_;
            FlatBreak();
            return false;
        }
        // Leaves are let past the limits below, since no elements nest in them. A picture at the
        // deepest level is kept.
        const bool leaf = IsVoidTag(tag) || IsRawTextTag(tag) || selfClosing;
        if (!leaf) {
            // With kMaxTableDepth tables already open, this one is the first to be flattened. From
            // here until its end tag, flatTables_ is above 0 and the branch at the top takes over.
            if (tag == u"table" && tables_ >= kMaxTableDepth) {
                Flattened();
                ++flatTables_;
                cellInRow_ = false;
                FlatBreak();
                return false;
            }
            if (IsListTag(tag) && lists_ >= kMaxListDepth) {
                Flattened();
                ++flatLists_;
                FlatBreak();
                return false;
            }
            const bool block = IsBlock(tag);
            if (Depth() >= kMaxElementDepth || (block && blocks_ >= kMaxBlockDepth)) {
                Flattened();
                // Remembers the refused tag by name. Without this its end tag would go on to close
                // an outer element of the same name, and the text after it would land too high in
                // the tree.
                ++flatOpen_[tag];
                if (block) FlatBreak();
                return false;
            }
        }
        // Has to come before Append, which takes the top of the stack as the parent. Tags refused
        // above do not get here and so close nothing.
        CloseImplied(tag);
        if (IsBlock(tag)) {
            // A real block separates the text by itself, so the pending break is dropped. An
            // inline element gets a flat paragraph to stand in, just as text would.
            breakPending_ = false;
        } else if (breakPending_) {
            OpenFlatParagraph();
        }
        const int index = Append(tag, QString(), std::move(attributes));
        if (!IsVoidTag(tag) && !selfClosing) Push(index);
        return true;
    }

    void End(const QString& tag) {
        // The checks follow the order in Start, so an end tag is handled by the same rule that
        // swallowed its start tag.
        if (flatTables_ > 0 && (tag == u"table" || IsTablePart(tag))) {
            if (tag == u"table") --flatTables_;
            if (tag == u"table" || tag == u"tr") FlatBreak();
            return;
        }
        if (flatLists_ > 0 && (IsListTag(tag) || tag == u"li" || tag == u"dt" || tag == u"dd")) {
            if (IsListTag(tag)) --flatLists_;
            FlatBreak();
            return;
        }
        if (const auto it = flatOpen_.find(tag); it != flatOpen_.end() && *it > 0) {
            --*it;
            if (IsBlock(tag)) FlatBreak();
            return;
        }
        const bool tablePart = tag == u"table" || IsTablePart(tag);
        // Searches from the innermost element outwards and stops above the root. Elements still
        // open inside the match are closed with it: when b holds an open i, the end of b closes
        // both. An end tag with no match changes nothing.
        for (size_t i = stack_.size(); i-- > 1;) {
            const QString& open = tree_.nodes[size_t(stack_[i])].tag;
            if (open == tag) {
                PopTo(i);
                breakPending_ = false;
                return;
            }
            // An end tag does not reach out of a table or cell it is not part of.
            if (!tablePart && (open == u"table" || open == u"td" || open == u"th" || open == u"caption")) return;
        }
    }

private:
    int Depth() const { return int(stack_.size()) - 1; }

    // Adds a node as the last child of the innermost open element and returns its index. It does
    // not open the node; the caller puts it on the stack if it can have children.
    int Append(QString tag, QString text, std::vector<std::pair<QString, QString>> attributes) {
        const int parent = stack_.back();
        const int index = int(tree_.nodes.size());
        tree_.nodes.emplace_back();
        MarkupNode& node = tree_.nodes.back();
        node.tag = std::move(tag);
        node.text = std::move(text);
        node.attributes = std::move(attributes);
        node.parent = parent;
        // Taken only after emplace_back, which may move the nodes to new memory.
        MarkupNode& up = tree_.nodes[size_t(parent)];
        node.depth = up.depth + 1;
        node.previous = up.lastChild;
        // The old last child must be linked to the new node before lastChild is overwritten.
        if (up.lastChild >= 0) tree_.nodes[size_t(up.lastChild)].next = index;
        if (up.firstChild < 0) up.firstChild = index;
        up.lastChild = index;
        return index;
    }

    void Push(int index) {
        const QString& tag = tree_.nodes[size_t(index)].tag;
        tables_ += tag == u"table";
        lists_ += IsListTag(tag);
        blocks_ += IsBlock(tag);
        stack_.push_back(index);
    }

    // Closes the elements from stack_[i] up.
    void PopTo(size_t i) {
        while (stack_.size() > i) {
            const QString& tag = tree_.nodes[size_t(stack_.back())].tag;
            tables_ -= tag == u"table";
            lists_ -= IsListTag(tag);
            blocks_ -= IsBlock(tag);
            // The flat paragraph may be closed by any pop, for example when a real block starts,
            // so it is forgotten here and not in FlatBreak.
            if (stack_.back() == flatParagraph_) flatParagraph_ = -1;
            stack_.pop_back();
        }
    }

    // The index in stack_ of the nearest open element named as one of the
    // tags, looking no further than an element named as one of the stops.
    size_t FindOpen(std::initializer_list<const char*> tags, std::initializer_list<const char*> stops) const {
        for (size_t i = stack_.size(); i-- > 1;) {
            const QString& open = tree_.nodes[size_t(stack_[i])].tag;
            if (InSet(open, tags)) return i;
            if (InSet(open, stops)) return 0;
        }
        // Slot 0 is the root, which is never a match, so 0 can mean that nothing was found.
        return 0;
    }

    // What a new element closes, as browsers do: a block ends an open
    // paragraph, an item the item before, a row the row before.
    void CloseImplied(const QString& tag) {
        size_t at = 0;
        if (tag == u"li") {
            // The list tags stop the search: an item in an inner list ends the item before it in
            // that list, while the outer item that holds the list stays open.
            at = FindOpen({"li"}, {"ul", "ol", "menu", "dir", "table", "td", "th"});
        } else if (tag == u"dt" || tag == u"dd") {
            at = FindOpen({"dt", "dd"}, {"dl", "table", "td", "th"});
        } else if (tag == u"tr") {
            // Popping the old row also closes a cell left open in it. The stop at table keeps a
            // row of an inner table from ending the outer row.
            at = FindOpen({"tr"}, {"table", "tbody", "thead", "tfoot"});
        } else if (tag == u"td" || tag == u"th") {
            at = FindOpen({"td", "th"}, {"tr", "table"});
        } else if (tag == u"tbody" || tag == u"thead" || tag == u"tfoot") {
            at = FindOpen({"tbody", "thead", "tfoot"}, {"table"});
        }
        if (at > 0) PopTo(at);
        // Starting a div while b is open in a p closes both b and p, but a p outside another
        // block, such as a cell, stays open. A heading also ends an open heading: h2 ends h1. Flat
        // paragraphs are p elements, so a real block ends them here as well.
        if (IsBlock(tag)) {
            // A paragraph (or heading, for a heading) open through inline elements only.
            for (size_t i = stack_.size(); i-- > 1;) {
                const QString& open = tree_.nodes[size_t(stack_[i])].tag;
                if (open == u"p" || (IsHeading(tag) && IsHeading(open))) {
                    PopTo(i);
                    break;
                }
                if (IsBlock(open)) break;
            }
        }
    }

    void Flattened() { tree_.flattened = true; }

    // Ends the flat paragraph open now; the next text starts another.
    void FlatBreak() {
        // Only closed when it is innermost. If an inline element is still open inside it, the
        // paragraph stays, and OpenFlatParagraph later puts in a line break instead.
        if (flatParagraph_ >= 0 && stack_.back() == flatParagraph_) PopTo(stack_.size() - 1);
        breakPending_ = true;
    }

    void OpenFlatParagraph() {
        breakPending_ = false;
        const QString& top = tree_.nodes[size_t(stack_.back())].tag;
        // Whether a paragraph may go directly under the innermost element: the root, body, html,
        // or a block that is not limited to text. An open b or p does not qualify.
        const bool container =
            top == u"#document" || top == u"body" || top == u"html" || (IsBlock(top) && !HoldsOnlyText(top));
        if (container && Depth() <= kMaxElementDepth) {
            const int index = Append(QStringLiteral("p"), QString(), {});
            stack_.push_back(index);  // not counted: a flat paragraph holds text only
            // Where no paragraph fits, a line break keeps the pieces apart. It is left out when
            // the element is still empty, as there is nothing yet to separate from.
            flatParagraph_ = index;
        } else if (tree_.nodes[size_t(stack_.back())].firstChild >= 0) {
            Append(QStringLiteral("br"), QString(), {});
        }
    }

    MarkupTree& tree_;
    // Indices into tree_.nodes, outermost first.
    std::vector<int> stack_;
    int tables_ = 0, lists_ = 0, blocks_ = 0;
    // How many flattened tables and lists are open, one inside the other. Above 0, the tags of
    // that kind make no nodes.
    int flatTables_ = 0, flatLists_ = 0;
    // Whether the current row of a flattened table already had a cell, so that the next one needs
    // a tab before it.
    bool cellInRow_ = false;
    // A paragraph break is due, but is only made when content that is not blank arrives; several
    // breaks in a row therefore count as one.
    bool breakPending_ = false;
    // Node index of the open flat paragraph, or -1.
    int flatParagraph_ = -1;
    // Per tag name, how many start tags were refused for depth and still wait for their end tag.
    QHash<QString, int> flatOpen_;
};

// Cuts the text into tags and text and calls Builder in document order. It reads through a view
// and copies nothing up front, so the text must outlive it. Broken input raises no error: a
// construct without its end runs to the end of the text.
class Tokenizer {
public:
    Tokenizer(QStringView text, bool xml, Builder& builder) : s_(text), xml_(xml), builder_(builder) {}

    void Run() {
        qsizetype textStart = 0;
        while (i_ < s_.size()) {
            const qsizetype lt = s_.indexOf('<', i_);
            if (lt < 0) break;
            i_ = lt;
            const QChar n = lt + 1 < s_.size() ? s_[lt + 1] : QChar();
            // A '<' before anything else is plain text, as in "a < b". textStart is left alone
            // then, so the character stays part of the text around it.
            if (n.isLetter() || n == '/' || n == '!' || n == '?') {
                // The text before the tag must reach the builder first, while the element it
                // belongs to is still the open one.
                FlushText(textStart, lt);
                Markup();
                textStart = i_;
            } else {
                ++i_;
            }
        }
        FlushText(textStart, s_.size());
    }

private:
    void FlushText(qsizetype from, qsizetype to) {
        if (to > from) builder_.Text(Decoded(s_.mid(from, to - from)));
    }

    QString Name(QStringView raw) {
        // Names are lowered for XML as well, as the builder compares lower-case names. The hash
        // hands out one shared string per name, so a page with thousands of p elements does not
        // hold thousands of copies.
        const QString lower = raw.toString().toLower();
        const auto it = names_.constFind(lower);
        if (it != names_.constEnd()) return *it;
        names_.insert(lower, lower);
        return lower;
    }

    void SkipTo(QStringView end) {
        const qsizetype at = s_.indexOf(end, i_);
        i_ = at < 0 ? s_.size() : at + end.size();
    }

    void Markup() {
        // Comments and CDATA are tested before the general '!' case, which stops at the first '>'
        // and would cut a comment that contains one. Run has seen a character after the '<', so
        // reading i_ + 1 is in range.
        if (s_.mid(i_).startsWith(u"<!--")) {
            i_ += 4;
            SkipTo(u"-->");
        } else if (s_.mid(i_).startsWith(u"<![CDATA[")) {
            i_ += 9;
            const qsizetype end = s_.indexOf(u"]]>", i_);
            const qsizetype stop = end < 0 ? s_.size() : end;
            // Goes to the builder without decoding: "&amp;" in a CDATA section stays five
            // characters.
            builder_.Text(s_.mid(i_, stop - i_).toString());
            i_ = end < 0 ? s_.size() : end + 3;
        } else if (s_[i_ + 1] == '!' || s_[i_ + 1] == '?') {
            SkipTo(u">");
        } else if (s_[i_ + 1] == '/') {
            i_ += 2;
            const qsizetype start = i_;
            while (i_ < s_.size() && IsNameChar(s_[i_])) ++i_;
            const QString tag = Name(s_.mid(start, i_ - start));
            // Whatever follows the name in an end tag is skipped. An end tag without a name is
            // dropped.
            SkipTo(u">");
            if (!tag.isEmpty()) builder_.End(tag);
        } else {
            StartTag();
        }
    }

    void StartTag() {
        ++i_;
        const qsizetype start = i_;
        while (i_ < s_.size() && IsNameChar(s_[i_])) ++i_;
        const QString tag = Name(s_.mid(start, i_ - start));
        std::vector<std::pair<QString, QString>> attributes;
        bool selfClosing = false;
        while (i_ < s_.size()) {
            // A '/' that is not followed by '>' is passed over like white space, so it neither
            // ends the tag nor starts a name.
            while (i_ < s_.size() && (IsSpace(s_[i_]) || (s_[i_] == '/' && !(i_ + 1 < s_.size() && s_[i_ + 1] == '>'))))
                ++i_;
            if (i_ >= s_.size()) break;
            if (s_[i_] == '>') {
                ++i_;
                break;
            }
            // The loop above leaves only a '/' with '>' behind it, hence the step of 2.
            if (s_[i_] == '/') {
                selfClosing = true;
                i_ += 2;
                break;
            }
            const qsizetype nameStart = i_;
            while (i_ < s_.size() && !IsSpace(s_[i_]) && s_[i_] != '=' && s_[i_] != '>' &&
                   !(s_[i_] == '/' && i_ + 1 < s_.size() && s_[i_ + 1] == '>'))
                ++i_;
            if (i_ == nameStart) ++i_;  // a stray '=': never stand still
            const QStringView name = s_.mid(nameStart, i_ - nameStart);
            while (i_ < s_.size() && IsSpace(s_[i_])) ++i_;
            // Stays null for an attribute without '=', such as "checked"; MarkupNode::Attribute
            // turns that into an empty string.
            QStringView value;
            if (i_ < s_.size() && s_[i_] == '=') {
                ++i_;
                while (i_ < s_.size() && IsSpace(s_[i_])) ++i_;
                if (i_ < s_.size() && (s_[i_] == '"' || s_[i_] == '\'')) {
                    const QChar quote = s_[i_++];
                    const qsizetype end = s_.indexOf(quote, i_);
                    const qsizetype stop = end < 0 ? s_.size() : end;
                    value = s_.mid(i_, stop - i_);
                    i_ = end < 0 ? s_.size() : end + 1;
                } else {
                    // Without quotes a '/' belongs to the value: href=x/ just before the '>' gives
                    // "x/", and the tag is not self-closing.
                    const qsizetype valueStart = i_;
                    while (i_ < s_.size() && !IsSpace(s_[i_]) && s_[i_] != '>') ++i_;
                    value = s_.mid(valueStart, i_ - valueStart);
                }
            }
            // Attributes over the limit are still read to reach the end of the tag, but not
            // stored. The limit also keeps the search for duplicates below short.
            if (name.isEmpty() || name == u"=" || attributes.size() >= size_t(kMaxAttributes)) continue;
            const QString key = Name(name);
            // The first of several attributes with the same name wins.
            const bool seen =
                std::any_of(attributes.begin(), attributes.end(), [&](const auto& a) { return a.first == key; });
            if (!seen) attributes.emplace_back(key, Decoded(value));
        }
        if (tag.isEmpty()) return;
        const bool made = builder_.Start(tag, std::move(attributes), selfClosing);
        // Must follow at once, while i_ is right behind the start tag; otherwise a '<' in a script
        // would be read as markup.
        if (!selfClosing && IsRawTextTag(tag)) RawText(tag, made);
    }

    // The text of a script, style or title, up to its end tag.
    void RawText(const QString& tag, bool keep) {
        QString text;
        const qsizetype from = i_;
        qsizetype end = -1;
        for (qsizetype at = i_; (at = s_.indexOf(u"</", at)) >= 0; at += 2) {
            if (s_.mid(at + 2, tag.size()).compare(tag, Qt::CaseInsensitive) != 0) continue;
            const qsizetype after = at + 2 + tag.size();
            // The name has to end here, so "scripts" after "</" does not end a script.
            if (after < s_.size() && !IsSpace(s_[after]) && s_[after] != '>' && s_[after] != '/') continue;
            if (xml_) {
                // Inside a CDATA section or an XML comment there is no end
                // tag. Looked for in this element's text only: the text
                // before it would make many elements cost their square.
                const QStringView own = QStringView(s_).mid(from, at - from);
                const qsizetype cdata = own.lastIndexOf(u"<![CDATA[");
                // If the last opener before this place is closed only after it, the end tag found
                // is part of the section's text, and the search goes on.
                if (cdata >= 0 && s_.indexOf(u"]]>", from + cdata) > at) continue;
                const qsizetype comment = own.lastIndexOf(u"<!--");
                if (comment >= 0 && s_.indexOf(u"-->", from + comment) > at) continue;
            }
            end = at;
            break;
        }
        // Without an end tag the rest of the text belongs to the element.
        const qsizetype stop = end < 0 ? s_.size() : end;
        if (keep) {
            const QStringView raw = s_.mid(from, stop - from);
            if (xml_) {
                text = XmlText(raw);
            } else if (tag == u"title" || tag == u"textarea") {
                text = Decoded(raw);
            } else {
                text = raw.toString();
            }
            builder_.Text(std::move(text));
        }
        i_ = stop;
        if (end >= 0) {
            i_ = end;
            SkipTo(u">");
        }
        // Start has left the element open. It is closed here even if its end tag is missing, so
        // later content cannot get into it.
        builder_.End(tag);
    }

    // XML character data: CDATA sections as they are, comments dropped,
    // references decoded.
    static QString XmlText(QStringView raw) {
        QString out;
        qsizetype i = 0;
        while (i < raw.size()) {
            const qsizetype cdata = raw.indexOf(u"<![CDATA[", i);
            const qsizetype comment = raw.indexOf(u"<!--", i);
            // The nearer of the two openers comes first; -1 means there is none of that kind.
            // Openers inside the other construct are jumped over, since the search resumes behind
            // its end.
            qsizetype next = cdata < 0 ? comment : comment < 0 ? cdata : std::min(cdata, comment);
            if (next < 0) next = raw.size();
            out += Decoded(raw.mid(i, next - i));
            if (next == raw.size()) break;
            if (next == cdata) {
                const qsizetype end = raw.indexOf(u"]]>", cdata + 9);
                const qsizetype stop = end < 0 ? raw.size() : end;
                // Copied as is: "&lt;" before the section becomes '<', but inside it keeps its
                // four characters.
                out += raw.mid(cdata + 9, stop - cdata - 9);
                i = end < 0 ? raw.size() : end + 3;
            } else {
                const qsizetype end = raw.indexOf(u"-->", comment + 4);
                i = end < 0 ? raw.size() : end + 3;
            }
        }
        return out;
    }

    QStringView s_;
    qsizetype i_ = 0;
    // Only RawText looks at this; the other markup is read the same way in both modes.
    bool xml_;
    Builder& builder_;
    QHash<QString, QString> names_;
};

}  // namespace

QString MarkupNode::Attribute(QStringView name) const {
    // A null string means the attribute is missing, an empty one that it is there without a value.
    // Callers can tell the two apart with isNull().
    for (const auto& [key, value] : attributes)
        if (key == name) return value.isNull() ? QString("") : value;
    return QString();
}

bool MarkupNode::HasAttribute(QStringView name) const {
    return std::any_of(attributes.begin(), attributes.end(), [&](const auto& a) { return a.first == name; });
}

// The first match in document order, or -1. Tags are stored in lower case, so the name must be
// given that way.
int MarkupTree::Find(QStringView tag) const {
    for (size_t i = 0; i < nodes.size(); ++i)
        if (nodes[i].tag == tag) return int(i);
    return -1;
}

QString MarkupTree::TextOf(int index) const {
    QString text;
    // Nodes below an element follow it in the vector, up to its next sibling's subtree.
    const int end = [&] {
        // Climbs to the first node, from this one upwards, that has a next sibling; the subtree
        // ends where that sibling starts. If there is none, it runs to the end of the vector. The
        // index must be that of a node, so a -1 from Find has to be caught before.
        for (int at = index; at >= 0; at = nodes[size_t(at)].parent)
            if (nodes[size_t(at)].next >= 0) return nodes[size_t(at)].next;
        return int(nodes.size());
    }();
    // Starts at the node itself, so a text node gives its own text. Pieces are joined with nothing
    // between them, even across blocks.
    for (int i = index; i < end; ++i)
        if (nodes[size_t(i)].IsText()) text += nodes[size_t(i)].text;
    return text;
}

MarkupTree ParseMarkup(QStringView text, bool xml) {
    MarkupTree tree;
    // The builder writes straight into the tree. Elements still open at the end need no closing,
    // as Append has already set their links.
    Builder builder(tree);
    Tokenizer(text, xml, builder).Run();
    return tree;
}

// Expects the lower-case name, as the tree stores it.
bool IsBlockTag(QStringView tag) { return FlagsOf(tag.toString()) & kBlock; }

}  // namespace app
