#include "Fb2Reader.h"

#include "DocumentImages.h"
#include "ZipArchive.h"
#include "shared/Messages.h"

#include <QHash>
#include <QSet>
#include <QTextDocument>
#include <QXmlStreamReader>

#include <algorithm>

namespace app {

namespace {

constexpr int kMaxDepth = 256;  // deeper nesting is no book but an attack on the stack

using messages::Id;

[[noreturn]] void Refuse(const platform::TMessage& why) {
    throw messages::Error<platform::EConvertError>(Id::NotFb2, {why});
}

QString HrefOf(const QXmlStreamAttributes& attributes) {
    for (const QXmlStreamAttribute& a : attributes)
        if (a.name() == u"href") return a.value().toString();
    return QString();
}

// First pass: the XML must be well formed with a FictionBook root and a
// body; the pictures (binary elements, base64) are collected by id.
QHash<QString, QByteArray> CheckAndCollectBinaries(const QByteArray& bytes) {
    QXmlStreamReader xml(bytes);
    QHash<QString, QByteArray> binaries;
    bool root = false, body = false;
    int depth = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isEndElement()) --depth;
        if (!xml.isStartElement()) continue;
        if (++depth > kMaxDepth) Refuse(messages::Message(Id::Fb2TooDeep));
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
            if (!id.isEmpty()) binaries.insert(id, QByteArray::fromBase64(data.toLatin1()));
        }
    }
    if (xml.hasError())
        Refuse(messages::Message(Id::XmlError, {xml.errorString().toStdString(), std::to_string(xml.lineNumber()),
                                                std::to_string(xml.columnNumber())}));
    if (!root) Refuse(messages::Message(Id::Fb2NoRoot));
    if (!body) Refuse(messages::Message(Id::Fb2NoBody));
    return binaries;
}

// Second pass: the book as the editor's HTML.
class HtmlOfFb2 {
public:
    explicit HtmlOfFb2(const QByteArray& bytes) : xml_(bytes) {}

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
        html_ += "<" + tag + (css.isEmpty() ? QString() : " style=\"" + css + "\"") + ">";
    }
    void Close(const QString& tag) { html_ += "</" + tag + ">"; }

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

    static QString ImageName(const QXmlStreamAttributes& attributes) {
        const QString href = HrefOf(attributes);
        return href.startsWith('#') ? href.mid(1) : QString();  // only pictures inside the book
    }

    void Body() {
        // A second body holds the notes: it starts on a page of its own.
        if (bodies_++ > 0) pageBreak_ = true;
        Children(0);
    }

    // The children of a block container (body, section, epigraph, cite, ...).
    void Children(int sectionDepth) {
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
        Open("div", epigraph ? "margin-left:40px;font-style:italic;" : "margin-left:40px;");
        Children(std::max(sectionDepth, 3));  // titles inside stay small, sections start no page
        Close("div");
    }

    void Poem() {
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
    }

    void Image() {
        const QString name = ImageName(xml_.attributes());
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
                    const QString image = ImageName(xml_.attributes());
                    if (!image.isEmpty()) open = "<img src=\"" + image.toHtmlEscaped() + "\">";
                } else if (name == u"a" && xml_.attributes().value("type") == u"note")
                    open = "<sup>", close = "</sup>";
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
    QString html_;
    bool pageBreak_ = false;
    bool started_ = false;  // something is already on the first page
    int bodies_ = 0;
};

}  // namespace

bool LooksLikeFb2(const QByteArray& bytes) { return bytes.left(4096).contains("<FictionBook"); }

void ReadFb2(const QByteArray& bytes, QTextDocument& document) {
    const QHash<QString, QByteArray> binaries = CheckAndCollectBinaries(bytes);
    const QString html = HtmlOfFb2(bytes).Run();
    document.setHtml(html);
    ResolvePictures(document, [&](const QString& name) { return binaries.value(name); });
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
