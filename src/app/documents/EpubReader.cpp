#include "EpubReader.h"

#include "BookMarkup.h"
#include "DocumentImages.h"
#include "EditorHtml.h"
#include "HtmlReader.h"
#include "ResourceLoader.h"
#include "ZipArchive.h"
#include "shared/Messages.h"

#include <QHash>
#include <QTextDocument>
#include <QXmlStreamReader>

namespace app {

namespace {

using messages::Id;

[[noreturn]] void Refuse(Id why, std::vector<platform::TMessage> args = {}) {
    throw messages::Error<platform::EConvertError>(Id::NotEpub, {messages::Message(why, std::move(args))});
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
QStringList SpineOf(const ZipArchive& archive, ResourceLoader& loader, const QString& package) {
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
        const QString href = manifest.value(id);
        const QString path = href.isEmpty() ? QString() : loader.Resolve(package, href);
        if (path.isEmpty()) Refuse(Id::EpubUnknownItem, {id.toStdString()});
        if (!archive.Contains(path)) Refuse(Id::EpubNoSpineDocument, {path.toStdString()});
        spine << path;
    }
    if (spine.isEmpty()) Refuse(Id::EpubEmptySpine);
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
