#include "EpubReader.h"

#include "DocumentImages.h"
#include "HtmlReader.h"
#include "ZipArchive.h"
#include "shared/Messages.h"

#include <QDir>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTextDocument>
#include <QUrl>
#include <QXmlStreamReader>

namespace app {

namespace {

using messages::Id;

[[noreturn]] void Refuse(Id why, std::vector<platform::TMessage> args = {}) {
    throw messages::Error<platform::EConvertError>(Id::NotEpub, {messages::Message(why, std::move(args))});
}

QString FolderOf(const QString& path) {
    const qsizetype slash = path.lastIndexOf('/');
    return slash < 0 ? QString() : path.left(slash);
}

// An archive path from a reference inside the file in the folder; empty for
// references out of the archive (another scheme, above its root).
QString Resolve(const QString& folder, const QString& href) {
    const QString target = QUrl::fromPercentEncoding(href.section('#', 0, 0).toUtf8());
    if (target.isEmpty() || QUrl(href).scheme().size() > 1) return QString();
    const QString path = QDir::cleanPath(target.startsWith('/') ? target.mid(1)
                                         : folder.isEmpty()     ? target
                                                                : folder + "/" + target);
    if (path.startsWith("..") || path.startsWith('/')) return QString();
    return path;
}

void CheckXml(const QXmlStreamReader& xml, const QString& file) {
    if (xml.hasError())
        Refuse(Id::EpubXmlError,
               {file.toStdString(), xml.errorString().toStdString(), std::to_string(xml.lineNumber())});
}

QString PackagePath(const ZipArchive& archive) {
    if (!archive.Contains("META-INF/container.xml")) Refuse(Id::EpubNoContainer);
    QXmlStreamReader xml(archive.Read("META-INF/container.xml"));
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"rootfile") {
            const QString path = xml.attributes().value("full-path").toString();
            if (!path.isEmpty()) return path;
        }
    }
    CheckXml(xml, "META-INF/container.xml");
    Refuse(Id::EpubNoPackage);
}

// The archive paths of the spine's documents, in reading order.
QStringList SpineOf(const ZipArchive& archive, const QString& package) {
    if (!archive.Contains(package)) Refuse(Id::EpubNoPackageFile, {package.toStdString()});
    QXmlStreamReader xml(archive.Read(package));
    QHash<QString, QString> manifest;
    QStringList order;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement()) continue;
        const QXmlStreamAttributes a = xml.attributes();
        if (xml.name() == u"item")
            manifest.insert(a.value("id").toString(), a.value("href").toString());
        else if (xml.name() == u"itemref")
            order << a.value("idref").toString();
    }
    CheckXml(xml, package);
    QStringList spine;
    for (const QString& id : order) {
        const QString path = Resolve(FolderOf(package), manifest.value(id));
        if (path.isEmpty()) Refuse(Id::EpubUnknownItem, {id.toStdString()});
        if (!archive.Contains(path)) Refuse(Id::EpubNoSpineDocument, {path.toStdString()});
        spine << path;
    }
    if (spine.isEmpty()) Refuse(Id::EpubEmptySpine);
    return spine;
}

QString Captured(const QString& text, const QRegularExpression& re) {
    const QRegularExpressionMatch m = re.match(text);
    return m.hasMatch() ? m.captured(1) : QString();
}

struct Book {
    QString css;
    QString body;
    QSet<QString> stylesheets;  // each linked stylesheet once
};

void AddDocument(const ZipArchive& archive, const QString& path, Book& book) {
    static const QRegularExpression styles(
        QStringLiteral(R"(<style\b[^>]*>(.*?)</style>)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression links(QStringLiteral(R"(<link\b[^>]*>)"),
                                          QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression href(QStringLiteral(R"(\shref\s*=\s*["']([^"']*)["'])"),
                                         QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression body(
        QStringLiteral(R"(<body\b[^>]*>(.*)</body>)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression scripts(
        QStringLiteral(R"(<script\b.*?</script>)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression hiddenNav(
        QStringLiteral(R"(<nav\b[^>]*\shidden\b[^>]*>.*?</nav>)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const QString text = DecodeMarkup(archive.Read(path));
    const QString folder = FolderOf(path);
    const qsizetype bodyStart = text.indexOf(QRegularExpression("<body\\b", QRegularExpression::CaseInsensitiveOption));
    const QString head = bodyStart < 0 ? QString() : text.left(bodyStart);
    for (auto it = styles.globalMatch(head); it.hasNext();) book.css += it.next().captured(1) + "\n";
    for (auto it = links.globalMatch(head); it.hasNext();) {
        const QString link = it.next().captured();
        if (!link.contains("stylesheet", Qt::CaseInsensitive)) continue;
        const QString css = Resolve(folder, Captured(link, href));
        if (css.isEmpty() || book.stylesheets.contains(css) || !archive.Contains(css)) continue;
        book.stylesheets.insert(css);
        book.css += DecodeMarkup(archive.Read(css)) + "\n";
    }
    QString content = bodyStart < 0 ? text : Captured(text, body);
    if (content.isEmpty() && bodyStart >= 0) content = text.mid(bodyStart);  // a body never closed
    content.remove(scripts);
    // EPUB 3 hides its landmarks list in the navigation document; the editor
    // knows no hidden attribute.
    content.remove(hiddenNav);
    content = RewritePictureSources(content, [&](const QString& src) {
        const QString picture = Resolve(folder, src);
        return archive.Contains(picture) ? picture : QString();
    });
    book.body += "<div>" + content + "</div>\n";
}

}  // namespace

bool LooksLikeEpub(const QByteArray& bytes) {
    return bytes.startsWith("PK\x03\x04") && bytes.mid(30, 28) == "mimetypeapplication/epub+zip";
}

void ReadEpub(const QByteArray& bytes, QTextDocument& document) {
    const ZipArchive archive(bytes);
    Book book;
    for (const QString& path : SpineOf(archive, PackagePath(archive))) AddDocument(archive, path, book);
    document.setHtml(
        PageBreaksForEditor("<html><head><style>" + book.css + "</style></head><body>" + book.body + "</body></html>"));
    ResolvePictures(document, [&](const QString& name) {
        try {
            return archive.Contains(name) ? archive.Read(name) : QByteArray();
        } catch (const platform::EConvertError&) {
            return QByteArray();  // a damaged picture is left out, the text stays
        }
    });
}

}  // namespace app
