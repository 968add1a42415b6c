#include "EpubReader.h"

#include "BookMarkup.h"
#include "DocumentImages.h"
#include "EditorHtml.h"
#include "HtmlReader.h"
#include "ResourceLoader.h"
#include "ZipArchive.h"
#include "platform/Exceptions.h"

#include <QHash>
#include <QTextDocument>
#include <QXmlStreamReader>

namespace app {

namespace {

[[noreturn]] void Refuse(const QString& what) {
    throw platform::EConvertError(("not an EPUB book: " + what).toStdString());
}

void CheckXml(const QXmlStreamReader& xml, const QString& file) {
    if (xml.hasError()) Refuse(QStringLiteral("%1: %2 (line %3)").arg(file, xml.errorString()).arg(xml.lineNumber()));
}

QString PackagePath(const ZipArchive& archive) {
    if (!archive.Contains("META-INF/container.xml")) Refuse("no META-INF/container.xml");
    QXmlStreamReader xml(archive.Read("META-INF/container.xml"));
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"rootfile") {
            const QString path = xml.attributes().value("full-path").toString();
            if (!path.isEmpty()) return path;
        }
    }
    CheckXml(xml, "META-INF/container.xml");
    Refuse("META-INF/container.xml names no package file");
}

// The archive paths of the spine's documents, in reading order.
QStringList SpineOf(const ZipArchive& archive, ResourceLoader& loader, const QString& package) {
    if (!archive.Contains(package)) Refuse("the package file " + package + " is missing");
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
        const QString href = manifest.value(id);
        const QString path = href.isEmpty() ? QString() : loader.Resolve(package, href);
        if (path.isEmpty()) Refuse("the spine names \"" + id + "\", which the manifest does not give");
        if (!archive.Contains(path)) Refuse("the spine document " + path + " is missing");
        spine << path;
    }
    if (spine.isEmpty()) Refuse("the spine is empty");
    return spine;
}

}  // namespace

bool LooksLikeEpub(const QByteArray& bytes) {
    return bytes.startsWith("PK\x03\x04") && bytes.mid(30, 28) == "mimetypeapplication/epub+zip";
}

void ReadEpub(const QByteArray& bytes, QTextDocument& document) {
    const ZipArchive archive(bytes);
    ResourceLoader loader = ResourceLoader::InArchive(archive);
    const QStringList spine = SpineOf(archive, loader, PackagePath(archive));
    PictureSet pictures;
    StyleSheets sheets;
    QString html = QStringLiteral("<html><body>");
    for (const QString& path : spine) {
        const QString text = DecodeMarkup(archive.Read(path));
        if (path != spine.front()) html += kEditorHtmlCut;
        html += EditorHtmlOf({text, true, path, path}, loader, pictures, sheets, QStringLiteral("div"));
    }
    html += QStringLiteral("</body></html>");
    SetEditorHtml(document, html, pictures);
}

}  // namespace app
