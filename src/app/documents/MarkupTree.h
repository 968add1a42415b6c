// Our own tolerant HTML and XHTML reader: one linear pass from text to an
// element tree, never an error. Comments, doctypes and processing
// instructions are dropped; CDATA is text; the HTML named entities and
// numeric references are decoded (no others: an entity a document type
// declares is left as it is written, so no entity can expand). Elements close
// as a browser closes them where a page leaves them open.
//
// The tree is bounded, whatever the page holds (the numbers are in
// README.md): elements nest at most kMaxElementDepth deep, tables
// kMaxTableDepth, lists kMaxListDepth and other blocks kMaxBlockDepth; what
// is deeper is read as plain paragraphs (a table's rows as paragraphs of
// cells apart by tabs, a list's items as paragraphs), so no text is lost and
// nothing later can recurse or lay out without bound. An element keeps at
// most kMaxAttributes attributes (the first ones).
#pragma once

#include <QString>
#include <QStringView>

#include <utility>
#include <vector>

namespace app {

inline constexpr int kMaxElementDepth = 200;
inline constexpr int kMaxTableDepth = 4;
inline constexpr int kMaxListDepth = 16;
inline constexpr int kMaxBlockDepth = 32;
inline constexpr int kMaxAttributes = 64;

struct MarkupNode {
    QString tag;                                          // lower case; empty for a text node
    QString text;                                         // a text node's text, decoded
    std::vector<std::pair<QString, QString>> attributes;  // names lower case, values decoded
    int parent = -1;
    int firstChild = -1, lastChild = -1;
    int previous = -1, next = -1;  // siblings
    int depth = 0;                 // the root is 0

    bool IsText() const { return tag.isEmpty(); }
    // The attribute's value, or a null string.
    QString Attribute(QStringView name) const;
    bool HasAttribute(QStringView name) const;
};

struct MarkupTree {
    std::vector<MarkupNode> nodes;  // nodes[0] is the root, "#document"
    bool flattened = false;         // something was nested beyond the caps

    const MarkupNode& operator[](int index) const { return nodes[size_t(index)]; }
    // The first element of that name in document order, or -1.
    int Find(QStringView tag) const;
    // The text of a node and all below it.
    QString TextOf(int index) const;
};

// xml: an XHTML document (a self-closing tag closes any element, and
// script and style may hold CDATA sections).
MarkupTree ParseMarkup(QStringView text, bool xml);

// Elements that are blocks in HTML (p, div, h1, li, table, section, ...).
bool IsBlockTag(QStringView tag);

}  // namespace app
