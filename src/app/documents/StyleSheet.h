// Our own CSS reader: a tokenizer after CSS Syntax Level 3 (comments,
// strings, escapes, url(), numbers and dimensions, nested blocks) and a
// parser into plain data. Nothing a stylesheet holds can become text: a
// comment holding "</style>", "<dt>" or "{" is a comment, an unknown
// at-rule or a broken rule is skipped as CSS skips it. At-rules: @import is
// kept for the reader to load (through its ResourceLoader), @media blocks
// keep their rules with their media list (MediaMatches), @font-face and @page
// keep their declarations, the others are dropped. Blocks nest at most
// kMaxCssNesting deep and a selector has at most kMaxCompounds parts (a
// rule past either is dropped), so no stylesheet recurses without bound.
#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <vector>

namespace app::css {

inline constexpr int kMaxCssNesting = 32;
inline constexpr int kMaxCompounds = 32;

struct Declaration {
    QString property;  // lower case
    QString value;     // as written, comments out, whitespace collapsed
    bool important = false;
    bool hasUrl = false;  // the value names a resource (url(), image(), ...)
};

struct AttributeTest {
    QString name;  // lower case; a namespace prefix is kept as "epub:type"
    enum class Op { Exists, Equals, Includes, DashMatch, Prefix, Suffix, Substring } op = Op::Exists;
    QString value;
    bool ignoreCase = false;
};

// One part of a selector between combinators: "p.note#n1[lang]:first-child".
struct Compound {
    QString tag;  // empty for any
    QString id;
    QStringList classes;
    std::vector<AttributeTest> attributes;
    bool firstChild = false, lastChild = false, root = false, link = false;
    bool never = false;  // a pseudo-class or pseudo-element no document element matches
};

enum class Combinator { Descendant, Child, Adjacent, Sibling };

struct Selector {
    std::vector<Compound> compounds;      // left to right
    std::vector<Combinator> combinators;  // combinators[i] joins compounds[i] and compounds[i + 1]
    int specificity = 0;                  // ids * 1,000,000 + classes * 1,000 + types
};

struct StyleRule {
    std::vector<Selector> selectors;
    std::vector<Declaration> declarations;
    QStringList media;  // the media lists of the @media blocks around it, outermost first
};

struct Import {
    QString url;
    QString media;
};

struct FontFace {
    std::vector<Declaration> declarations;  // src keeps its url()s for the reader
};

struct PageRule {
    QString selector;  // ":first", "" for every page
    std::vector<Declaration> declarations;
};

struct StyleSheet {
    std::vector<Import> imports;  // only those before the first rule count
    std::vector<StyleRule> rules;
    std::vector<FontFace> fontFaces;
    std::vector<PageRule> pages;
};

StyleSheet ParseStyleSheet(QStringView css);

// A style attribute's declarations.
std::vector<Declaration> ParseDeclarations(QStringView css);

// What a media list is tested against. A size of 0 is not known: a query
// on it does not match.
struct MediaContext {
    QString type = QStringLiteral("screen");
    int width = 0, height = 0;  // pixels
};

// A media query list ("screen, print and (max-width: 600px)"); an empty one
// matches everything.
bool MediaMatches(QStringView list, const MediaContext& context);

// The url()s and strings of an src or @import value, in order.
QStringList UrlsOf(QStringView value);

}  // namespace app::css
