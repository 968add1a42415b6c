#include "Fb2Reader.h"

#include "BookNotes.h"
#include "DocumentImages.h"
#include "DocumentLanguages.h"
#include "DocumentWarnings.h"
#include "EditorHtml.h"
#include "MarkupTree.h"
#include "ResourceLoader.h"
#include "TextDecoding.h"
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
#include <utility>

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
// FB2 in UTF-16 comes here as UTF-8 (XmlAsUtf8).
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
    // The picture namer gives a reference's resource name; the page namer
    // the same picture as a page of its own (the cover).
    HtmlOfFb2(const QByteArray& bytes, std::function<QString(const QString& id)> picture,
              std::function<QString(const QString& id)> page)
        : bytes_(bytes), xml_(bytes), picture_(std::move(picture)), page_(std::move(page)) {}

    bool Flattened() const { return flattened_; }
    QString Language() const { return language_; }

    QString Run() {
        GatherNotes();
        xml_.clear();
        xml_.addData(bytes_);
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
        html_ += header_;  // a book of no body text still shows its title
        header_.clear();
        FlushNotes(true);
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

    void Text() {
        if (!xml_.isWhitespace()) textSeen_ = true;
        html_ += xml_.text().toString().toHtmlEscaped();
    }

    // A link to a note the notes bodies hold.
    bool IsNoteLink(const QXmlStreamAttributes& attributes) const {
        const QString href = HrefOf(attributes);
        return href.startsWith('#') && notes_.contains(href.mid(1));
    }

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
                if (xml_.name() == u"lang" && language_.isEmpty())
                    language_ = xml_.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
                else if (xml_.name() == u"book-title")
                    title = xml_.readElementText(QXmlStreamReader::IncludeChildElements);
                else if (xml_.name() == u"author")
                    authors << AuthorName();
                else if (xml_.name() == u"coverpage")
                    cover = CoverHref();
                else
                    xml_.skipCurrentElement();
            }
        }
        coverHref_ = cover;
        if (!cover.isEmpty()) cover = page_(cover);
        // The cover is the book's first page, a picture of its own.
        if (!cover.isEmpty()) html_ += "<p align=\"center\"><img src=\"" + cover.toHtmlEscaped() + "\"></p>";
        // The title and authors wait for the body: one whose own title
        // opens it shows them already.
        if (!authors.isEmpty()) header_ += "<h3 align=\"center\">" + authors.join(", ").toHtmlEscaped() + "</h3>";
        if (!title.trimmed().isEmpty()) header_ += "<h1 align=\"center\">" + title.trimmed().toHtmlEscaped() + "</h1>";
        started_ = !cover.isEmpty() || !header_.isEmpty();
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

    // A body of notes (named "notes", or any after the first that holds
    // the notes the text links to) is gathered: each note goes to the end
    // of the chapter that links to it.
    static bool IsNotesBody(const QXmlStreamAttributes& attributes, int index) {
        const QStringView name = attributes.value("name");
        return name == u"notes" || name == u"comments" || (index > 0 && name.isEmpty());
    }

    void Body() {
        const int index = bodies_++;
        if (IsNotesBody(xml_.attributes(), index) && !notes_.isEmpty()) {
            xml_.skipCurrentElement();
            return;
        }
        // A further body (not notes) starts on a page of its own.
        if (index > 0) pageBreak_ = true;
        mainBody_ = index == 0;
        Children(0);
        FlushNotes(false);
        mainBody_ = false;
    }

    // The notes of the notes bodies, each section under its id, as editor
    // HTML: a first pass over the book.
    void GatherNotes() {
        int index = 0;
        while (!xml_.atEnd()) {
            xml_.readNext();
            if (!xml_.isStartElement()) continue;
            if (xml_.name() == u"binary" || xml_.name() == u"description") {
                xml_.skipCurrentElement();
            } else if (xml_.name() == u"body") {
                if (!IsNotesBody(xml_.attributes(), index++)) {
                    xml_.skipCurrentElement();
                    continue;
                }
                while (xml_.readNextStartElement()) {
                    if (xml_.name() != u"section") {
                        xml_.skipCurrentElement();
                        continue;
                    }
                    const QString id = xml_.attributes().value("id").toString();
                    const QString saved = std::exchange(html_, QString());
                    const bool started = std::exchange(started_, false);
                    inNote_ = true;
                    Children(3);  // titles small, no page breaks
                    inNote_ = false;
                    started_ = started;
                    if (!id.isEmpty() && !notes_.contains(id)) notes_.insert(id, html_);
                    html_ = saved;
                }
            }
        }
    }

    // The notes the chapter linked to, after it, in a smaller size; at the
    // book's end also those no chapter linked to.
    void FlushNotes(bool all) {
        if (all)
            for (auto it = notes_.cbegin(); it != notes_.cend(); ++it)
                if (!shownNotes_.contains(it.key()) && !pendingNotes_.contains(it.key())) pendingNotes_ << it.key();
        if (pendingNotes_.isEmpty()) return;
        QStringList shown;
        for (const QString& id : std::as_const(pendingNotes_)) {
            shownNotes_.insert(id);
            shown << notes_.value(id);
        }
        html_ += NotesHtml(shown);
        pendingNotes_.clear();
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
            if (!header_.isEmpty() && sectionDepth == 0 && mainBody_) {
                // The body's own title gives the book's title and authors once.
                if (name != u"title") html_ += header_;
                header_.clear();
            }
            if (name == u"section") {
                if (sectionDepth == 0 && mainBody_) FlushNotes(false);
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
        if (inNote_) {  // a note's number, bold, above its text
            Open("p", "font-weight:bold;");
            bool first = true;
            while (xml_.readNextStartElement()) {
                if (!first) html_ += " ";
                first = false;
                if (xml_.name() == u"p")
                    Inline();
                else
                    xml_.skipCurrentElement();
            }
            Close("p");
            return;
        }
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
        const QString href = ImageName(xml_.attributes());
        // The cover again at the body's start: the first page shows it.
        if (!coverHref_.isEmpty() && href == coverHref_ && !textSeen_ && mainBody_) {
            xml_.skipCurrentElement();
            return;
        }
        const QString name = picture_(href);
        xml_.skipCurrentElement();
        if (name.isEmpty()) return;
        Open("p", "text-align:center;");
        html_ += "<img src=\"" + name.toHtmlEscaped() + "\">";
        Close("p");
    }

    // A table with its grid: rows, header and data cells, their spans and
    // alignment.
    void Table() {
        if (divs_ == 0 && html_.size() - cut_ >= kEditorHtmlCutEvery) {
            html_ += kEditorHtmlCut;
            cut_ = html_.size();
        }
        html_ += QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\"");
        if (pageBreak_) html_ += QStringLiteral(" style=\"page-break-before:always;\"");
        pageBreak_ = false;
        html_ += '>';
        ++divs_;  // no cut inside it
        while (xml_.readNextStartElement()) {
            if (xml_.name() != u"tr") {
                xml_.skipCurrentElement();
                continue;
            }
            html_ += QStringLiteral("<tr>");
            while (xml_.readNextStartElement()) {
                const QString cell = xml_.name() == u"th" ? QStringLiteral("th") : QStringLiteral("td");
                const QXmlStreamAttributes a = xml_.attributes();
                html_ += '<' + cell;
                for (const char* span : {"colspan", "rowspan"}) {
                    const int n = a.value(span).toInt();
                    if (n > 1) html_ += QStringLiteral(" %1=\"%2\"").arg(QLatin1String(span)).arg(std::min(n, 1000));
                }
                const QStringView align = a.value("align");
                if (align == u"left" || align == u"right" || align == u"center")
                    html_ += " align=\"" + align.toString() + '"';
                const QStringView valign = a.value("valign");
                if (valign == u"top" || valign == u"middle" || valign == u"bottom")
                    html_ += " valign=\"" + valign.toString() + '"';
                html_ += '>';
                Inline();
                html_ += "</" + cell + '>';
            }
            html_ += QStringLiteral("</tr>");
        }
        --divs_;
        html_ += QStringLiteral("</table>");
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
                else if (name == u"code")  // its spaces kept (the engine wraps it at the page's edge)
                    open = "<code style=\"white-space:pre-wrap;\">", close = "</code>";
                else if (name == u"image") {
                    const QString image = picture_(ImageName(xml_.attributes()));
                    if (!image.isEmpty()) open = "<img src=\"" + image.toHtmlEscaped() + "\">";
                } else if (name == u"a" &&
                           (xml_.attributes().value("type") == u"note" || IsNoteLink(xml_.attributes()))) {
                    open = "<sup>", close = "</sup>";
                    QString id = HrefOf(xml_.attributes());
                    if (id.startsWith('#')) id = id.mid(1);
                    if (mainBody_ && notes_.contains(id) && !shownNotes_.contains(id) && !pendingNotes_.contains(id))
                        pendingNotes_ << id;
                }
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

    const QByteArray& bytes_;
    QXmlStreamReader xml_;
    std::function<QString(const QString& id)> picture_;  // a reference into the picture's resource name
    std::function<QString(const QString& id)> page_;     // the same as a page of its own
    QString html_;
    QString header_;                 // the book's title and authors, until the body says whether it has them
    QString coverHref_;              // the cover's reference
    QString language_;               // the book's <lang>
    QHash<QString, QString> notes_;  // a note's id to its editor HTML
    QStringList pendingNotes_;       // linked from the chapter being read
    QSet<QString> shownNotes_;
    bool mainBody_ = false;
    bool inNote_ = false;
    bool textSeen_ = false;  // the main body has shown text
    int nesting_ = 0;
    bool flattened_ = false;
    int divs_ = 0;       // open divs: no cut inside one
    qsizetype cut_ = 0;  // where the last piece began
    bool pageBreak_ = false;
    bool started_ = false;  // something is already on the first page
    int bodies_ = 0;
};

}  // namespace

bool LooksLikeFb2(const QByteArray& bytes) {
    // In UTF-16 (with or without its mark) by the root in its first characters.
    if (Utf16BigEndian(bytes)) return XmlAsUtf8(bytes.left(8192)).contains("<FictionBook");
    return bytes.left(4096).contains("<FictionBook");
}

void ReadFb2(const QByteArray& bytes, QTextDocument& document) {
    // UTF-16 is read as UTF-8, so the slimming pass takes its binaries out too.
    SlimBook book = Slimmed(XmlAsUtf8(bytes));
    CheckAndCollectBinaries(book.bytes, book.binaries);
    ResourceLoader loader = ResourceLoader::InBinaries(std::move(book.binaries));
    PictureSet pictures;
    auto named = [&](const QString& reference, bool page) {
        const QString id = reference.isEmpty() ? QString() : loader.Resolve(QString(), reference);
        if (id.isEmpty()) return QString();
        return page ? pictures.AddPage("#" + id, loader.Read(id)) : pictures.Add("#" + id, loader.Read(id));
    };
    HtmlOfFb2 reader(
        book.bytes, [&](const QString& reference) { return named(reference, false); },
        [&](const QString& reference) { return named(reference, true); });
    const QString html = reader.Run();
    if (reader.Flattened()) Warn(Warning::StructureFlattened, QString());
    SetEditorHtml(document, html, pictures);
    MarkDocumentLanguage(document, reader.Language());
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
