// The readers' own markup tree, stylesheets and cascade, the one resource
// loader, pictures by their declared size, and deep books through the page
// engine: without the windows.
#include "documents/BookMarkup.h"
#include "documents/Cascade.h"
#include "documents/DocumentImages.h"
#include "documents/DocumentWarnings.h"
#include "documents/Documents.h"
#include "documents/EditorHtml.h"
#include "documents/FileIO.h"
#include "documents/HtmlReader.h"
#include "documents/MarkupTree.h"
#include "documents/ResourceLoader.h"
#include "documents/StyleSheet.h"
#include "documents/ZipArchive.h"
#include "pages/PageEngine.h"
#include "shared/SealedDocument.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

// PAGELUX_FIXTURES has to be a string literal defined by the build, since it is joined to "/"
// before compilation. The name is relative to that folder.
QString Fixture(const QString& name) { return QStringLiteral(PAGELUX_FIXTURES "/") + name; }

// Makes the missing parent folders, then replaces the whole content of the file. It gives the path
// back so a call can sit inside Load(), or a null string when the file cannot be opened. An
// existing file is truncated in place and not replaced by a new one, so a descriptor already open
// on it sees the new bytes; fileChangedWhileReadIsRefused depends on that.
QString Write(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return QString();
    file.write(bytes);
    return path;
}

// A PNG chunk's CRC, big-endian.
QByteArray Crc32(const QByteArray& data) {
    // The register starts at all ones and is inverted at the end, as CRC-32 asks. It works bit by
    // bit without a table, which is fast enough for the 17 bytes it is given here.
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : data) {
        crc ^= quint8(c);
        // The inner subtraction gives all ones when the low bit is set and zero when it is not, so
        // the polynomial is mixed in or left out without a branch.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    crc = ~crc;
    const char bytes[] = {char(crc >> 24), char(crc >> 16), char(crc >> 8), char(crc)};
    // The length is given because the array has no terminator and any of the four bytes may be
    // zero.
    return QByteArray(bytes, 4);
}

// Encodes a plain red picture in memory. The loader test compares a loaded file with a fresh
// Png(3, 2), so equal sizes have to give equal bytes.
QByteArray Png(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The tree as HTML again, elements and text only: what the tests compare.
QString Outline(const app::MarkupTree& tree, int node = 0) {
    // Node 0 is the root, so its own tag is not written and the result starts with its children.
    // Text is escaped so that a literal angle bracket differs from an element: the text 1 < 2
    // comes out as 1 &lt; 2. It recurses once per level, so it suits the short markup of
    // markupTree and not the 10,000-level trees.
    QString out;
    for (int child = tree[node].firstChild; child >= 0; child = tree[child].next) {
        const app::MarkupNode& n = tree[child];
        if (n.IsText())
            out += n.text.toHtmlEscaped();
        else
            out += "<" + n.tag + ">" + Outline(tree, child) + "</" + n.tag + ">";
    }
    return out;
}

// Warnings given while it lives, as (identity, subject).
struct CapturedWarnings {
    // In order of arrival, repeats included, so tests can check how many warnings were given as
    // well as which.
    QList<std::pair<app::Warning, QString>> list;
    // The sink that was set before, put back by the destructor.
    app::WarningSink old;
    CapturedWarnings() {
        // The sink holds this object's address, so the object has to stay where it was built.
        // Nested captures work as long as they end in reverse order, which locals do.
        old = app::SetWarningSink([this](app::Warning w, const QString& s) { list.append({w, s}); });
    }
    ~CapturedWarnings() { app::SetWarningSink(std::move(old)); }
    // Looks at the identity only. A test that cares about the subject or the count reads the list
    // itself.
    bool Has(app::Warning w) const {
        return std::any_of(list.begin(), list.end(), [&](const auto& p) { return p.first == w; });
    }
};

// An EPUB of one spine document per chapter (XHTML), with more entries.
QByteArray Epub(const QStringList& chapters, const QList<std::pair<QString, QByteArray>>& extra = {}) {
    // libzip is given a path here, so the book is built as a real file and read back into memory.
    // The folder goes when the function returns, after the bytes have been read.
    QTemporaryDir dir;
    const QByteArray path = dir.filePath("book.epub").toLocal8Bit();
    int error = 0;
    zip_t* zip = zip_open(path.constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    std::vector<QByteArray> keep;  // libzip reads the buffers at close
    auto add = [&](const QString& name, const QByteArray& data) {
        keep.push_back(data);
        // The final 0 tells libzip not to free the buffer. The bytes stay owned by keep, which
        // therefore has to outlive zip_close.
        zip_source_t* source = zip_source_buffer(zip, keep.back().constData(), zip_uint64_t(keep.back().size()), 0);
        const zip_int64_t index = zip_file_add(zip, name.toUtf8().constData(), source, ZIP_FL_OVERWRITE);
        // The EPUB container format wants mimetype as the first entry and uncompressed, hence this
        // exception and the order of the add calls.
        if (name == "mimetype") zip_set_file_compression(zip, zip_uint64_t(index), ZIP_CM_STORE, 0);
    };
    // The three more are mimetype, container.xml and content.opf.
    keep.reserve(size_t(chapters.size() + extra.size() + 3));
    add("mimetype", "application/epub+zip");
    add("META-INF/container.xml",
        "<container><rootfiles><rootfile full-path='OEBPS/content.opf'/></rootfiles></container>");
    QString manifest, spine;
    for (int i = 0; i < chapters.size(); ++i) {
        // The item id, the file name and the spine reference share one number: chapter 0 is c0 in
        // the spine and OEBPS/c0.xhtml in the archive. The spine follows the order of the list.
        manifest += QString("<item id='c%1' href='c%1.xhtml' media-type='application/xhtml+xml'/>").arg(i);
        spine += QString("<itemref idref='c%1'/>").arg(i);
    }
    add("OEBPS/content.opf",
        ("<package><manifest>" + manifest + "</manifest><spine>" + spine + "</spine></package>").toUtf8());
    for (int i = 0; i < chapters.size(); ++i) add(QString("OEBPS/c%1.xhtml").arg(i), chapters[i].toUtf8());
    // Extra names are relative to OEBPS, the folder of the chapters, so a chapter can refer to
    // "style.css" or "a.png" directly.
    for (const auto& [name, data] : extra) add("OEBPS/" + name, data);
    // The archive is written at this point and not by the add calls, so the file can only be read
    // after it.
    zip_close(zip);
    return app::ReadFileBytes(QString::fromLocal8Bit(path));
}

// Both arguments go in unescaped: head can carry a link or a style element, and body has to be
// markup already.
QString Xhtml(const QString& body, const QString& head = QString()) {
    return "<?xml version='1.0' encoding='utf-8'?><html xmlns='http://www.w3.org/1999/xhtml'><head><title>t</title>" +
           head + "</head><body>" + body + "</body></html>";
}

// The caller's markup becomes the content of the single body element, so it brings its own
// sections. The l prefix is bound for links, as FB2 files do.
QString Fb2(const QString& body) {
    return "<?xml version='1.0' encoding='utf-8'?><FictionBook xmlns='http://www.gribuser.ru/xml/fictionbook/2.0' "
           "xmlns:l='http://www.w3.org/1999/xlink'><description><title-info><book-title>T</book-title>"
           "</title-info></description><body>" +
           body + "</body></FictionBook>";
}

// Every page of the document at the size, as the page engine draws it.
std::vector<QImage> Pages(const QTextDocument& document, QSize size = QSize(240, 320)) {
    // The engine works on its own copy, so the caller's document is not laid out again and can be
    // used afterwards. copy() gives each picture its own pixels, so drawing the next page cannot
    // alter one already kept.
    PageEngine engine(SealedDocument::CopyOf(document), PageLook::Editor(), size);
    std::vector<QImage> pages;
    for (int i = 0; i < engine.PageCount(); ++i) pages.push_back(engine.Render(i).copy());
    return pages;
}

std::unique_ptr<QTextDocument> Load(const QString& path) {
    // A sealed document, so nothing a book names can be fetched by Qt itself while the test lays
    // it out. The font is set before loading, in the same order as in sealedCopyGivesTheSamePages.
    auto document = std::make_unique<SealedDocument>();
    document->setDefaultFont(PageLook::Editor().DefaultFont);
    app::LoadDocument(*document, path);
    return document;
}

}  // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// one named before the suffix. The temporary folder is one for the whole run, so files outlive a
// row. Tests that write files use their own names below it to keep out of each other's way.
class DocumentTests : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

private slots:
    // ---- the markup tree -------------------------------------------------------------

    void markupTree_data() {
        // The outline column is in the form Outline writes, with each end tag spelled out and text
        // escaped. The xml column chooses the XHTML rules, where CDATA sections and self-closing
        // tags count.
        QTest::addColumn<QString>("markup");
        QTest::addColumn<bool>("xml");
        QTest::addColumn<QString>("outline");
        QTest::newRow("a block ends a paragraph") << "<p>a<div>b</div>" << false << "<p>a</p><div>b</div>";
        // The heading ends the paragraph although a bold element is still open in between. The
        // bold ends with the paragraph and is not opened again inside the heading.
        QTest::newRow("through inline elements") << "<p><b>a<h1>b</h1>" << false << "<p><b>a</b></p><h1>b</h1>";
        QTest::newRow("an item ends an item") << "<ul><li>a<li>b</ul>c" << false << "<ul><li>a</li><li>b</li></ul>c";
        QTest::newRow("cells and rows") << "<table><tr><td>a<td>b<tr><td>c</table>" << false
                                        << "<table><tr><td>a</td><td>b</td></tr><tr><td>c</td></tr></table>";
        // Tags inside a style element are plain characters until its end tag, even behind a CSS
        // comment mark. They show up escaped in the outline because they are text there.
        QTest::newRow("style is text up to its end tag") << "<style>p{}</p><b>/* x */</style><p>y" << false
                                                         << "<style>p{}&lt;/p&gt;&lt;b&gt;/* x */</style><p>y</p>";
        QTest::newRow("comments and doctypes")
            << "<!DOCTYPE html><!-- <p>no</p> --><?pi x?><p>yes" << false << "<p>yes</p>";
        QTest::newRow("an open comment hides the rest") << "<p>a<!-- b <p>c" << false << "<p>a</p>";
        // References are not decoded inside CDATA. The five characters &amp; stay as they are, and
        // Outline escapes their ampersand once more.
        QTest::newRow("cdata is text") << "<p><![CDATA[<b>&amp;]]></p>" << true << "<p>&lt;b&gt;&amp;amp;</p>";
        // Inside CDATA the end tag is only text, so the element closes at the one after the
        // section. Without this rule " b{}" would spill into the page.
        QTest::newRow("cdata keeps a style open") << "<style><![CDATA[a{} </style> b{}]]></style><p>z" << true
                                                  << "<style>a{} &lt;/style&gt; b{}</style><p>z</p>";
        // 233 and xE9 are the same letter in decimal and hexadecimal. An unknown name stays as
        // typed, while zero and 99999999, which is above the last code point 0x10FFFF, become the
        // replacement character. The last reference is read without its semicolon.
        QTest::newRow("references") << "<p>&amp;&lt;&eacute;&#233;&#xE9;&#x1F600;&bogus;&#0;&#99999999;&amp</p>"
                                    << false << QString::fromUtf8("<p>&amp;&lt;ééé😀&amp;bogus;\uFFFD\uFFFD&amp;</p>");
        QTest::newRow("self-closing tags") << "<div/><p>a</p><br/>" << true << "<div></div><p>a</p><br></br>";
        QTest::newRow("stray end tags") << "</b><p>a</i>b</p>" << false << "<p>ab</p>";
        // The end tag inside the cell has no div to close within that table, so it is ignored. If
        // it reached the outer div, the table would end early and "x" would lose its cell.
        QTest::newRow("an end tag does not leave its cell")
            << "<div><table><tr><td></div>x</td></tr></table>y</div>" << false
            << "<div><table><tr><td>x</td></tr></table>y</div>";
        // The input ends inside the attribute value, yet the element is still made and the text
        // before it kept.
        QTest::newRow("a broken tag at the end") << "<p>a<b class='x" << false << "<p>a<b></b></p>";
        // An angle bracket opens a tag only when something like a name follows. Before a space, a
        // digit or a closing bracket it remains text.
        QTest::newRow("a lone angle bracket") << "<p>1 < 2 <3 <> x</p>" << false << "<p>1 &lt; 2 &lt;3 &lt;&gt; x</p>";
    }
    void markupTree() {
        QFETCH(QString, markup);
        QFETCH(bool, xml);
        QFETCH(QString, outline);
        QCOMPARE(Outline(app::ParseMarkup(markup, xml)), outline);
    }

    void attributes() {
        // The first part mixes the ways to write an attribute: bare, in either quote, without a
        // value, with spaces round the sign, and a stray "=x". The hundred after it push the tag
        // over the cap.
        QString tag = "<p a=1 b='two' c=\"th&amp;ree\" a=dup d e = 5 =x";
        for (int i = 0; i < 100; ++i) tag += QString(" x%1=%1").arg(i);
        const app::MarkupTree tree = app::ParseMarkup(tag + ">text</p>", false);
        const app::MarkupNode& p = tree[tree.Find(u"p")];
        // The cap keeps the first attributes and drops the rest, which is why a to e can be
        // checked below and x99, the last one written, is gone.
        QCOMPARE(int(p.attributes.size()), app::kMaxAttributes);
        QCOMPARE(p.Attribute(u"a"), QString("1"));  // the first of two wins
        QCOMPARE(p.Attribute(u"b"), QString("two"));
        QCOMPARE(p.Attribute(u"c"), QString("th&ree"));
        // An attribute without a value still counts as present, which Attribute() alone might not
        // show.
        QVERIFY(p.HasAttribute(u"d"));
        QCOMPARE(p.Attribute(u"e"), QString("5"));
        QVERIFY(!p.HasAttribute(u"x99"));
        // Text of the whole tree from the root, so none of the attributes has leaked into it.
        QCOMPARE(tree.TextOf(0), QString("text"));
    }

    // 10,000 levels of each kind of nesting: the tree stays within its caps
    // and keeps every word.
    void nestingIsBounded_data() {
        QTest::addColumn<QString>("open");
        QTest::addColumn<QString>("close");
        QTest::addColumn<bool>("deep");  // false: the page's own implied ends keep it shallow
        QTest::newRow("div") << "<div>"
                             << "</div>" << true;
        QTest::newRow("span") << "<span>"
                              << "</span>" << true;
        QTest::newRow("blockquote") << "<blockquote>w "
                                    << "</blockquote>" << true;
        QTest::newRow("table") << "<table><tr><td>w "
                               << "</td></tr></table>" << true;
        QTest::newRow("table without ends") << "<table><tr><td>w "
                                            << "" << true;
        QTest::newRow("list") << "<ul><li>w "
                              << "</li></ul>" << true;
        QTest::newRow("definitions") << "<dl><dd>w "
                                     << "</dd></dl>" << true;
        QTest::newRow("mixed") << "<div><table><tr><td><ul><li><span><b>w "
                               << "</b></span></li></ul></td></tr></table></div>" << true;
        // A new paragraph ends the open one together with the span inside it. Each round therefore
        // adds a sibling to the outermost span and not a level, and no cap is reached.
        QTest::newRow("unclosed paragraphs in spans") << "<span><p>w "
                                                      << "" << false;
    }
    void nestingIsBounded() {
        QFETCH(QString, open);
        QFETCH(QString, close);
        QFETCH(bool, deep);
        // The last paragraph shows that the parser finds its way back out after the ends, or after
        // their absence.
        const QString markup = open.repeated(10000) + "deepest" + close.repeated(10000) + "<p>after</p>";
        const app::MarkupTree tree = app::ParseMarkup(markup, false);
        // The flag has to report whether a cap was applied: set for the rows that really nest,
        // clear for the row kept shallow by implied ends.
        QCOMPARE(tree.flattened, deep);
        int deepest = 0;
        for (size_t i = 0; i < tree.nodes.size(); ++i) {
            deepest = std::max(deepest, tree.nodes[i].depth);
            int tables = 0, lists = 0;
            // Climbs from the node to the root by parent links, counting the node itself. The root
            // at index 0 is left out. The rows open only ul and dl lists, so these two tags are
            // enough.
            for (int at = int(i); at > 0; at = tree[at].parent) {
                tables += tree[at].tag == u"table";
                lists += tree[at].tag == u"ul" || tree[at].tag == u"dl";
            }
            QVERIFY(tables <= app::kMaxTableDepth);
            QVERIFY(lists <= app::kMaxListDepth);
        }
        QVERIFY2(deepest <= app::kMaxElementDepth + 2, qPrintable(QString::number(deepest)));
        const QString text = tree.TextOf(0);
        QVERIFY(text.contains("deepest"));
        QVERIFY(text.contains("after"));
        // One word per level, so 10,000 shows that flattening neither dropped nor doubled any
        // text. Rows without the word, such as div and span, expect 0.
        QCOMPARE(text.count("w "), open.contains("w ") ? 10000 : 0);
    }

    // ---- stylesheets and the cascade --------------------------------------------------

    // The style the element with id "t" is given, as the editor receives it.
    void cascade_data() {
        // The style column is the exact text from EditorStyle, so the order of the declarations
        // matters as well as their values. An empty string means that no declaration reached the
        // element.
        QTest::addColumn<QString>("css");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("style");
        const QString p = "<p id=t class=c>x</p>";
        QTest::newRow("comments holding markup and braces")
            << "/* </style><dt>{ */ p { color: red } /* } */" << p << "color:red;";
        // The closing brace belongs to the string. If it ended the block, the second rule would be
        // misread and the colour lost.
        QTest::newRow("braces in strings")
            << "p { font-family: \"a}b\" } p { color: blue }" << p << "font-family:\"a}b\";color:blue;";
        // A class name that starts with a digit has to be escaped in CSS. \31 is the code of "1",
        // the space ends the escape, and the 0 follows, which gives the class 10.
        QTest::newRow("escapes") << ".\\31 0 { color: red }"
                                 << "<p id=t class=10>x</p>"
                                 << "color:red;";
        // The whole at-rule is skipped by matching its nested braces, so reading resumes at the
        // right place for the next rule.
        QTest::newRow("unknown at-rule with blocks")
            << "@keyframes k { from { color: red } to { color: red } } p { color: green }" << p << "color:green;";
        // One matching type in a comma list is enough, and "print" alone does not match.
        QTest::newRow("media types") << "@media print { p { color: red } } @media screen, print { p { color: blue } }"
                                     << p << "color:blue;";
        // The cascade below is built without a page, so a condition on width has nothing to
        // compare with and its rule is left out.
        QTest::newRow("media features wait for a page size")
            << "@media (max-width: 600px) { p { color: red } }" << p << "";
        QTest::newRow("font-face and page stay out")
            << "@font-face { font-family: X; src: url(x.ttf) } @page :first { margin: 1in } p { color: navy }" << p
            << "color:navy;";
        // The id beats the class, and the class the plain tag, although the id's rule comes first
        // in the sheet.
        QTest::newRow("specificity") << "#t { color: red } p.c { color: blue } p { color: green }" << p << "color:red;";
        QTest::newRow("order") << "p { color: red } p { color: blue }" << p << "color:blue;";
        // An important declaration wins even over a more specific selector that comes later.
        QTest::newRow("important") << "p { color: red !important } #t { color: blue }" << p << "color:red;";
        // The inline colour replaces only the sheet's colour. The font style stays, and the colour
        // keeps its place at the front.
        QTest::newRow("inline style") << "p { color: red; font-style: italic }"
                                      << "<p id=t style='color: blue'>x</p>"
                                      << "color:blue;font-style:italic;";
        // The space between the paragraphs is a text node and does not count: adjacency looks at
        // elements only.
        QTest::newRow("adjacent sibling") << "p + p { text-indent: 2em }"
                                          << "<p>a</p> <p id=t>b</p>"
                                          << "text-indent:2em;";
        // The empty div stands between the two, so "+" fails here. The next row has the same body
        // and "~" accepts it.
        QTest::newRow("not adjacent") << "h1 + p { text-indent: 2em }"
                                      << "<h1>a</h1><div></div><p id=t>b</p>"
                                      << "";
        QTest::newRow("general sibling") << "h1 ~ p { color: red }"
                                         << "<h1>a</h1><div></div><p id=t>b</p>"
                                         << "color:red;";
        // The paragraph is somewhere inside the div, so the first rule applies. Its parent is the
        // section and not the body, so the child rule does not, although it comes later.
        QTest::newRow("descendant and child") << "div p { color: red } body > p { color: blue }"
                                              << "<div><section><p id=t>x</p></section></div>"
                                              << "color:red;";
        // The namespace form epub|type finds the attribute written epub:type. "~=" matches one
        // word of a list, and "|=" matches "en" itself or "en-" with something after it.
        QTest::newRow("attributes") << "[epub|type~=\"footnote\"] { font-size: 10px } p[lang|=en] { color: red }"
                                    << "<p id=t epub:type='x footnote' lang=en-GB>x</p>"
                                    << "font-size:10px;color:red;";
        QTest::newRow("first child") << "p:first-child { color: red } p:last-child { font-weight: bold }"
                                     << "<div><p id=t>x</p><p>y</p></div>"
                                     << "color:red;";
        QTest::newRow("pseudo-elements never match")
            << "p::first-letter { color: red } p:hover { color: red }" << p << "";
        // One bad selector makes the whole list invalid, so the good "p" beside it does not bring
        // in the red.
        QTest::newRow("an invalid selector drops its rule")
            << "p..x, p { color: red } p { color: blue }" << p << "color:blue;";
        // The shorthand is cut down to its colour. The declarations that hold nothing but an
        // address go altogether.
        QTest::newRow("resources dropped, colour kept")
            << "p { background: url(/etc/passwd) #fff; background-image: url(x.png); list-style-image: url(y) }" << p
            << "background-color:#fff;";
        // The newer break properties are translated to the older page-break names that Qt's rich
        // text reads, with "page" becoming "always".
        QTest::newRow("breaks") << "p { break-before: page; break-after: avoid }" << p
                                << "page-break-before:always;page-break-after:avoid;";
        QTest::newRow("unknown properties") << "p { -webkit-x: 1; content: 'x'; color: red }" << p << "color:red;";
        // The braces balance, so all of it is a single unusable rule, and the one after it still
        // has to be read.
        QTest::newRow("10,000 nested blocks")
            << "a" + QString("{").repeated(10000) + QString("}").repeated(10000) + " p { color: red }" << p
            << "color:red;";
        // The blocks never close before the input ends. That must not cost the complete rule in
        // front of them.
        QTest::newRow("10,000 unclosed blocks")
            << "p { color: red } a" + QString("{ b ").repeated(10000) << p << "color:red;";
        // The long selector ends in div and could not match the paragraph anyway. The row checks
        // that the parser gets past it and reads the rule behind it.
        QTest::newRow("a long selector") << "p" + QString(" div").repeated(1000) + " { color: red } p { color: blue }"
                                         << p << "color:blue;";
    }
    void cascade() {
        QFETCH(QString, css);
        QFETCH(QString, body);
        QFETCH(QString, style);
        // The body element is written out so that selectors such as "body > p" have a real parent
        // to match.
        const app::MarkupTree tree = app::ParseMarkup("<html><body>" + body + "</body></html>", false);
        const app::css::StyleSheet sheet = app::css::ParseStyleSheet(css);
        const app::Cascade cascade(tree, {&sheet});
        int target = -1;
        for (int i = 0; i < int(tree.nodes.size()); ++i)
            if (tree[i].Attribute(u"id") == u"t") target = i;
        // Without this check a row lacking the id would ask for the style of node -1.
        QVERIFY(target >= 0);
        QCOMPARE(app::EditorStyle(cascade.StyleOf(target)), style);
    }

    void atRulesAreKept() {
        // Reads at-rules in one sheet and checks which are kept: the charset is no import, and an
        // import counts only before the first ordinary rule.
        const app::css::StyleSheet sheet = app::css::ParseStyleSheet(QStringLiteral(
            "@charset 'utf-8'; @import url(\"a.css\") print; @import 'b.css'; @font-face { font-family: 'F'; "
            "src: url(f.otf) format('opentype'), local('G') } p {} @import 'late.css'; @page { margin: 0 }"));
        QCOMPARE(int(sheet.imports.size()), 2);  // one after a rule does not count
        QCOMPARE(sheet.imports[0].url, QString("a.css"));
        QCOMPARE(sheet.imports[0].media, QString("print"));
        QCOMPARE(sheet.imports[1].url, QString("b.css"));
        QCOMPARE(int(sheet.fontFaces.size()), 1);
        QCOMPARE(sheet.fontFaces[0].declarations[1].property, QString("src"));
        // Only url() addresses are listed. The format hint and the local() font name are not files
        // to load.
        QCOMPARE(app::css::UrlsOf(sheet.fontFaces[0].declarations[1].value), QStringList({"f.otf"}));
        QCOMPARE(int(sheet.pages.size()), 1);
        app::css::MediaContext page;
        // A portrait page of 240 by 320, the size the page tests use too.
        page.width = 240;
        page.height = 320;
        QVERIFY(app::css::MediaMatches(u"screen and (max-width: 600px)", page));
        // An em in a media query is the browser's starting font size, usually 16 pixels, so 37.5em
        // is 600 and wider than the 240 of this page.
        QVERIFY(!app::css::MediaMatches(u"(min-width: 37.5em)", page));
        // "print" fails, but the second alternative holds because the page is taller than wide.
        QVERIFY(app::css::MediaMatches(u"print, (orientation: portrait)", page));
        QVERIFY(!app::css::MediaMatches(u"not screen", page));
    }

    // What Qt receives: no stylesheet, script, link, url() or reference
    // but the program's own picture names.
    void editorHtmlNamesNothingOutside() {
        const QString folder = dir.filePath("refs");
        Write(folder + "/red.png", Png(30, 20));
        const QString page =
            "<html><head><link rel=stylesheet href='/etc/passwd'><style>@import url(/dev/zero); p { background: "
            "url(file:///etc/passwd) } /* </style> */ td { color: red }</style><script>alert(1)</script></head>"
            "<body background='/etc/passwd' style='background-image: url(/dev/zero)'>"
            "<p style='background-image:url(http://x/y.png)'>a<img src='red.png'><img src='/etc/passwd'>"
            "<img src='file:///etc/passwd'><img src='data:image/png;base64," +
            QString::fromLatin1(Png(2, 2).toBase64()) +
            "'></p><table background='/dev/zero'><tr><td background=x.png>c</td></tr></table>"
            "<svg><image xlink:href='red.png'/></svg><object data='/etc/passwd'>fallback</object></body></html>";
        CapturedWarnings warnings;
        app::ResourceLoader loader = app::ResourceLoader::InFolder(folder);
        app::PictureSet pictures;
        const QString html = app::EditorHtmlOfHtml(page, loader, pictures);
        for (const char* forbidden : {"<style", "<link", "<script", "url(", "background=", "passwd", "zero",
                                      "file:", "http:", "data:", "*/", "alert"})
            QVERIFY2(!html.contains(forbidden, Qt::CaseInsensitive), qPrintable(forbidden + (": " + html)));
        QCOMPARE(html.count("<img src=\"pagelux-picture:"), 3);  // red.png twice (one picture), the data picture
        // The set is keyed by content, so two uses of red.png add one name and the data picture
        // the other.
        QCOMPARE(int(pictures.Names().size()), 2);
        QVERIFY(html.contains("fallback"));
        QVERIFY(warnings.Has(app::Warning::ResourceOutsideBook));
        SealedDocument document;
        // The same page again through the whole reader, to see what ends up in the document and
        // not only in the HTML between.
        app::ReadHtml(page.toUtf8(), document, folder);
        // U+FFFC is the character Qt puts in the text for each picture. There are two in the
        // paragraph and one from the SVG; the refused pictures leave no trace, and the object
        // shows its fallback text.
        QCOMPARE(document.toPlainText(), QString("a\uFFFC\uFFFC\nc\n\uFFFCfallback"));
    }

    // ---- the resource loader -------------------------------------------------------------

    void folderLoaderOpensOnlyInside_data() {
        QTest::addColumn<QString>("reference");
        QTest::addColumn<int>("outcome");  // -1: read; else the warning
        using W = app::Warning;
        QTest::newRow("a file") << "a.png" << -1;
        QTest::newRow("below") << "sub/b.png" << -1;
        // A path may go up as long as the result stays in the book's folder.
        QTest::newRow("down and up") << "sub/../a.png" << -1;
        QTest::newRow("query and fragment") << "a.png?x=1#top" << -1;
        // %61 is the letter a, so the reference is decoded before the file is looked for.
        QTest::newRow("percent-encoded") << "%61.png" << -1;
        // Links are judged by where they lead: this one ends inside the book and is read, the next
        // two end outside and are refused.
        QTest::newRow("a link inside") << "in-link.png" << -1;
        QTest::newRow("a link out") << "out-link.png" << int(W::ResourceOutsideBook);
        QTest::newRow("a folder link out") << "out-dir/outside.png" << int(W::ResourceOutsideBook);
        QTest::newRow("up and out") << "../outside.png" << int(W::ResourceOutsideBook);
        // OUTSIDE is replaced in the test by the full path of a picture that exists beside the
        // book folder, so the refusal is not just a missing file.
        QTest::newRow("absolute") << "OUTSIDE" << int(W::ResourceOutsideBook);
        QTest::newRow("file url") << "file://OUTSIDE" << int(W::ResourceOutsideBook);
        QTest::newRow("web") << "http://127.0.0.1:9/x.png" << int(W::ResourceOutsideBook);
        QTest::newRow("no scheme, a host") << "//127.0.0.1/x.png" << int(W::ResourceOutsideBook);
        QTest::newRow("a FIFO") << "fifo" << int(W::ResourceNotRegular);
        // The link leads out of the folder, and that is found first, so the outcome is "outside"
        // and not "not a regular file".
        QTest::newRow("a device by a link") << "zero" << int(W::ResourceOutsideBook);
        QTest::newRow("a folder") << "sub" << int(W::ResourceNotRegular);
        QTest::newRow("too large") << "big.bin" << int(W::ResourceTooLarge);
        QTest::newRow("missing") << "nothere.png" << int(W::ResourceMissing);
    }
    void folderLoaderOpensOnlyInside() {
        QFETCH(QString, reference);
        QFETCH(int, outcome);
        const QString root = dir.filePath("loader");
        const QString book = root + "/book";
        // The folder is shared by all rows, so the files are made only for the first. Making them
        // again would fail, since mkfifo refuses a path that exists.
        if (!QFile::exists(book + "/a.png")) {
            Write(book + "/a.png", Png(3, 2));
            Write(book + "/sub/b.png", Png(3, 2));
            Write(root + "/outside.png", Png(3, 2));
            QFile::link(book + "/a.png", book + "/in-link.png");
            QFile::link(root + "/outside.png", book + "/out-link.png");
            QFile::link(root, book + "/out-dir");
            QFile::link("/dev/zero", book + "/zero");
            QVERIFY(::mkfifo((book + "/fifo").toLocal8Bit().constData(), 0600) == 0);
            QFile big(book + "/big.bin");
            // Resizing sets the length without writing the bytes, so a file one byte over the cap
            // costs little to make.
            QVERIFY(big.open(QIODevice::WriteOnly) && big.resize(app::kMaxResourceBytes + 1));
        }
        reference.replace("OUTSIDE", root + "/outside.png");
        QStringList opened;
        bool blocking = false;
        // Stands in for the loader's own open call, so the test sees each path that is really
        // opened and with which flags.
        const app::FileOpener opener = [&](const QByteArray& path, int flags) {
            opened << QString::fromLocal8Bit(path);
            // Opening a FIFO for reading without O_NONBLOCK waits until someone writes to it. A
            // book folder holding one would then hang the reader.
            blocking = blocking || !(flags & O_NONBLOCK);
            return ::open(path.constData(), flags);
        };
        CapturedWarnings warnings;
        app::ResourceLoader loader = app::ResourceLoader::InFolder(book, opener);
        const std::optional<QByteArray> bytes = loader.Load(QString(), reference);
        QVERIFY(!blocking);
        // The canonical path is used because the temporary folder may itself lie behind a link.
        // The final slash keeps a neighbour such as "book2" from counting as inside.
        const QString inside = QFileInfo(book).canonicalFilePath() + "/";
        for (const QString& path : opened) QVERIFY2(path.startsWith(inside), qPrintable(path));
        if (outcome < 0) {
            QVERIFY(bytes.has_value());
            QCOMPARE(*bytes, Png(3, 2));
            QCOMPARE(opened.size(), 1);
            QVERIFY(warnings.list.isEmpty());
        } else {
            QVERIFY(!bytes.has_value());
            QCOMPARE(warnings.list.size(), 1);
            QCOMPARE(int(warnings.list.front().first), outcome);
            QVERIFY(!warnings.list.front().second.isEmpty());
            // These two outcomes have to be decided from the path alone, before any open. The
            // others may open the file to learn its kind or size.
            if (outcome == int(app::Warning::ResourceOutsideBook) || outcome == int(app::Warning::ResourceMissing))
                QVERIFY(opened.isEmpty());
            // The same reference again: read once, warned once.
            loader.Load(QString(), reference);
            QCOMPARE(warnings.list.size(), 1);
        }
    }

    // Six files, each one byte under the cap for a single file, so only the cap on the whole book
    // can refuse any of them.
    void bookResourcesHaveATotal() {
        const QString book = dir.filePath("total");
        for (int i = 0; i < 6; ++i) {
            QFile file(QString("%1/%2.bin").arg(book).arg(i));
            QDir().mkpath(book);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(app::kMaxResourceBytes - 1));
        }
        CapturedWarnings warnings;
        app::ResourceLoader loader = app::ResourceLoader::InFolder(book);
        int read = 0;
        for (int i = 0; i < 6; ++i) read += loader.Load(QString(), QString("%1.bin").arg(i)).has_value();
        // The division rounds down to the number of whole files that fit. A file that would cross
        // the total is refused entirely and not cut short.
        QCOMPARE(read, int(app::kMaxBookResourceBytes / (app::kMaxResourceBytes - 1)));
        QVERIFY(warnings.Has(app::Warning::BookResourcesTooLarge));
    }

    void archiveLoaderStaysInTheArchive_data() {
        QTest::addColumn<QString>("reference");
        QTest::addColumn<QString>("name");  // empty: refused
        QTest::newRow("beside") << "a.png"
                                << "OEBPS/a.png";
        QTest::newRow("up inside") << "../OEBPS/a.png"
                                   << "OEBPS/a.png";
        QTest::newRow("from the top") << "/OEBPS/a.png"
                                      << "OEBPS/a.png";
        // The chapter lies one folder deep, so the first step up reaches the top of the archive
        // and the second would leave it.
        QTest::newRow("above the top") << "../../etc/passwd"
                                       << "";
        QTest::newRow("file url") << "file:///etc/passwd"
                                  << "";
        QTest::newRow("scheme") << "http://x/a.png"
                                << "";
    }
    void archiveLoaderStaysInTheArchive() {
        QFETCH(QString, reference);
        QFETCH(QString, name);
        CapturedWarnings warnings;
        // The archive is opened from bytes in memory; the file that Epub wrote is already gone.
        const app::ZipArchive archive(Epub({Xhtml("x")}, {{"a.png", Png(2, 2)}}));
        app::ResourceLoader loader = app::ResourceLoader::InArchive(archive);
        // The first argument is the entry that holds the reference, so "a.png" is looked up beside
        // c0.xhtml. An empty result means refused, and Load and the warning have to agree with it
        // in the next two lines.
        QCOMPARE(loader.Resolve("OEBPS/c0.xhtml", reference), name);
        QCOMPARE(loader.Load("OEBPS/c0.xhtml", reference).has_value(), !name.isEmpty());
        QCOMPARE(warnings.Has(app::Warning::ResourceOutsideBook), name.isEmpty());
    }

    // ---- pictures by their declared size ----------------------------------------------------

    void picturesByDeclaredSize() {
        CapturedWarnings warnings;
        // A header declaring 3,600 megapixels, with no pixels behind it.
        QByteArray huge = Png(1, 1);
        // In a PNG the signature takes 8 bytes and the first chunk's length and type 8 more, so
        // width and height are the 8 bytes from offset 16. 0xea60 is 60,000, and 60,000 squared
        // gives the 3,600 megapixels.
        huge.replace(16, 8, QByteArray::fromHex("0000ea600000ea60"));
        // The chunk's checksum covers its type and its 13 data bytes, 17 in all from offset 12,
        // and is stored at 29. With the old value the picture could be refused as damaged before
        // its size was considered.
        huge.replace(29, 4, Crc32(huge.mid(12, 17)));
        QVERIFY(!app::DecodePicture(huge, "huge.png"));
        QCOMPARE(warnings.list.size(), 1);
        QCOMPARE(warnings.list.front().first, app::Warning::PictureTooLarge);
        // A 20-megapixel JPEG is decoded smaller, its declared size kept.
        QImage photo(5000, 4000, QImage::Format_RGB32);
        photo.fill(Qt::blue);
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        photo.save(&buffer, "JPEG", 50);
        // Frees the raw pixels, 5000 x 4000 x 4 = 80 MB, before the decoder needs room of its own.
        photo = QImage();
        QSize declared;
        const std::optional<QImage> image = app::DecodePicture(jpeg, "photo.jpg", &declared);
        QVERIFY(image.has_value());
        QCOMPARE(declared, QSize(5000, 4000));
        QVERIFY(qint64(image->width()) * image->height() <= app::kMaxDecodedPicturePixels);
        // The picture may shrink to 3,200 pixels wide but no further, and it keeps its 5:4 shape
        // apart from a little rounding.
        QVERIFY(image->width() >= 4000 * 0.8 && image->height() * 5 / 4 >= image->width() - 2);
        // Through a page: the natural size is the declared one.
        const QString folder = dir.filePath("photo");
        Write(folder + "/photo.jpg", jpeg);
        Write(folder + "/huge.png", huge);
        SealedDocument document;
        app::ReadHtml("<p>a<img src='photo.jpg'><img src='huge.png'>b</p>", document, folder);
        // A single picture character: the one that is too large leaves nothing in the text, while
        // the words round it stay.
        QCOMPARE(document.toPlainText(), QString("a\uFFFCb"));
        QTextCursor cursor(&document);
        // A cursor reports the format of the character before it. "a" is at 0 and the picture at
        // 1, so position 2 gives the picture's format.
        cursor.setPosition(2);
        const QTextImageFormat format = cursor.charFormat().toImageFormat();
        // The layout has to go by 5000 x 4000 although fewer pixels were decoded, or the picture
        // would come out smaller than the page asks.
        QCOMPARE(format.doubleProperty(marks::kNaturalWidth), 5000.0);
        QCOMPARE(format.doubleProperty(marks::kNaturalHeight), 4000.0);
        QVERIFY(!app::DecodePicture("GIF89a...", "x.gif"));
        QVERIFY(warnings.Has(app::Warning::PictureNotShown));
        // A WebP picture without Qt's reader for it names the package that has one.
        if (!QImageReader::supportedImageFormats().contains("webp")) {
            // The length is spelled out because the header has zero bytes in it, where a plain C
            // string would stop.
            QVERIFY(!app::DecodePicture(QByteArray("RIFF\x10\0\0\0WEBPVP8 ", 16), "p.webp"));
            QVERIFY(warnings.Has(app::Warning::NoWebpReader));
            QVERIFY(app::WarningText(app::Warning::NoWebpReader, "p.webp").contains("qt6-image-formats-plugins"));
        }
    }

    // ---- a book's budgets ----------------------------------------------------------------------

    void picturesAreSharedAndWithinTheBudget() {
        CapturedWarnings warnings;
        // A 16-megapixel picture, made distinct by bytes after its end.
        QImage grey(4096, 4096, QImage::Format_Grayscale8);
        grey.fill(90);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        grey.save(&buffer, "PNG");
        grey = QImage();
        // Decoders stop at the PNG's end chunk, so each copy shows the same picture while its
        // bytes differ and are not shared.
        auto copy = [&](int i) { return png + QByteArray::number(i); };
        const qint64 each = 4096LL * 4096;
        {
            // The same bytes under two names are one picture.
            app::PictureSet set;
            // The names differ and would point to different files, so only the bytes can make
            // these two the same.
            const QString a = set.Add("a.png", png), b = set.Add("sub/../b.png", png);
            QVERIFY(!a.isEmpty());
            QCOMPARE(b, a);
        }
        {
            // Past half the budget, at the page's size.
            app::PictureSet set;
            // The page gives the size that pictures shrink to when room runs short: a square of
            // 4096 fitted into 100 by 120 becomes 100 by 100.
            set.SetPage(QSize(100, 120));
            int whole = 0;
            // Runs two pictures past half the budget, so both kinds appear: those kept whole and
            // those shrunk.
            for (int i = 0; i < app::kMaxBookPicturePixels / 2 / each + 2; ++i) {
                const std::optional<QImage> image = set.Image(set.Add(QString("%1.png").arg(i), copy(i)));
                QVERIFY(image.has_value());
                if (image->size() == QSize(4096, 4096))
                    ++whole;
                else
                    QCOMPARE(image->size(), QSize(100, 100));
            }
            QCOMPARE(whole, int(app::kMaxBookPicturePixels / 2 / each));
            // Shrinking is silent. Only a picture left out altogether gives a warning.
            QVERIFY(warnings.list.isEmpty());
        }
        {
            // Where even the page's size (here kMaxPictureSide) takes it past
            // all of it, left out with a warning naming it.
            app::PictureSet set;
            int shown = 0;
            // One picture more than the whole budget holds. Add answers with an empty name for a
            // picture left out, which is how they are counted.
            for (int i = 0; i < app::kMaxBookPicturePixels / each + 1; ++i)
                shown += !set.Add(QString("%1.png").arg(i), copy(i)).isEmpty();
            QCOMPARE(shown, int(app::kMaxBookPicturePixels / each));
            QCOMPARE(warnings.list.size(), 1);
            QCOMPARE(warnings.list.front().first, app::Warning::BookPicturesTooLarge);
        }
    }

    void shownSizeIsCappedToThePage_data() {
        QTest::addColumn<QString>("img");
        QTest::addColumn<QSize>("natural");
        // The picture is 1 by 1, so a height alone makes the width follow to the same four
        // million. Fitting that square to the page's width of 240 gives 240 by 240.
        QTest::newRow("height") << "height='4000000'" << QSize(240, 240);
        // The width is already 1 and stays 1 while the height stops at the page's 320. Scaling in
        // proportion would have brought the width down to nothing.
        QTest::newRow("tall and thin") << "width='1' height='4000000'" << QSize(1, 320);
        // The readers give a picture no size from CSS (the widths of blocks are dropped, so is this).
        QTest::newRow("css") << "style='width: 9000000px; height: 9000000px'" << QSize(1, 1);
        QTest::newRow("small stays") << "width='20' height='30'" << QSize(20, 30);
    }
    void shownSizeIsCappedToThePage() {
        QFETCH(QString, img);
        QFETCH(QSize, natural);
        const QString folder = dir.filePath("capped");
        Write(folder + "/dot.png", Png(1, 1));
        SealedDocument document;
        // The caps come from this page, so it has to be the size that Pages lays the document out
        // at.
        app::StyleContext page;
        page.pageWidth = 240;
        page.pageHeight = 320;
        app::ReadHtml(("<p>a<img src='dot.png' " + img + ">b</p>").toUtf8(), document, folder, QString(), {}, page);
        QTextCursor cursor(&document);
        cursor.setPosition(2);
        const QTextImageFormat format = cursor.charFormat().toImageFormat();
        QCOMPARE(
            QSizeF(format.doubleProperty(marks::kNaturalWidth), format.doubleProperty(marks::kNaturalHeight)).toSize(),
            natural);
        // At its stated height the picture would need 4,000,000 / 320 = 12,500 pages.
        QVERIFY(Pages(document).size() <= 3);
    }

    void repeatedStylesApplyOnceWhereLast() {
        // Red, blue, red again: red wins, as it would with every copy.
        const QString red = "<style>p { color: #ff0000 }</style>", blue = "<style>p { color: #0000ff }</style>";
        SealedDocument document;
        // Keeping the first of two equal sheets would leave blue as the last one and change the
        // page, so the copy that stays has to be the last.
        app::ReadHtml(("<html><head>" + red + blue + red + "</head><body><p>x</p></body></html>").toUtf8(), document,
                      dir.path());
        QCOMPARE(document.begin().begin().fragment().charFormat().foreground().color(), QColor(Qt::red));
        // A thousand copies cost one.
        SealedDocument many;
        app::ReadHtml(("<html><head>" + red.repeated(1000) + blue + "</head><body><p>x</p></body></html>").toUtf8(),
                      many, dir.path());
        QCOMPARE(many.begin().begin().fragment().charFormat().foreground().color(), QColor(Qt::blue));
    }

    void stylesHaveATotal() {
        CapturedWarnings warnings;
        app::StyleSheets sheets;
        // Spaces add length without adding rules. With its rule in front each sheet is a little
        // over a quarter of the budget, so three fit and a fourth does not.
        const QString padding(int(app::kMaxBookStyleBytes / 4), QChar(' '));
        int kept = 0;
        for (int i = 0; i < 5; ++i)
            kept += sheets.Own(QString(".c%1 { color: red }").arg(i) + padding, "c.xhtml") != nullptr;
        QCOMPARE(kept, 3);
        // Two sheets were refused, the fourth and the fifth, but the book is warned about once.
        QCOMPARE(warnings.list.size(), 1);
        QCOMPARE(warnings.list.front().first, app::Warning::BookStylesTooLarge);
        // The budget is used up by now, yet a text already held is found again and costs nothing,
        // even from another chapter.
        QVERIFY(sheets.Own(".c0 { color: red }" + padding, "d.xhtml") != nullptr);  // the same text again
    }

    void hiddenTextIsNotDrawn() {
        SealedDocument document;
        // Each word says what should happen to it. Where a property is set twice the later value
        // counts, in both directions. A visible child shows again inside a hidden parent.
        app::ReadHtml(
            "<p>shown</p><p style='display:none'>none</p><p style='display:block;display:none'>last</p>"
            "<div style='visibility:hidden'><p>hidden</p><p style='visibility:visible'>again</p></div>"
            "<p style='visibility:collapse'>collapsed</p><p style='display:none;display:block'>block</p>",
            document, dir.path());
        const QString text = document.toPlainText();
        for (const char* word : {"shown", "again", "block"}) QVERIFY2(text.contains(word), qPrintable(text));
        for (const char* word : {"none", "last", "hidden", "collapsed"})
            QVERIFY2(!text.contains(word), qPrintable(text));
    }

    // ReadUnchanged is given a descriptor and the file's state from before the read, and refuses
    // the bytes when the state differs afterwards.
    void fileChangedWhileReadIsRefused() {
        const QString path = Write(dir.filePath("changing.txt"), "twelve bytes");
        // This descriptor stays open through all the rewrites. Write truncates the same file, so
        // the descriptor follows each change.
        const int fd = ::open(path.toLocal8Bit().constData(), O_RDONLY);
        QVERIFY(fd >= 0);
        struct stat opened {};
        QVERIFY(::fstat(fd, &opened) == 0);
        QCOMPARE(app::ReadUnchanged(fd, opened).value_or(QByteArray()), QByteArray("twelve bytes"));
        // Grown, shrunk, or rewritten in place at the same size.
        for (const QByteArray& now :
             {QByteArray("twelve bytes and more"), QByteArray("six b"), QByteArray("TWELVE BYTES")}) {
            ::lseek(fd, 0, SEEK_SET);
            // The state has to be taken before the write, so that it describes the content about
            // to be replaced.
            QVERIFY(::fstat(fd, &opened) == 0);
            // Moves the modification time five seconds on, so the change shows even where the
            // clock is too coarse to tell two quick writes apart. The access time is left alone.
            struct timespec later[2] = {{0, UTIME_OMIT}, {opened.st_mtim.tv_sec + 5, 0}};
            Write(path, now);
            ::futimens(fd, later);
            QVERIFY(!app::ReadUnchanged(fd, opened).has_value());
        }
        ::close(fd);
        // Once nothing changes it any more, the same file is read normally.
        QCOMPARE(app::ReadFileBytes(path), QByteArray("TWELVE BYTES"));
    }

    // ---- deep books through the page engine --------------------------------------------------

    void readersAtTenThousandLevels_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        const int n = 10000;
        // Each level carries one "w ", which the test counts to see that no level's text was lost.
        // The paragraph after the end tags shows that the reader recovers.
        const QString tables = QString("<table><tr><td>w ").repeated(n) + "deepest" +
                               QString("</td></tr></table>").repeated(n) + "<p>after</p>";
        const QString lists =
            QString("<ul><li>w ").repeated(n) + "deepest" + QString("</li></ul>").repeated(n) + "<p>after</p>";
        const QString divs = QString("<div style='margin-left: 1em'><blockquote>w ").repeated(n) + "deepest" +
                             QString("</blockquote></div>").repeated(n) + "<p>after</p>";
        const QString spans =
            QString("<span><b>w ").repeated(n) + "deepest" + QString("</b></span>").repeated(n) + "<p>after</p>";
        // The first entry is written as a std::pair so that the type of the list is known; the
        // others follow it.
        for (const auto& [kind, body] :
             {std::pair{"tables", tables}, {"lists", lists}, {"blocks", divs}, {"inline", spans}}) {
            // The name carries the suffix of the format. Rows of the same format write over one
            // file in the "deep" folder.
            QTest::addRow("html %s", kind) << "deep.html" << ("<html><body>" + body + "</body></html>").toUtf8();
            QTest::addRow("epub %s", kind) << "deep.epub" << Epub({Xhtml(body)});
        }
        // HTML inside Markdown goes through Qt's own HTML reader first, whose
        // time grows with depth times size: 2,000 levels keep the test short.
        for (const auto& [kind, open, close] : {std::tuple{"tables", "<table><tr><td>w ", "</td></tr></table>"},
                                                {"lists", "<ul><li>w ", "</li></ul>"},
                                                {"blocks", "<blockquote>w ", "</blockquote>"}}) {
            const QString body = QString(open).repeated(2000) + "deepest" + QString(close).repeated(2000);
            QTest::addRow("markdown html %s", kind) << "deep.md" << ("# Deep\n\n" + body + "\n\nafter\n").toUtf8();
        }
        // Each mark opens one more quote, all on a single line. This row has no counted word,
        // which the check on the words allows for.
        QTest::newRow("markdown quotes") << "deep.md" << (QString("> ").repeated(n) + "deepest\n\nafter\n").toUtf8();
        for (const char* element : {"section", "cite", "epigraph", "poem"}) {
            QString open = QString("<%1><p>w </p>").arg(element), close = QString("</%1>").arg(element);
            // A poem is nested here through its epigraph, with its word in a verse of a stanza, so
            // it needs its own opening and closing text.
            if (open.startsWith("<poem"))
                open = "<poem><stanza><v>w </v></stanza><epigraph>", close = "</epigraph></poem>";
            QTest::addRow("fb2 %s", element)
                << "deep.fb2"
                << Fb2(open.repeated(n) + "<p>deepest</p>" + close.repeated(n) + "<section><p>after</p></section>")
                       .toUtf8();
        }
        QTest::newRow("fb2 emphasis") << "deep.fb2"
                                      << Fb2("<section><p>" + QString("<emphasis>w ").repeated(n) + "deepest" +
                                             QString("</emphasis>").repeated(n) + "</p><p>after</p></section>")
                                             .toUtf8();
    }
    void readersAtTenThousandLevels() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        CapturedWarnings warnings;
        const std::unique_ptr<QTextDocument> document = Load(Write(dir.filePath("deep/" + name), bytes));
        const QString text = document->toPlainText();
        QVERIFY(text.contains("deepest"));
        QVERIFY(text.contains("after"));
        const int words = text.count("w ");
        // 10,000 is the usual depth and 2,000 that of the HTML inside Markdown. The last condition
        // lets through the rows whose source holds no such word.
        QVERIFY2(words == 10000 || words == 2000 || !bytes.contains("w "), qPrintable(QString::number(words)));
        PageEngine engine(SealedDocument::CopyOf(*document), PageLook::Editor(), QSize(240, 320));
        QVERIFY(engine.PageCount() >= 1);
        // Deep structure is laid out as paragraphs: the page count stays that of the text.
        QVERIFY2(engine.PageCount() < 2000, qPrintable(QString::number(engine.PageCount())));
        // Drawing the last page takes the engine to the very end of the deep content, beyond
        // merely counting the pages.
        engine.Render(engine.PageCount() - 1);
    }

    // ---- what must not change the pages -------------------------------------------------------

    // A comment holding <dt>, </style> or { inside a stylesheet changes nothing.
    void cssCommentsChangeNothing_data() {
        // Each row gives the same book twice, once with plain styles and once with awkward
        // comments. Both have to come out the same, pixel for pixel.
        QTest::addColumn<QByteArray>("plain");
        QTest::addColumn<QByteArray>("commented");
        const QString body =
            "<h1>Title</h1><dl><dt>Term</dt><dd>Definition of the term.</dd></dl>"
            "<p class='x'>Some words</p><p>More words after it.</p>";
        const QString css =
            "h1 { text-align: center; color: #800000 }\n.x { font-style: italic }\np + p { "
            "text-indent: 2em; font-weight: bold }\ndt { font-weight: bold }\n";
        // Each comment holds something that would do harm if read: a tag, a closing brace in the
        // middle of a rule, an end tag with a paragraph behind it, an opening brace just before a
        // rule ends.
        const QString noisy =
            "/* <dt>Term</dt> */\nh1 { text-align: center; /* } */ color: #800000 }\n/* </style> "
            "<p>spill</p> { */\n.x { font-style: italic }\np + p { text-indent: 2em; font-weight: "
            "bold /* { */ }\n/* <dt> */ dt { font-weight: bold }\n";
        const QString link = "<link rel='stylesheet' href='style.css'/>";
        QTest::newRow("epub stylesheet") << Epub({Xhtml(body, link)}, {{"style.css", css.toUtf8()}})
                                         << Epub({Xhtml(body, link)}, {{"style.css", noisy.toUtf8()}});
        QString inStyle = noisy;
        inStyle.replace("</style>", "<\\/style>");  // a </style> in a style element ends it, as in browsers
        QTest::newRow("html style element")
            << ("<html><head><style>" + css + "</style></head><body>" + body + "</body></html>").toUtf8()
            << ("<html><head><style>" + inStyle + "</style></head><body>" + body + "</body></html>").toUtf8();
        // The CDATA marks sit inside CSS comments, the usual way to satisfy both kinds of reader.
        // Within the section the end tag in the comment needs no backslash.
        QTest::newRow("xhtml style in cdata")
            << Epub({Xhtml(body, "<style>" + css + "</style>")})
            << Epub({Xhtml(body, "<style>/*<![CDATA[*/" + noisy + "/*]]>*/</style>")});
    }
    void cssCommentsChangeNothing() {
        QFETCH(QByteArray, plain);
        QFETCH(QByteArray, commented);
        // A zip archive starts with the letters PK, which is enough to tell the EPUB rows from the
        // HTML one and choose the suffix.
        const QString kind = plain.startsWith("PK") ? "epub" : "html";
        const std::unique_ptr<QTextDocument> a = Load(Write(dir.filePath("css/plain." + kind), plain));
        const std::unique_ptr<QTextDocument> b = Load(Write(dir.filePath("css/commented." + kind), commented));
        QCOMPARE(b->toPlainText(), a->toPlainText());
        QVERIFY(!b->toPlainText().contains("spill"));
        QVERIFY(!b->toPlainText().contains("{"));
        // The rules did apply: the second paragraph is bold.
        QCOMPARE(QTextCursor(b->findBlock(b->toPlainText().indexOf("More") + 1)).charFormat().fontWeight(),
                 int(QFont::Bold));
        // The number of pages is compared first, so the loop can index both lists safely by one of
        // them.
        const std::vector<QImage> pa = Pages(*a), pb = Pages(*b);
        QCOMPARE(pa.size(), pb.size());
        for (size_t i = 0; i < pa.size(); ++i) QVERIFY(pa[i] == pb[i]);
    }

    // The sealed copy gives the pages Qt's own clone gives.
    void sealedCopyGivesTheSamePages_data() {
        QTest::addColumn<QString>("file");
        for (const char* file : {"books/book.epub", "books/book.fb2", "rtf/lists_pictures_breaks.rtf",
                                 "rtf/pandoc_style.rtf", "text/russian.txt"})
            QTest::newRow(file) << Fixture(file);
    }
    void sealedCopyGivesTheSamePages() {
        QFETCH(QString, file);
        // A plain Qt document, so that Qt's own clone() can be set against the sealed copy of the
        // very same content.
        QTextDocument original;
        original.setDefaultFont(PageLook::Editor().DefaultFont);
        app::LoadDocument(original, file);
        const QSize size(240, 320);
        // clone() hands over a new document, which the unique_ptr takes and passes on to the
        // engine.
        PageEngine cloned(std::unique_ptr<QTextDocument>(original.clone()), PageLook::Editor(), size);
        PageEngine sealed(SealedDocument::CopyOf(original), PageLook::Editor(), size);
        QCOMPARE(sealed.PageCount(), cloned.PageCount());
        for (int i = 0; i < cloned.PageCount(); ++i) {
            const QImage page = cloned.Render(i).copy();
            QVERIFY(sealed.Render(i) == page);
        }
    }

    // A long page is read in pieces (Qt's reader holds each element's record
    // until it is done); the pieces give the document reading it whole gives.
    void piecesGiveTheWholePages() {
        QString body;
        // Parts 0, 10, 20 and so on get the class that breaks the page, 120 in all, so that sheet
        // rules have to hold on both sides of a cut.
        for (int i = 0; i < 1200; ++i)
            body += QString(i % 10 ? "<h2>Part %1</h2>" : "<h2 class=big>Part %1</h2>") +
                    QString(
                        "<p class=a>First <b>bold</b> words of %1.</p><p>Second, "
                        "<i>italic</i>.</p><ul><li>one</li><li>two</li></ul><table border=1><tr><td>c%1</td>"
                        "<td>d</td></tr></table><blockquote>Quoted %1.</blockquote>")
                        .arg(i);
        // arg() was applied to the second string only, so the headings still hold their "%1". They
        // all become "Part n".
        body.replace("%1", "n");
        const QString page =
            "<html><head><style>p + p { text-indent: 2em } .a { color: #800000 } h2.big { "
            "break-before: page }</style></head><body style='font-style: normal'>" +
            body + "tail text</body></html>";
        // The page has no pictures or links, so the loader needs no place to read from.
        app::ResourceLoader loader = app::ResourceLoader::Nowhere();
        app::PictureSet pictures;
        const QString html = app::EditorHtmlOfHtml(page, loader, pictures);
        // With fewer cuts the comparison below would say little about joining pieces.
        QVERIFY(html.count(app::kEditorHtmlCut) >= 3);
        SealedDocument whole, pieces;
        for (QTextDocument* d : {static_cast<QTextDocument*>(&whole), static_cast<QTextDocument*>(&pieces)})
            d->setDefaultFont(PageLook::Editor().DefaultFont);
        // The last argument is the length from which the HTML is read in pieces. One more than the
        // whole length keeps it in one, and 0 in the next line always splits it.
        app::SetEditorHtml(whole, html, pictures, html.size() + 1);
        app::SetEditorHtml(pieces, html, pictures, 0);
        QCOMPARE(pieces.blockCount(), whole.blockCount());
        // Compares structure and formats as text first, which points to a difference more clearly
        // than the pictures of the pages do.
        QCOMPARE(pieces.toHtml(), whole.toHtml());
        PageEngine a(SealedDocument::CopyOf(whole), PageLook::Editor(), QSize(240, 320));
        PageEngine b(SealedDocument::CopyOf(pieces), PageLook::Editor(), QSize(240, 320));
        QCOMPARE(b.PageCount(), a.PageCount());
        for (int i = 0; i < a.PageCount(); ++i) {
            const QImage page = a.Render(i).copy();
            QVERIFY(b.Render(i) == page);
        }
    }

    void sealedDocumentLoadsNothing() {
        const QString picture = Write(dir.filePath("sealed/red.png"), Png(3, 3));
        SealedDocument document;
        // The file exists and can be read, so an invalid answer means the sealed document refused
        // and not that nothing was there.
        QVERIFY(!document.resource(QTextDocument::ImageResource, QUrl::fromLocalFile(picture)).isValid());
        QVERIFY(!document.resource(QTextDocument::StyleSheetResource, QUrl("/etc/passwd")).isValid());
        // A plain document would have read it.
        QTextDocument plain;
        QVERIFY(plain.resource(QTextDocument::ImageResource, QUrl::fromLocalFile(picture)).isValid());
        // The copy refuses as well, although the document it was made from has just read this
        // picture.
        const std::unique_ptr<QTextDocument> copy = SealedDocument::CopyOf(plain);
        QVERIFY(!copy->resource(QTextDocument::ImageResource, QUrl::fromLocalFile(picture)).isValid());
    }
};

// Gives the tests a main() with a Qt application object, which fonts and text layout need. The moc
// file is included below because a class with Q_OBJECT is declared in this source file and not in
// a header.
QTEST_MAIN(DocumentTests)
#include "test_documents.moc"
