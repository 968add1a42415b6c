/*
 * Turns a parsed markup tree and its cascaded styles into the narrower HTML and inline CSS that
 * Qt's rich text reads. WriteEditorHtml builds a Writer, whose Wrapped resolves the inherited
 * style down to the starting node and then walks the children through Node. Node picks the tag to
 * write with KindOf, resolves the element's style against its parent's, and filters attributes and
 * CSS before recursing with the new style. The output string and the visibility flag are the state
 * shared along that walk. Drawings in SVG go another way: SvgDocument writes them out as separate
 * XML, and the page gets a picture in their place.
 */
#include "EditorHtml.h"

#include "ComputedStyle.h"
#include "DocumentLanguages.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace app {

namespace {

// How an element is written. Same keeps its tag, Drop leaves it out with all it contains, and Bare
// writes its children with no tag around them. The others rename it: to div, span, img, s or ul.
enum class Kind { Same, Drop, Bare, Div, Span, Img, Strike, List };

// A tag in none of the lists becomes a span, so the text inside an unknown element still shows.
// The lookup is by exact spelling and relies on the tree's lower-case names.
Kind KindOf(const QString& tag) {
    static const QHash<QString, Kind> kinds = [] {
        QHash<QString, Kind> k;
        for (const char* t :
             {"a",   "address", "b",    "big",   "blockquote", "br",     "caption", "center", "cite",  "code",
              "dd",  "dfn",     "div",  "dl",    "dt",         "em",     "font",    "h1",     "h2",    "h3",
              "h4",  "h5",      "h6",   "hr",    "i",          "kbd",    "li",      "nobr",   "ol",    "p",
              "pre", "s",       "samp", "small", "span",       "strong", "sub",     "sup",    "table", "tbody",
              "td",  "tfoot",   "th",   "thead", "tr",         "tt",     "u",       "ul",     "var"})
            k[t] = Kind::Same;
        // What these hold is not running text of the page. Take "style" out of this list and it
        // would fall back to Span, with its rules written out as text.
        for (const char* t :
             {"head",     "script",   "style",  "title",    "template", "meta",     "link",     "base",
              "param",    "source",   "track",  "noscript", "select",   "datalist", "option",   "optgroup",
              "input",    "textarea", "button", "area",     "iframe",   "noembed",  "noframes", "embed",
              "colgroup", "col",      "frame",  "frameset", "xmp"})
            k[t] = Kind::Drop;
        // The wrappers that belong to a whole page. Wrapped writes the one body there is, so one
        // met further down adds only its style to its children.
        for (const char* t : {"html", "body", "#document"}) k[t] = Kind::Bare;
        for (const char* t : {"section", "article", "aside", "nav", "header", "footer", "main", "figure", "figcaption",
                              "hgroup", "details", "summary", "dialog", "fieldset", "legend", "form"})
            k[t] = Kind::Div;
        k["img"] = Kind::Img;
        k["image"] = Kind::Img;
        k["strike"] = Kind::Strike;
        k["del"] = Kind::Strike;
        k["menu"] = Kind::List;
        k["dir"] = Kind::List;
        return k;
    }();
    return kinds.value(tag, Kind::Span);
}

// Tests an attribute against the tag that will be written, not the source's: a menu is asked about
// as ul and so may keep "type". Neither src nor style is listed because Node writes both itself,
// and letting them through here would give the element a second one.
bool AllowedAttribute(const QString& tag, const QString& name) {
    if (name == u"id" || name == u"dir") return true;
    // The two-letter test stands for h1 to h6; it also matches hr, which is allowed just before it
    // anyway.
    if (name == u"align")
        return tag == u"p" || tag == u"div" || tag == u"td" || tag == u"th" || tag == u"tr" || tag == u"table" ||
               tag == u"img" || tag == u"caption" || tag == u"hr" || (tag.size() == 2 && tag[0] == 'h');
    if (name == u"valign") return tag == u"td" || tag == u"th" || tag == u"tr";
    if (tag == u"a") return name == u"href" || name == u"name";
    if (tag == u"img") return name == u"width" || name == u"height" || name == u"alt";
    if (tag == u"table")
        return name == u"border" || name == u"cellpadding" || name == u"cellspacing" || name == u"width" ||
               name == u"bgcolor";
    if (tag == u"td" || tag == u"th")
        return name == u"colspan" || name == u"rowspan" || name == u"width" || name == u"height" ||
               name == u"bgcolor" || name == u"nowrap";
    if (tag == u"tr") return name == u"bgcolor";
    if (tag == u"font") return name == u"face" || name == u"size" || name == u"color";
    if (tag == u"ol") return name == u"start" || name == u"type";
    if (tag == u"ul") return name == u"type";
    if (tag == u"hr") return name == u"width";
    return false;
}

// Properties that belong to one box and are not inherited by the text in it. EditorStyle leaves
// them out when box is false, as for the div Wrapped opens again after each cut: a top margin or a
// page break there would be repeated at every piece.
bool IsBoxProperty(const QString& p) {
    return p.startsWith(QLatin1String("margin")) || p.startsWith(QLatin1String("padding")) ||
           p.startsWith(QLatin1String("border")) || p == u"width" || p == u"height" || p == u"float" ||
           p.startsWith(QLatin1String("page-break")) || p.startsWith(QLatin1String("-qt-block-indent"));
}

// The CSS that may reach the editor; a property missing here is dropped by EditorStyle. Names
// starting with "-qt-" pass as a group, so Qt's own HTML keeps its private properties.
bool KnownProperty(const QString& p) {
    static const QSet<QString> known = {"color",
                                        "background-color",
                                        "background",
                                        "font",
                                        "font-family",
                                        "font-size",
                                        "font-style",
                                        "font-weight",
                                        "font-variant",
                                        "text-decoration",
                                        "text-align",
                                        "text-indent",
                                        "text-transform",
                                        "letter-spacing",
                                        "word-spacing",
                                        "line-height",
                                        "vertical-align",
                                        "white-space",
                                        "margin",
                                        "margin-top",
                                        "margin-right",
                                        "margin-bottom",
                                        "margin-left",
                                        "padding",
                                        "padding-top",
                                        "padding-right",
                                        "padding-bottom",
                                        "padding-left",
                                        "border",
                                        "border-width",
                                        "border-style",
                                        "border-color",
                                        "border-collapse",
                                        "border-top",
                                        "border-right",
                                        "border-bottom",
                                        "border-left",
                                        "border-top-width",
                                        "border-right-width",
                                        "border-bottom-width",
                                        "border-left-width",
                                        "border-top-style",
                                        "border-right-style",
                                        "border-bottom-style",
                                        "border-left-style",
                                        "border-top-color",
                                        "border-right-color",
                                        "border-bottom-color",
                                        "border-left-color",
                                        "width",
                                        "height",
                                        "page-break-before",
                                        "page-break-after",
                                        "list-style",
                                        "list-style-type",
                                        "display",
                                        "float"};
    return known.contains(p) || p.startsWith(QLatin1String("-qt-"));
}

// The colour of a background shorthand ("url(a.png) no-repeat #fff" gives
// "#fff"), or an empty string: the rest of it names pictures or places them.
QString BackgroundColour(const QString& value) {
    // The space after a word is looked at but not consumed, so it can also be the space before the
    // next word. In "url(a.png) center #fff" the url part fails, since "url" is followed by a
    // bracket; "center" matches and is skipped as a placing word; "#fff" is returned.
    static const QRegularExpression colour(
        QStringLiteral(R"((?:^|\s)(#[0-9A-Fa-f]{3,8}|(?:rgb|rgba|hsl|hsla)\([0-9.,%\s]*\)|[A-Za-z]+)(?=\s|$))"));
    static const QSet<QString> placing = {
        "repeat",     "no-repeat",   "repeat-x",    "repeat-y", "space",   "round",   "scroll", "fixed",   "local",
        "center",     "top",         "bottom",      "left",     "right",   "none",    "cover",  "contain", "auto",
        "border-box", "padding-box", "content-box", "text",     "inherit", "initial", "unset"};
    for (auto it = colour.globalMatch(value); it.hasNext();) {
        const QString word = it.next().captured(1);
        if (!placing.contains(word.toLower())) return word;
    }
    return QString();
}

}  // namespace

// Builds the text of a style attribute from declarations, in their order, so that a later one
// still overrides an earlier one. The result is not escaped for HTML: callers do that when they
// put it between quotes. With box false, margins, borders, sizes and page breaks are left out.
QString EditorStyle(const std::vector<css::Declaration>& declarations, bool box) {
    QString style;
    for (const css::Declaration& d : declarations) {
        QString property = d.property;
        QString value = d.value;
        // The newer break properties are renamed to the page-break ones, which has to come before
        // the KnownProperty test because only the old names are listed there. "break-before:
        // recto" becomes "page-break-before:always", while "break-before: column" is dropped, as
        // it asks for no new page.
        if (property == u"break-before" || property == u"break-after") {
            const QString v = value.toLower();
            property = "page-" + property;
            if (v == u"page" || v == u"left" || v == u"right" || v == u"recto" || v == u"verso" || v == u"always")
                value = QStringLiteral("always");
            else if (v != u"avoid" && v != u"avoid-page" && v != u"auto")
                continue;
        }
        if (!KnownProperty(property)) continue;
        if (!box && IsBoxProperty(property)) continue;
        // Tests the value as well as the flag, so a url written in any letter case is caught.
        // "background: url(a.png) #fff" leaves "background-color:#fff;", and a background with no
        // colour in it leaves nothing.
        if (d.hasUrl || value.contains(QLatin1String("url("), Qt::CaseInsensitive)) {
            // A background keeps its colour; anything else naming a resource goes.
            if (property != u"background") continue;
            property = QStringLiteral("background-color");
            value = BackgroundColour(value);
            if (value.isEmpty()) continue;
        }
        if (value.contains('\\')) continue;  // an escape the editor's CSS reader may read otherwise
        if (property == u"font-family") value = DrawnFamily(value, nullptr);
        // Qt's own indent levels (its HTML, a Markdown page's) within the nesting caps.
        if (property == u"-qt-block-indent" || property == u"-qt-list-indent") {
            // Lists count from 1 and blocks from 0, so a list indent of 0 is raised to 1 and a
            // block indent of -3 to 0. A value that is not a whole number drops the declaration.
            const int cap = property == u"-qt-list-indent" ? kMaxListDepth : kMaxBlockDepth;
            bool number = false;
            const int level = value.toInt(&number);
            if (!number) continue;
            value = QString::number(qBound(property == u"-qt-list-indent" ? 1 : 0, level, cap));
        }
        style += property + ':' + value + ';';
    }
    return style;
}

namespace {

// Writes one part of the tree by appending to the caller's string. Everything but the visibility
// flag is held by reference, so a Writer must not outlive the arguments it was made from.
class Writer {
public:
    Writer(const MarkupTree& tree, const Cascade& cascade, const PictureNamer& pictures,
           const EditorHtmlOptions& options, QString& out)
        : tree_(tree), cascade_(cascade), pictures_(pictures), options_(options), out_(out) {}

    // Each child gets the same parent style, passed as const, so what one sibling resolves cannot
    // leak into the next. A negative index ends the chain.
    void Children(int node, const ComputedStyle& style) {
        for (int child = tree_[node].firstChild; child >= 0; child = tree_[child].next) Node(child, style);
    }

    // The way in: writes the contents of the node, inside a div when a wrapper is named and inside
    // body tags too when that wrapper is "body". With an empty wrapper there is no div, no cut and
    // no use of firstStyle.
    void Wrapped(int node, const QString& wrapper) {
        // The root element's and the body's inherited style (sizes,
        // alignment, language) reach every block.
        ComputedStyle top;
        top.language = options_.context.language;
        std::vector<int> chain;
        // Walking up from the node and inserting at the front puts the outermost ancestor first,
        // the order inheritance needs. The walk stops before node 0, so the tree's root adds no
        // style of its own.
        for (int n = node; n > 0; n = tree_[n].parent) chain.insert(chain.begin(), n);
        for (int n : chain) {
            ComputedStyle own;
            // Resolves into a separate object because the parent's style is still being read; it
            // becomes the parent for the next step afterwards.
            ResolveStyle(cascade_.StyleOf(n), tree_[n], top, own, options_.context);
            top = own;
        }
        if (wrapper.isEmpty()) {
            Children(node, top);
            return;
        }
        // The body's style goes on a div inside it, so that the content can
        // be cut into pieces each carrying it (kEditorHtmlCut).
        // The root element's style (books set fonts and colours on html) is
        // inherited through the body, as in a browser.
        std::vector<css::Declaration> declarations;
        if (const int parent = tree_[node].parent; parent > 0 && tree_[parent].tag == u"html")
            declarations = cascade_.StyleOf(parent);
        for (const css::Declaration& d : cascade_.StyleOf(node)) {
            // A property the body sets again is removed and added at the end, not replaced in
            // place, so the body also wins across shorthands. With "font-size: 20px" on html and
            // "font: 12px serif" on body, the body's font comes last and its size holds.
            const auto same = std::find_if(declarations.begin(), declarations.end(),
                                           [&](const css::Declaration& o) { return o.property == d.property; });
            if (same != declarations.end()) declarations.erase(same);
            declarations.push_back(d);
        }
        // Only the returned declarations are wanted here. The computed result is thrown away,
        // since top already holds the one worked out along the whole chain.
        ComputedStyle ignored;
        QString style =
            EditorStyle(ResolveStyle(declarations, tree_[node], ComputedStyle{}, ignored, options_.context), false) +
            BlockStyle(top, false);
        // Opens the second and later pieces. It must be built before firstStyle is added to the
        // style below, or every piece would carry what is meant for the first one.
        const QString open = "<div" + AlignAttribute(top) +
                             (style.isEmpty() ? QString() : " style=\"" + style.toHtmlEscaped() + '"') + '>';
        style += options_.firstStyle;
        const QString first = "<div" + AlignAttribute(top) +
                              (style.isEmpty() ? QString() : " style=\"" + style.toHtmlEscaped() + '"') + '>';
        if (wrapper == u"body") {
            out_ += QStringLiteral("<body");
            if (const QString bgcolor = tree_[node].Attribute(u"bgcolor"); !bgcolor.isEmpty())
                out_ += " bgcolor=\"" + bgcolor.toHtmlEscaped() + '"';
            out_ += '>';
        }
        out_ += first;
        // Where the current piece starts in the output, just after its opening div, so the length
        // compared below counts the characters of its content.
        qsizetype cut = out_.size();
        for (int child = tree_[node].firstChild; child >= 0; child = tree_[child].next) {
            Node(child, top);
            // Only between a block and a paragraph or heading: a cut between
            // inline pieces would split a paragraph, and a piece that starts
            // with a list or table would leave an empty block before it.
            if (out_.size() - cut >= kEditorHtmlCutEvery && !tree_[child].IsText() && IsBlockTag(tree_[child].tag) &&
                StartsWithParagraph(tree_[child].next)) {
                // Closes the div, puts the marker between the two, and opens an equal div, so each
                // piece carries the inherited style by itself. No empty piece can follow the last
                // child, because StartsWithParagraph is false when there is no next node.
                out_ += QStringLiteral("</div>") + kEditorHtmlCut + open;
                cut = out_.size();
            }
        }
        out_ += QStringLiteral("</div>");
        if (wrapper == u"body") out_ += QStringLiteral("</body>");
    }

private:
    // The next element from `node` on, past blank text, is a paragraph or heading.
    bool StartsWithParagraph(int node) const {
        for (; node >= 0; node = tree_[node].next) {
            const MarkupNode& n = tree_[node];
            // Asking for a digit keeps hr from counting as a heading. The first element met
            // decides; only blank text is stepped over.
            if (!n.IsText()) return n.tag == u"p" || (n.tag.size() == 2 && n.tag[0] == 'h' && n.tag[1].isDigit());
            if (!n.text.trimmed().isEmpty()) return false;
        }
        return false;
    }

    // An <svg> that only holds one <image> (a cover page's frame, as
    // pandoc writes it) is that picture: shown as an <img>, known by its
    // own name.
    bool FramesOnePicture(int svg) const {
        // Scans the node array instead of following links, which relies on descendants being
        // stored right after their parent. When the svg has no next sibling the end is the end of
        // the array, and the depth test stops the scan where its subtree does.
        int images = 0;
        const int end = tree_[svg].next >= 0 ? tree_[svg].next : int(tree_.nodes.size());
        for (int i = svg + 1; i < end && tree_[i].depth > tree_[svg].depth; ++i) {
            const QString& tag = tree_[i].tag;
            if (tag.isEmpty() || tag == u"title" || tag == u"desc" || tag == u"g" || tag == u"metadata") continue;
            // Any other element, such as a path, makes it a real drawing, and so does a second
            // image.
            if (tag != u"image" || ++images > 1) return false;
        }
        return images == 1;
    }

    // Left is what Qt does without being told, so it is not written.
    static QString AlignAttribute(const ComputedStyle& style) {
        return style.align.isEmpty() || style.align == u"left" ? QString() : " align=\"" + style.align + '"';
    }

    // What a block of Qt's gets from its computed style: its first line's
    // indent (only where it holds text: Qt gives a div's indent to its first
    // block) and its language.
    static QString BlockStyle(const ComputedStyle& style, bool text) {
        QString css;
        // Rounded to hundredths of a pixel: 12.3456 gives 1235 and then 12.35px.
        if (text && style.indent != 0)
            css += "text-indent:" + QString::number(qRound(style.indent * 100) / 100.0) + "px;";
        // The language travels as the block's user state number, a property Qt's HTML reader takes
        // over into the text block. A negative state means there is none to record.
        if (const int state = LanguageState(style.language); state >= 0)
            css += "-qt-user-state:" + QString::number(state) + ';';
        return css;
    }

    // Looks at direct children only. A div with just paragraphs in it holds no text of its own and
    // so gets no indent, which its first paragraph would otherwise take.
    bool HoldsText(int index) const {
        for (int child = tree_[index].firstChild; child >= 0; child = tree_[child].next)
            if (tree_[child].IsText() && !tree_[child].text.trimmed().isEmpty()) return true;
        return false;
    }

    // Written tags whose alignment and language come from the computed style. Lists, tables and
    // rows are not here, so a table keeps its own align attribute instead.
    static bool IsQtBlock(const QString& tag) {
        static const QSet<QString> blocks = {"p",          "h1",      "h2", "h3", "h4",  "h5",
                                             "h6",         "li",      "dd", "dt", "pre", "address",
                                             "blockquote", "caption", "td", "th", "div", "center"};
        return blocks.contains(tag);
    }

    // Blocks that get the first line's indent without a look at their contents. For the rest of
    // IsQtBlock, such as div, td or blockquote, HoldsText decides.
    static bool IsTextBlock(const QString& tag) {
        static const QSet<QString> text = {"p",  "h1", "h2", "h3", "h4",      "h5",
                                           "h6", "li", "dd", "dt", "address", "caption"};
        return text.contains(tag);
    }

    // The value the cascade gives the property last (the one that wins), or
    // an empty string.
    static QString Winning(const std::vector<css::Declaration>& declarations, QStringView property) {
        // Searches from the back, since later declarations override earlier ones.
        for (auto it = declarations.rbegin(); it != declarations.rend(); ++it)
            if (it->property == property) return it->value.trimmed().toLower();
        return QString();
    }

    // Whether an element below the node is made visible again
    // (`visibility: visible` inside a hidden one).
    bool ShowsAgain(int index) const {
        // Searches to any depth, because visibility can be turned on again far below the element
        // that hid it.
        for (int child = tree_[index].firstChild; child >= 0; child = tree_[child].next) {
            if (tree_[child].IsText()) continue;
            if (Winning(cascade_.StyleOf(child), u"visibility") == u"visible" || ShowsAgain(child)) return true;
        }
        return false;
    }

    // Writes one node and its subtree, or nothing. The tests that leave an element out run before
    // its opening tag is appended, so an early return cannot leave a tag unclosed.
    void Node(int index, const ComputedStyle& parent) {
        const MarkupNode& node = tree_[index];
        if (node.IsText()) {
            if (!invisible_) out_ += node.text.toHtmlEscaped();
            return;
        }
        const Kind kind = KindOf(node.tag);
        if (kind == Kind::Drop || node.HasAttribute(u"hidden") || (options_.hidden && options_.hidden->contains(index)))
            return;
        // The drawing is handed over as a document of its own and shown under the name that comes
        // back; an empty name shows nothing. Without a drawing callback, or when the svg only
        // frames a picture, it goes on as a span and the image inside becomes an img.
        if (node.tag == u"svg" && options_.drawing && !FramesOnePicture(index)) {
            const QString name = options_.drawing(SvgDocument(tree_, index));
            if (!name.isEmpty()) out_ += "<img src=\"" + name.toHtmlEscaped() + "\">";
            return;
        }
        if (kind == Kind::Bare) {
            ComputedStyle own;
            ResolveStyle(cascade_.StyleOf(index), node, parent, own, options_.context);
            Children(index, own);
            return;
        }
        const std::vector<css::Declaration> cascaded = cascade_.StyleOf(index);
        // Nothing inside can undo display: none, so unlike visibility this needs no look further
        // down.
        if (Winning(cascaded, u"display") == u"none") return;
        // Hidden text is not drawn: a hidden element is left out as with
        // display: none, unless something inside it is made visible again,
        // which keeps the blocks around it (and hides their own text).
        const QString visibility = Winning(cascaded, u"visibility");
        const bool hidden = visibility == u"hidden" || visibility == u"collapse";
        // Asked only on entering hidden content. Once inside a kept element, hidden descendants
        // still write their tags, and just their text and pictures are left out.
        if (hidden && !invisible_ && !ShowsAgain(index)) return;
        // Puts the flag back on whichever return is taken. It must be set up before the flag is
        // changed below, as it copies the old value; otherwise siblings of a hidden element would
        // vanish as well.
        struct Visibility {
            bool& invisible;
            bool was;
            ~Visibility() { invisible = was; }
        } restore{invisible_, invisible_};
        // An element that sets no visibility changes nothing here and so inherits its parent's.
        if (hidden) invisible_ = true;
        if (visibility == u"visible") invisible_ = false;
        if (invisible_ && kind == Kind::Img) return;
        ComputedStyle own;
        const std::vector<css::Declaration> declarations = ResolveStyle(cascaded, node, parent, own, options_.context);
        QString tag = kind == Kind::Div      ? QStringLiteral("div")
                      : kind == Kind::Span   ? QStringLiteral("span")
                      : kind == Kind::Strike ? QStringLiteral("s")
                      : kind == Kind::List   ? QStringLiteral("ul")
                      : kind == Kind::Img    ? QStringLiteral("img")
                                             : node.tag;
        QString attributes;
        if (kind == Kind::Img) {
            // An SVG image names its file in xlink:href or href, never read from src; an img falls
            // back to those two when its src is empty.
            QString source = node.tag == u"img" ? node.Attribute(u"src") : QString();
            if (source.isEmpty()) source = node.Attribute(u"xlink:href");
            if (source.isEmpty()) source = node.Attribute(u"href");
            const QString name = source.isEmpty() ? QString() : pictures_(source);
            // A picture that gets no name is left out whole, its alt text included.
            if (name.isEmpty()) return;
            attributes += " src=\"" + name.toHtmlEscaped() + '"';
        }
        const bool block = IsQtBlock(tag);
        // Qt spreads the letters of a line of one word when it justifies:
        // a heading broken in a short line, or pre-formatted text, stays left.
        if (block && own.align == u"justify" &&
            (tag == u"pre" || (tag.size() == 2 && tag[0] == 'h') || own.preformatted))
            own.align = QStringLiteral("left");
        if (block) attributes += AlignAttribute(own);
        for (const auto& [key, value] : node.attributes) {
            // The computed alignment was written above, so the element's own align attribute is
            // skipped on blocks to avoid having it twice.
            if (!AllowedAttribute(tag, key) || (block && key == u"align")) continue;
            if (key == u"href" && (value.startsWith(QLatin1String("javascript:"), Qt::CaseInsensitive) ||
                                   value.startsWith(QLatin1String("data:"), Qt::CaseInsensitive)))
                continue;
            attributes += ' ' + key + "=\"" + value.toHtmlEscaped() + '"';
        }
        QString style = EditorStyle(declarations);
        // Comes after the declarations, so that the computed indent overrides a text-indent among
        // them.
        if (block) style += BlockStyle(own, IsTextBlock(tag) || HoldsText(index));
        if (!style.isEmpty()) attributes += " style=\"" + style.toHtmlEscaped() + '"';
        out_ += '<' + tag + attributes + '>';
        // These have no closing tag in HTML, and whatever the tree holds below them is not
        // written.
        if (tag == u"img" || tag == u"br" || tag == u"hr") return;
        Children(index, own);
        out_ += "</" + tag + '>';
    }

    const MarkupTree& tree_;
    const Cascade& cascade_;
    const PictureNamer& pictures_;
    const EditorHtmlOptions& options_;
    QString& out_;
    bool invisible_ = false;  // inside an element styled visibility: hidden
};

}  // namespace

namespace {

// SVG's names in their own case; the tree keeps every name in lower case.
QString SvgName(const QString& name) {
    static const QHash<QString, QString> names = [] {
        QHash<QString, QString> n;
        // SVG read as XML is case-sensitive: a "viewbox" would be ignored and the drawing lose its
        // scale. Element and attribute names share this one table, and a name not in it is used as
        // it stands.
        for (const char* each : {"viewBox",
                                 "preserveAspectRatio",
                                 "linearGradient",
                                 "radialGradient",
                                 "clipPath",
                                 "clipPathUnits",
                                 "gradientUnits",
                                 "gradientTransform",
                                 "patternUnits",
                                 "patternTransform",
                                 "patternContentUnits",
                                 "spreadMethod",
                                 "textPath",
                                 "startOffset",
                                 "textLength",
                                 "lengthAdjust",
                                 "foreignObject",
                                 "maskUnits",
                                 "maskContentUnits",
                                 "markerWidth",
                                 "markerHeight",
                                 "markerUnits",
                                 "refX",
                                 "refY",
                                 "pathLength",
                                 "stdDeviation",
                                 "feGaussianBlur",
                                 "feOffset",
                                 "feBlend",
                                 "feColorMatrix",
                                 "feFlood",
                                 "feComposite",
                                 "feMerge",
                                 "feMergeNode",
                                 "primitiveUnits",
                                 "filterUnits",
                                 "baseProfile",
                                 "xlink:href",
                                 "xml:space",
                                 "altGlyph"})
            n.insert(QString::fromLatin1(each).toLower(), QString::fromLatin1(each));
        return n;
    }();
    return names.value(name, name);
}

// Writes the subtree as XML, with every element closed by an end tag. It applies none of the
// filters Node does.
void WriteSvg(const MarkupTree& tree, int index, QString& out) {
    const MarkupNode& node = tree[index];
    if (node.IsText()) {
        out += node.text.toHtmlEscaped();
        return;
    }
    out += '<' + SvgName(node.tag);
    // Set once the element turns out to declare its namespace. An svg inside HTML need not, but a
    // standalone one must, and declaring it twice would be malformed XML.
    bool spaced = false;
    for (const auto& [key, value] : node.attributes) {
        out += ' ' + SvgName(key) + "=\"" + value.toHtmlEscaped() + '"';
        spaced = spaced || key == u"xmlns";
    }
    if (node.tag == u"svg" && !spaced) out += QStringLiteral(" xmlns=\"http://www.w3.org/2000/svg\"");
    // The xlink prefix needs its own declaration, or an xlink:href further down would use an
    // undeclared prefix.
    if (node.tag == u"svg" && !node.HasAttribute(u"xmlns:xlink"))
        out += QStringLiteral(" xmlns:xlink=\"http://www.w3.org/1999/xlink\"");
    out += '>';
    for (int child = node.firstChild; child >= 0; child = tree[child].next) WriteSvg(tree, child, out);
    out += "</" + SvgName(node.tag) + '>';
}

}  // namespace

// There is no XML declaration in front; a reader then assumes UTF-8, which is what is returned.
QByteArray SvgDocument(const MarkupTree& tree, int node) {
    QString out;
    WriteSvg(tree, node, out);
    return out.toUtf8();
}

// Appends to out and does not clear it. The Writer lives just for this call, so each call starts
// with visible text.
void WriteEditorHtml(const MarkupTree& tree, const Cascade& cascade, int node, const QString& wrapper,
                     const PictureNamer& pictures, QString& out, const EditorHtmlOptions& options) {
    Writer(tree, cascade, pictures, options, out).Wrapped(node, wrapper);
}

}  // namespace app
