#include "Fb2Reader.h"

#include "DocumentImages.h"
#include "DocumentWarnings.h"
#include "EditorHtml.h"
#include "MarkupTree.h"
#include "ResourceLoader.h"
#include "ZipArchive.h"
#include "shared/Messages.h"

#include <QHash>
#include <QSet>
#include <QTextDocument>
#include <QXmlStreamReader>

#include <QRegularExpression>

#include <algorithm>
#include <cstring>
#include <functional>

namespace app {

namespace {

// Sections, epigraphs, cites and poems nest at most this deep as blocks,
// inline elements at most kMaxInlineDepth: what is deeper is read as plain
// paragraphs of its text, so neither this reader nor the layout recurses
// without bound.
constexpr int kMaxSectionDepth = 32;
constexpr int kMaxInlineDepth = 32;

using messages::Id;

[[noreturn]] void Refuse(const platform::TMessage& why) {
    throw messages::Error<platform::EConvertError>(Id::NotFb2, {why});
}

QString HrefOf(const QXmlStreamAttributes& attributes) {
    for (const QXmlStreamAttribute& a : attributes)
        if (a.name() == u"href") return a.value().toString();
    return QString();
}

bool IsXmlNameByte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == ':' || c == '.' || (c & 0x80);
}

// The book's bytes with what QXmlStreamReader reads slowly or in bulk taken
// out, in one pass over the bytes (any ASCII-compatible encoding): the
// contents of the top-level <binary> elements (decoded here from their
// base64, the element left empty) and the attributes of a tag past
// kMaxAttributes (its checks take time in the square of their number). An
// FB2 in UTF-16 passes unchanged.
struct SlimBook {
    QByteArray bytes;
    QHash<QString, QByteArray> binaries;
};

SlimBook Slimmed(const QByteArray& in) {
    SlimBook book;
    QByteArray& out = book.bytes;
    const char* s = in.constData();
    const qsizetype n = in.size();
    qsizetype copied = 0, i = 0;
    int depth = 0;
    bool changed = false;
    auto skipPast = [&](const char* end) {
        const qsizetype at = in.indexOf(end, i);
        i = at < 0 ? n : at + qsizetype(std::strlen(end));
    };
    while (i < n) {
        const qsizetype lt = in.indexOf('<', i);
        if (lt < 0) break;
        i = lt;
        if (in.mid(i, 4) == "<!--") {
            skipPast("-->");
        } else if (in.mid(i, 9) == "<![CDATA[") {
            skipPast("]]>");
        } else if (i + 1 < n && s[i + 1] == '?') {
            skipPast("?>");
        } else if (i + 1 < n && s[i + 1] == '!') {
            skipPast(">");
        } else if (i + 1 < n && s[i + 1] == '/') {
            --depth;
            skipPast(">");
        } else if (i + 1 < n && IsXmlNameByte(s[i + 1])) {
            qsizetype k = i + 1;
            while (k < n && IsXmlNameByte(s[k])) ++k;
            const QByteArray name = in.mid(i + 1, k - i - 1);
            // The attributes, up to the tag's end, past quoted values.
            int attributes = 0;
            qsizetype cut = -1;  // where the kept attributes end
            QByteArray id;
            char quote = 0;
            for (; k < n; ++k) {
                const char c = s[k];
                if (quote) {
                    if (c == quote) quote = 0;
                    continue;
                }
                if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '=') {
                    if (++attributes == kMaxAttributes + 1) {
                        qsizetype back = k;  // the start of this attribute's name
                        while (back > i && (s[back - 1] == ' ' || s[back - 1] == '\t' || s[back - 1] == '\n' ||
                                            s[back - 1] == '\r'))
                            --back;
                        while (back > i && IsXmlNameByte(s[back - 1])) --back;
                        cut = back;
                    }
                } else if (c == '>') {
                    break;
                }
            }
            const qsizetype tagEnd = k < n ? k + 1 : n;
            const bool selfClosing = k > 0 && k < n && s[k - 1] == '/';
            const QByteArray local = name.mid(name.lastIndexOf(':') + 1);
            if (depth == 1 && local == "binary" && !selfClosing) {
                const QByteArray tag = in.mid(i, tagEnd - i);
                static const QRegularExpression idPattern(QStringLiteral(R"(\sid\s*=\s*["']([^"']*)["'])"));
                const QRegularExpressionMatch m = idPattern.match(QString::fromLatin1(tag));
                const qsizetype close = in.indexOf("</", tagEnd);
                const qsizetype contentEnd = close < 0 ? n : close;
                if (m.hasMatch())
                    book.binaries.insert(m.captured(1), QByteArray::fromBase64(in.mid(tagEnd, contentEnd - tagEnd)));
                out += in.mid(copied, tagEnd - copied);
                copied = contentEnd;
                changed = true;
                i = contentEnd;
                continue;
            }
            if (cut >= 0) {
                out += in.mid(copied, cut - copied);
                out += selfClosing ? "/>" : ">";
                copied = tagEnd;
                changed = true;
            }
            if (!selfClosing) ++depth;
            i = tagEnd;
        } else {
            ++i;
        }
    }
    if (!changed) {
        book.bytes = in;
        return book;
    }
    out += in.mid(copied);
    return book;
}

// First pass: the XML must be well formed with a FictionBook root and a
// body; binaries the slimming pass could not take out (a book in UTF-16)
// are collected here by id.
void CheckAndCollectBinaries(const QByteArray& bytes, QHash<QString, QByteArray>& binaries) {
    QXmlStreamReader xml(bytes);
    bool root = false, body = false;
    int depth = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isEndElement()) --depth;
        if (!xml.isStartElement()) continue;
        ++depth;
        if (!root) {
            if (xml.name() != u"FictionBook")
                Refuse(messages::Message(Id::Fb2Root, {xml.name().toString().toStdString()}));
            root = true;
        } else if (depth == 2 && xml.name() == u"body") {
            body = true;
        } else if (depth == 2 && xml.name() == u"binary") {
            const QString id = xml.attributes().value("id").toString();
            const QString data = xml.readElementText(QXmlStreamReader::SkipChildElements);
            --depth;
            if (!id.isEmpty() && !data.trimmed().isEmpty())
                binaries.insert(id, QByteArray::fromBase64(data.toLatin1()));
        }
    }
    if (xml.hasError())
        Refuse(messages::Message(Id::XmlError, {xml.errorString().toStdString(), std::to_string(xml.lineNumber()),
                                                std::to_string(xml.columnNumber())}));
    if (!root) Refuse(messages::Message(Id::Fb2NoRoot));
    if (!body) Refuse(messages::Message(Id::Fb2NoBody));
}

// Second pass: the book as the editor's HTML.
class HtmlOfFb2 {
public:
    HtmlOfFb2(const QByteArray& bytes, std::function<QString(const QString& id)> picture)
        : xml_(bytes), picture_(std::move(picture)) {}

    bool Flattened() const { return flattened_; }

    QString Run() {
        html_ = "<html><body>";
        while (!xml_.atEnd()) {
            xml_.readNext();
            if (xml_.isStartElement() && xml_.name() == u"description")
                Description();
            else if (xml_.isStartElement() && xml_.name() == u"body")
                Body();
            else if (xml_.isStartElement() && xml_.name() == u"binary")
                xml_.skipCurrentElement();
        }
        html_ += "</body></html>";
        return html_;
    }

private:
    // Opens a block element; the first block of a top-level section carries
    // the page break.
    void Open(const QString& tag, const QString& style = QString()) {
        QString css = style;
        if (pageBreak_) css += "page-break-before:always;";
        pageBreak_ = false;
        // A long book is read into the document in pieces, cut before a
        // paragraph or heading outside any div (SetEditorHtml).
        if (divs_ == 0 && tag != u"div" && html_.size() - cut_ >= kEditorHtmlCutEvery) {
            html_ += kEditorHtmlCut;
            cut_ = html_.size();
        }
        divs_ += tag == u"div";
        html_ += "<" + tag + (css.isEmpty() ? QString() : " style=\"" + css + "\"") + ">";
    }
    void Close(const QString& tag) {
        divs_ -= tag == u"div";
        html_ += "</" + tag + ">";
    }

    void Text() { html_ += xml_.text().toString().toHtmlEscaped(); }

    void Description() {
        QString title;
        QStringList authors;
        QString cover;
        while (xml_.readNextStartElement()) {
            if (xml_.name() != u"title-info") {
                xml_.skipCurrentElement();
                continue;
            }
            while (xml_.readNextStartElement()) {
                if (xml_.name() == u"book-title")
                    title = xml_.readElementText(QXmlStreamReader::IncludeChildElements);
                else if (xml_.name() == u"author")
                    authors << AuthorName();
                else if (xml_.name() == u"coverpage")
                    cover = CoverHref();
                else
                    xml_.skipCurrentElement();
            }
        }
        if (!cover.isEmpty()) cover = picture_(cover);
        if (!cover.isEmpty()) html_ += "<p align=\"center\"><img src=\"" + cover.toHtmlEscaped() + "\"></p>";
        if (!authors.isEmpty()) html_ += "<h3 align=\"center\">" + authors.join(", ").toHtmlEscaped() + "</h3>";
        if (!title.trimmed().isEmpty()) html_ += "<h1 align=\"center\">" + title.trimmed().toHtmlEscaped() + "</h1>";
        started_ = !cover.isEmpty() || !authors.isEmpty() || !title.trimmed().isEmpty();
    }

    QString AuthorName() {
        QStringList parts;
        while (xml_.readNextStartElement()) {
            if (xml_.name() == u"first-name" || xml_.name() == u"middle-name" || xml_.name() == u"last-name" ||
                xml_.name() == u"nickname")
                parts << xml_.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
            else
                xml_.skipCurrentElement();
        }
        parts.removeAll(QString());
        return parts.join(' ');
    }

    QString CoverHref() {
        QString href;
        while (xml_.readNextStartElement()) {
            if (xml_.name() == u"image" && href.isEmpty()) href = ImageName(xml_.attributes());
            xml_.skipCurrentElement();
        }
        return href;
    }

    // The picture's reference ("#id": only pictures inside the book count).
    static QString ImageName(const QXmlStreamAttributes& attributes) { return HrefOf(attributes); }

    void Body() {
        // A second body holds the notes: it starts on a page of its own.
        if (bodies_++ > 0) pageBreak_ = true;
        Children(0);
    }

    // The children of a block container (body, section, epigraph, cite, ...).
    void Children(int sectionDepth) {
        if (++nesting_ > kMaxSectionDepth) {
            Flat();
            --nesting_;
            return;
        }
        while (xml_.readNextStartElement()) {
            const QStringView name = xml_.name();
            if (name == u"section") {
                if (sectionDepth == 0 && started_) pageBreak_ = true;
                Children(sectionDepth + 1);
            } else if (name == u"title") {
                Title(sectionDepth);
            } else if (name == u"p") {
                Paragraph("p");
            } else if (name == u"subtitle") {
                Open("p", "font-weight:bold;text-align:center;");
                Inline();
                Close("p");
            } else if (name == u"empty-line") {
                Open("p", "-qt-paragraph-type:empty;");
                html_ += "<br>";
                Close("p");
                xml_.skipCurrentElement();
            } else if (name == u"epigraph" || name == u"cite" || name == u"annotation") {
                Quote(sectionDepth, name == u"epigraph");
            } else if (name == u"poem") {
                Poem();
            } else if (name == u"image") {
                Image();
            } else if (name == u"table") {
                Table();
            } else if (name == u"text-author") {
                Open("p", "font-style:italic;text-align:right;");
                Inline();
                Close("p");
            } else {
                Children(sectionDepth);  // unknown containers: their blocks still count
            }
            started_ = true;
        }
        --nesting_;
    }

    // The rest of the current element as plain paragraphs: each element
    // that holds text (p, v, subtitle, a title's lines, ...) one
    // paragraph, whatever encloses it. Iterative, for any depth.
    void Flat() {
        flattened_ = true;
        int depth = 0;
        bool open = false;
        while (!xml_.atEnd()) {
            xml_.readNext();
            if (xml_.isStartElement()) {
                ++depth;
                const QStringView name = xml_.name();
                if (name == u"p" || name == u"v" || name == u"subtitle" || name == u"text-author" || name == u"td" ||
                    name == u"th") {
                    if (open) Close("p");
                    Open("p");
                    open = true;
                }
            } else if (xml_.isCharacters() && !xml_.isWhitespace()) {
                if (!open) {
                    Open("p");
                    open = true;
                }
                Text();
            } else if (xml_.isEndElement()) {
                if (depth-- == 0) break;
                const QStringView name = xml_.name();
                if (open &&
                    (name == u"p" || name == u"v" || name == u"subtitle" || name == u"text-author" || name == u"tr")) {
                    Close("p");
                    open = false;
                }
            }
        }
        if (open) Close("p");
    }

    void Title(int sectionDepth) {
        const QString tag = "h" + QString::number(std::min(sectionDepth + 1, 4));
        Open(tag, "text-align:center;");
        bool first = true;
        while (xml_.readNextStartElement()) {
            if (!first) html_ += "<br>";
            first = false;
            if (xml_.name() == u"p")
                Inline();
            else
                xml_.skipCurrentElement();
        }
        Close(tag);
    }

    void Paragraph(const QString& tag) {
        Open(tag);
        Inline();
        Close(tag);
    }

    void Quote(int sectionDepth, bool epigraph) {
        if (nesting_ >= kMaxSectionDepth) {
            Children(sectionDepth);  // flat from here: no further indent
            return;
        }
        Open("div", epigraph ? "margin-left:40px;font-style:italic;" : "margin-left:40px;");
        Children(std::max(sectionDepth, 3));  // titles inside stay small, sections start no page
        Close("div");
    }

    void Poem() {
        if (nesting_ >= kMaxSectionDepth) {
            Children(3);
            return;
        }
        ++nesting_;
        Open("div", "margin-left:40px;");
        while (xml_.readNextStartElement()) {
            if (xml_.name() == u"title") {
                Title(3);
            } else if (xml_.name() == u"stanza") {
                Open("p");
                bool first = true;
                while (xml_.readNextStartElement()) {
                    if (xml_.name() == u"v") {
                        if (!first) html_ += "<br>";
                        first = false;
                        Inline();
                    } else {
                        xml_.skipCurrentElement();
                    }
                }
                Close("p");
            } else if (xml_.name() == u"text-author" || xml_.name() == u"date") {
                Open("p", "font-style:italic;text-align:right;");
                Inline();
                Close("p");
            } else if (xml_.name() == u"epigraph") {
                Quote(0, true);
            } else {
                xml_.skipCurrentElement();
            }
        }
        Close("div");
        --nesting_;
    }

    void Image() {
        const QString name = picture_(ImageName(xml_.attributes()));
        xml_.skipCurrentElement();
        if (name.isEmpty()) return;
        Open("p", "text-align:center;");
        html_ += "<img src=\"" + name.toHtmlEscaped() + "\">";
        Close("p");
    }

    // Each row a paragraph, its cells apart by tabs.
    void Table() {
        while (xml_.readNextStartElement()) {
            if (xml_.name() != u"tr") {
                xml_.skipCurrentElement();
                continue;
            }
            Open("p");
            bool first = true;
            while (xml_.readNextStartElement()) {
                if (!first) html_ += "\t";
                first = false;
                Inline();
            }
            Close("p");
        }
    }

    // The text and inline elements up to the end of the current element.
    void Inline() {
        int depth = 0;
        QStringList closers;
        while (!xml_.atEnd()) {
            xml_.readNext();
            if (xml_.isCharacters()) {
                Text();
            } else if (xml_.isStartElement()) {
                const QStringView name = xml_.name();
                QString open, close;
                if (name == u"emphasis")
                    open = "<i>", close = "</i>";
                else if (name == u"strong")
                    open = "<b>", close = "</b>";
                else if (name == u"strikethrough")
                    open = "<s>", close = "</s>";
                else if (name == u"sub")
                    open = "<sub>", close = "</sub>";
                else if (name == u"sup")
                    open = "<sup>", close = "</sup>";
                else if (name == u"code")
                    open = "<code>", close = "</code>";
                else if (name == u"image") {
                    const QString image = picture_(ImageName(xml_.attributes()));
                    if (!image.isEmpty()) open = "<img src=\"" + image.toHtmlEscaped() + "\">";
                } else if (name == u"a" && xml_.attributes().value("type") == u"note")
                    open = "<sup>", close = "</sup>";
                // Deeper inline elements keep their text, not their tags.
                if (depth >= kMaxInlineDepth) {
                    if (!open.startsWith(QLatin1String("<img"))) open.clear();
                    close.clear();
                    flattened_ = true;
                }
                html_ += open;
                closers << close;
                ++depth;
            } else if (xml_.isEndElement()) {
                if (depth-- == 0) return;
                html_ += closers.takeLast();
            }
        }
    }

    QXmlStreamReader xml_;
    std::function<QString(const QString& id)> picture_;  // a reference into the picture's resource name
    QString html_;
    int nesting_ = 0;
    bool flattened_ = false;
    int divs_ = 0;       // open divs: no cut inside one
    qsizetype cut_ = 0;  // where the last piece began
    bool pageBreak_ = false;
    bool started_ = false;  // something is already on the first page
    int bodies_ = 0;
};

}  // namespace

bool LooksLikeFb2(const QByteArray& bytes) { return bytes.left(4096).contains("<FictionBook"); }

void ReadFb2(const QByteArray& bytes, QTextDocument& document) {
    SlimBook book = Slimmed(bytes);
    CheckAndCollectBinaries(book.bytes, book.binaries);
    ResourceLoader loader = ResourceLoader::InBinaries(std::move(book.binaries));
    PictureSet pictures;
    HtmlOfFb2 reader(book.bytes, [&](const QString& reference) {
        const QString id = reference.isEmpty() ? QString() : loader.Resolve(QString(), reference);
        return id.isEmpty() ? QString() : pictures.Add("#" + id, loader.Read(id));
    });
    const QString html = reader.Run();
    if (reader.Flattened()) Warn(Warning::StructureFlattened, QString());
    SetEditorHtml(document, html, pictures);
}

void ReadFb2Zip(const QByteArray& bytes, QTextDocument& document) {
    const ZipArchive archive(bytes);
    for (const QString& name : archive.Names())
        if (name.endsWith(".fb2", Qt::CaseInsensitive)) {
            ReadFb2(archive.Read(name), document);
            return;
        }
    throw messages::Error<platform::EConvertError>(Id::Fb2ZipEmpty);
}

}  // namespace app
