/*
 * Turns the bytes of an EPUB into the editor's document. ReadEpub opens the archive, parses the
 * package into a manifest and a checked spine, holds the spine's text to its budget and sets up
 * the font transform. BookHtml then walks the spine in order, appending to one HTML string while
 * its PictureSet collects the pictures that string names, and both go to SetEditorHtml together.
 * Broken structure raises through Refuse, while a spine item with nothing to show only gives a
 * warning. BookHtml holds the archive, loader and package by reference, so they must outlive it.
 */
#include "EpubReader.h"

#include "BookFonts.h"
#include "BookMarkup.h"
#include "DocumentImages.h"
#include "DocumentLanguages.h"
#include "DocumentWarnings.h"
#include "EditorHtml.h"
#include "HtmlReader.h"
#include "ResourceLoader.h"
#include "ZipArchive.h"
#include "shared/Messages.h"
#include "shared/SealedDocument.h"

#include <QAbstractTextDocumentLayout>
#include <QHash>
#include <QImageReader>
#include <QPainter>
#include <QSet>
#include <QTextDocument>
#include <QUrl>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>

namespace app {

namespace {

using messages::Id;

// Wraps the precise reason as an argument of the general NotEpub message. Being noreturn, it may
// end a function such as PackagePath that has no value left to return.
[[noreturn]] void Refuse(Id why, std::vector<platform::TMessage> args = {}) {
    throw messages::Error<platform::EConvertError>(Id::NotEpub, {messages::Message(why, std::move(args))});
}

// Belongs after a read loop: atEnd() is also true once the reader hits an error, so without this
// check a malformed file would pass for a short one.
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

struct ManifestItem {
    QString path;  // in the archive; empty when the href leaves it
    QString href;  // as the manifest gives it
    QString mediaType;
    QString fallback;  // another item's id
    QStringList properties;
};

struct SpineItem {
    QString id;
    bool prePaginated = false;
};

struct Package {
    QHash<QString, ManifestItem> manifest;  // by id
    std::vector<SpineItem> spine;
    QString cover;  // the cover picture's archive path
    QString language;
    QString identifier;  // the unique identifier
    QString uuid;        // the first urn:uuid: identifier (Adobe's font key)
};

// Reads the file in one pass but settles the cover, the identifier and the spine only after it,
// since each refers to ids that may be declared anywhere in the file. Every spine entry returned
// is in the manifest with a non-empty path.
Package PackageOf(const ZipArchive& archive, ResourceLoader& loader, const QString& path) {
    if (!archive.Contains(path)) Refuse(Id::EpubNoPackageFile, {path.toStdString()});
    QXmlStreamReader xml(archive.Read(path));
    Package package;
    QString uniqueId, coverId;
    QHash<QString, QString> identifiers;  // by id
    bool wholeBookFixed = false;
    struct Ref {
        QString id;
        QStringList properties;
    };
    std::vector<Ref> refs;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement()) continue;
        const QXmlStreamAttributes a = xml.attributes();
        const QStringView name = xml.name();
        if (name == u"package") {
            uniqueId = a.value("unique-identifier").toString();
        } else if (name == u"identifier") {
            const QString id = a.value("id").toString();
            const QString value = xml.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
            identifiers.insert(id, value);
            if (package.uuid.isEmpty() && value.startsWith(QLatin1String("urn:uuid:"), Qt::CaseInsensitive))
                package.uuid = value;
        } else if (name == u"language" && package.language.isEmpty()) {
            package.language = xml.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
        } else if (name == u"meta") {
            if (a.value("name") == u"cover") coverId = a.value("content").toString().trimmed();
            if (a.value("property") == u"rendition:layout")
                wholeBookFixed = xml.readElementText(QXmlStreamReader::SkipChildElements).trimmed() == u"pre-paginated";
        } else if (name == u"item") {
            ManifestItem item;
            const QString href = a.value("href").toString();
            item.href = href;
            item.path = href.isEmpty() ? QString() : loader.Resolve(path, href);
            item.mediaType = a.value("media-type").toString().trimmed().toLower();
            item.fallback = a.value("fallback").toString().trimmed();
            item.properties = a.value("properties").toString().split(' ', Qt::SkipEmptyParts);
            if (item.properties.contains("cover-image") && !item.path.isEmpty()) package.cover = item.path;
            package.manifest.insert(a.value("id").toString(), item);
        } else if (name == u"itemref") {
            refs.push_back(
                {a.value("idref").toString(), a.value("properties").toString().split(' ', Qt::SkipEmptyParts)});
        }
    }
    CheckXml(xml, path);
    if (refs.size() > size_t(kMaxSpineReferences)) Refuse(Id::EpubTooManySpineItems);
    package.identifier = identifiers.value(uniqueId);
    if (package.identifier.isEmpty() && !identifiers.isEmpty()) package.identifier = identifiers.begin().value();
    // <meta name="cover"> names an item, or now and then its file.
    if (package.cover.isEmpty() && !coverId.isEmpty()) {
        // The value is tried as an id first. Failing that, "cover.jpg" matches an image item whose
        // path ends so, such as OEBPS/images/cover.jpg.
        if (const auto it = package.manifest.constFind(coverId); it != package.manifest.constEnd())
            package.cover = it->path;
        else
            for (const ManifestItem& item : package.manifest)
                if (item.path.endsWith(coverId) && item.mediaType.startsWith(QLatin1String("image/")))
                    package.cover = item.path;
    }
    for (const Ref& ref : refs) {
        const auto it = package.manifest.constFind(ref.id);
        // Tested before the general check below, which would also catch it, so that the message
        // can name the offending href.
        if (it != package.manifest.constEnd() && it->path.isEmpty() && !it->href.trimmed().isEmpty())
            Refuse(Id::EpubSpineOutside, {ref.id.toStdString(), it->href.toStdString()});
        if (it == package.manifest.constEnd() || it->path.isEmpty())
            Refuse(Id::EpubUnknownItem, {ref.id.toStdString()});
        // The reference's own property overrides the book's: in a pre-paginated book, an itemref
        // with rendition:layout-reflowable is read as flowing text. With both properties present,
        // reflowable wins by coming last.
        bool fixed = wholeBookFixed;
        if (ref.properties.contains("rendition:layout-pre-paginated")) fixed = true;
        if (ref.properties.contains("rendition:layout-reflowable")) fixed = false;
        package.spine.push_back({ref.id, fixed});
    }
    if (package.spine.empty()) Refuse(Id::EpubEmptySpine);
    return package;
}

enum class ItemKind { Document, Picture, Other };

// Decides by the declared media type; the file ending counts only when no type is given, and only
// for documents. Other sends Shown on to the item's fallback.
ItemKind KindOf(const ManifestItem& item) {
    const QString& type = item.mediaType;
    if (type == u"application/xhtml+xml" || type == u"text/html" || type == u"application/xml")
        return ItemKind::Document;
    if (type == u"image/jpeg" || type == u"image/png" || type == u"image/gif" || type == u"image/svg+xml")
        return ItemKind::Picture;
    if (type == u"image/webp")
        return QImageReader::supportedImageFormats().contains("webp") ? ItemKind::Picture : ItemKind::Other;
    if (type.isEmpty()) {
        const QString lower = item.path.toLower();
        if (lower.endsWith(".xhtml") || lower.endsWith(".html") || lower.endsWith(".htm")) return ItemKind::Document;
    }
    return ItemKind::Other;
}

// The first item of the fallback chain from `id` the program can show, or
// null.
const ManifestItem* Shown(const Package& package, const QString& id) {
    // Ids already tried, so a chain such as a to b to a ends with null instead of looping.
    QSet<QString> seen;
    for (QString at = id; !at.isEmpty() && !seen.contains(at); at = package.manifest.value(at).fallback) {
        seen.insert(at);
        const auto it = package.manifest.constFind(at);
        if (it == package.manifest.constEnd()) return nullptr;
        if (KindOf(*it) != ItemKind::Other && !it->path.isEmpty()) return &*it;
    }
    return nullptr;
}

// The spine's documents, each as often as it is listed, within the text
// budget (by the sizes the archive's directory gives, before inflating).
void CheckTextBudget(const ZipArchive& archive, const Package& package) {
    // The limit is tested after each addition. At 64 MiB, a document of 20 MiB listed four times
    // is refused at the fourth, with 80 MiB, although its text would be read only once.
    qint64 total = 0;
    for (const SpineItem& spine : package.spine) {
        const ManifestItem* item = Shown(package, spine.id);
        if (!item || KindOf(*item) != ItemKind::Document) continue;
        total += std::max<qint64>(0, archive.Size(item->path));
        if (total > kMaxBookTextBytes) Refuse(Id::EpubTooMuchText);
    }
}

// Obfuscated fonts, as META-INF/encryption.xml names them.
QHash<QString, FontObfuscation> ObfuscatedFonts(const ZipArchive& archive) {
    QHash<QString, FontObfuscation> fonts;
    if (!archive.Contains("META-INF/encryption.xml")) return fonts;
    QXmlStreamReader xml(archive.Read("META-INF/encryption.xml"));
    // Carried from an EncryptionMethod to the CipherReference that follows it, and reset at each
    // EncryptedData, so that an entry without a method does not inherit the one before.
    FontObfuscation algorithm = FontObfuscation::None;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement()) continue;
        if (xml.name() == u"EncryptedData") algorithm = FontObfuscation::None;
        if (xml.name() == u"EncryptionMethod")
            algorithm = ObfuscationNamed(xml.attributes().value("Algorithm").toString());
        if (xml.name() == u"CipherReference" && algorithm != FontObfuscation::None) {
            // The URI is of the archive's top, percent-encoded.
            const QString uri = QUrl::fromPercentEncoding(xml.attributes().value("URI").toString().toUtf8());
            fonts.insert(uri.startsWith('/') ? uri.mid(1) : uri, algorithm);
        }
    }
    return fonts;
}

// A fixed-layout page larger than this (pixels on its longer side) is
// drawn smaller: the page engine scales it to the page anyway.
constexpr int kLargestDrawnPage = 1600;

// A fixed-layout document drawn at its viewport, as one picture.
QImage DrawnPage(const QString& html, const PictureSet& pictures, QSize viewport, const QFont& font) {
    // At most 1, so small pages are not enlarged: a viewport of 1200 by 2400 gives 1600 / 2400 and
    // an image of 800 by 1600. The viewport must not be empty, as its longer side is the divisor;
    // Page sees to that.
    const qreal scale = std::min<qreal>(1, qreal(kLargestDrawnPage) / std::max(viewport.width(), viewport.height()));
    const QSize pixels = (QSizeF(viewport) * scale).toSize().expandedTo(QSize(1, 1));
    QImage image(pixels, QImage::Format_RGB32);
    if (image.isNull()) return image;
    image.setDotsPerMeterX(3780);  // 96 dots per inch, as the pages
    image.setDotsPerMeterY(3780);
    image.fill(Qt::white);
    SealedDocument page;
    page.setUndoRedoEnabled(false);
    page.setDefaultFont(font);
    page.setDocumentMargin(0);
    // Its pictures are capped to its own viewport, not to the page it ends on.
    PictureSet within = pictures;
    within.SetPage(viewport);
    SetEditorHtml(page, html, within);
    FitImagesToWidth(page, viewport.width());
    // The layout has to measure text at the image's resolution, so the device is set before the
    // width is given and the page drawn.
    page.documentLayout()->setPaintDevice(&image);
    page.setTextWidth(viewport.width());
    QPainter painter(&image);
    painter.scale(scale, scale);
    page.drawContents(&painter, QRectF(QPointF(0, 0), QSizeF(viewport)));
    return image;
}

// Builds the book's HTML by appending to html_ item by item. It is used once, in the order
// constructor, SetPage, Run, Pictures; the picture names in the HTML mean something only together
// with pictures_.
class BookHtml {
public:
    BookHtml(const ZipArchive& archive, ResourceLoader& loader, const Package& package, const StyleContext& context,
             const QFont& font)
        : archive_(archive), loader_(loader), package_(package), context_(context), font_(font) {
        // The lambda captures this, so the object must stay where it was built for as long as
        // pictures_ may call it.
        pictures_.SetReferenceReader(
            [this](const QString& key, const QString& reference) { return loader_.Load(key, reference); });
        // Counted by the path finally shown, so two spine ids whose fallbacks lead to one file
        // count as 2, and that file's text and HTML are kept for reuse.
        for (const SpineItem& spine : package_.spine)
            if (const ManifestItem* item = Shown(package_, spine.id)) ++listed_[item->path];
    }

    QString Run() {
        html_ = QStringLiteral("<html><body>");
        if (!package_.cover.isEmpty()) {
            // cover_ is set only when a name comes back, so a cover that could not be added does
            // not suppress the spine item that shows the same picture.
            const QString name = pictures_.AddPage(package_.cover, loader_.Read(package_.cover));
            if (!name.isEmpty()) {
                html_ += Picture(name);
                cover_ = package_.cover;
            }
        }
        // The flag goes by position in the spine, not by what was shown: if item 0 is left out,
        // item 1 is still not compared with the cover.
        for (size_t i = 0; i < package_.spine.size(); ++i) Item(package_.spine[i], i == 0);
        html_ += QStringLiteral("</body></html>");
        return html_;
    }

    const PictureSet& Pictures() const { return pictures_; }
    void SetPage(QSize page) { pictures_.SetPage(page); }

private:
    static QString Picture(const QString& name) { return "<p><img src=\"" + name.toHtmlEscaped() + "\"></p>"; }

    // Marks a place where SetEditorHtml may cut, but not before the first block. The opening tags
    // are 12 characters, and sizeof counts the terminating null too, hence the 1 taken off.
    void Break() {
        if (html_.size() > qsizetype(sizeof("<html><body>")) - 1) html_ += kEditorHtmlCut;
    }

    void Item(const SpineItem& spine, bool first) {
        const ManifestItem* item = Shown(package_, spine.id);
        const QString path = package_.manifest.value(spine.id).path;
        if (!item) {
            Warn(Warning::SpineItemNotShown, path.isEmpty() ? spine.id : path);
            return;
        }
        if (KindOf(*item) == ItemKind::Picture) {
            if (first && item->path == cover_) return;  // the cover again
            const QString name = pictures_.AddPage(item->path, loader_.Read(item->path));
            if (name.isEmpty()) return;
            Break();
            html_ += Picture(name);
            return;
        }
        if (!archive_.Contains(item->path)) Refuse(Id::EpubNoSpineDocument, {item->path.toStdString()});
        // A document the spine lists again is read once.
        const bool again = listed_.value(item->path) > 1;
        auto kept = texts_.find(item->path);
        const QString read = kept == texts_.end() ? DecodeMarkup(archive_.Read(item->path)) : QString();
        if (kept == texts_.end() && again) kept = texts_.insert(item->path, read);
        // Refers either to the local string or to the entry in texts_, which spares a copy;
        // nothing below may add to texts_ while it is in use.
        const QString& text = kept == texts_.end() ? read : *kept;
        EditorHtmlOptions options;
        options.context = context_;
        options.context.language = package_.language;
        if (spine.prePaginated) {
            Page(text, item->path, options, first);
            return;
        }
        const bool opening = html_.size() <= qsizetype(sizeof("<html><body>")) - 1;
        // A chapter starts a page (the engine drops a break at the top).
        options.firstStyle = QStringLiteral("page-break-before:always;");
        BookPart part = Part(text, item->path, options);
        // A first document that is the cover again, picture alone, is left out.
        if (first && !cover_.isEmpty() && !part.hasText && part.pictures.contains(cover_)) return;
        // Whether a document avoids the break is known only after reading it, so it is made again
        // without the break style. When nothing comes before it in the book, there is no page to
        // join and the first result stands.
        if (part.avoidBreakBefore && !opening) {
            options.firstStyle.clear();
            part = Part(text, item->path, options);
        }
        Break();
        html_ += part.html;
    }

    // The document as editor HTML, made once for each way it starts.
    BookPart Part(const QString& text, const QString& path, const EditorHtmlOptions& options) {
        // The starting style is part of the key because it is written into the HTML: one chapter
        // can be stored twice, with and without its break.
        const QString key = options.firstStyle + '\n' + path;
        if (const auto it = parts_.constFind(key); it != parts_.constEnd()) return *it;
        BookPart part =
            ReadBookPart({text, true, path, path}, loader_, pictures_, sheets_, QStringLiteral("div"), options);
        if (listed_.value(path) > 1) parts_.insert(key, part);
        return part;
    }

    // A fixed-layout document: one page, a picture of it at its viewport
    // (a document that is one picture alone is that picture).
    void Page(const QString& text, const QString& path, const EditorHtmlOptions& options, bool first) {
        const BookPart part = ReadBookPart({text, true, path, path}, loader_, pictures_, sheets_, QString(), options);
        QString name;
        if (!part.hasText && part.pictures.size() == 1) {
            if (first && part.pictures.front() == cover_) return;  // the cover again
            name = pictures_.AddPage(part.pictures.front(), loader_.Read(part.pictures.front()));
        } else {
            // Falls back from the document's own viewport to the page of the context, which may be
            // 0 by 0, and then to 600 by 800, so DrawnPage does not divide by 0.
            QSize viewport = part.viewport;
            if (viewport.isEmpty()) viewport = QSize(context_.pageWidth, context_.pageHeight);
            if (viewport.isEmpty()) viewport = QSize(600, 800);
            name = pictures_.AddImage("page:" + path, DrawnPage(part.html, pictures_, viewport, font_), viewport, true);
        }
        if (name.isEmpty()) return;
        Break();
        html_ += Picture(name);
    }

    const ZipArchive& archive_;
    ResourceLoader& loader_;
    const Package& package_;
    const StyleContext& context_;
    QFont font_;
    PictureSet pictures_;
    StyleSheets sheets_;
    QString html_;
    QString cover_;                   // the cover's archive path, once it is the first page
    QHash<QString, int> listed_;      // how often the spine lists each document, by its path
    QHash<QString, QString> texts_;   // the text of each document listed again
    QHash<QString, BookPart> parts_;  // its editor HTML, by how it starts and its path
};

}  // namespace

// A zip local header has 30 fixed bytes; the name "mimetype" (8) and the content
// "application/epub+zip" (20) follow, 28 in all. The match needs that entry first, stored
// uncompressed and with no extra field between name and content.
bool LooksLikeEpub(const QByteArray& bytes) {
    return bytes.startsWith("PK\x03\x04") && bytes.mid(30, 28) == "mimetypeapplication/epub+zip";
}

void ReadEpub(const QByteArray& bytes, QTextDocument& document, const StyleContext& context) {
    const ZipArchive archive(bytes);
    ResourceLoader loader = ResourceLoader::InArchive(archive);
    const Package package = PackageOf(archive, loader, PackagePath(archive));
    CheckTextBudget(archive, package);
    // Installed before BookHtml loads anything. The lambda owns its copy of fonts but only refers
    // to package, so the loader must not load once package is gone.
    if (const QHash<QString, FontObfuscation> fonts = ObfuscatedFonts(archive); !fonts.isEmpty())
        loader.SetTransform([fonts, &package](const QString& name, QByteArray font) {
            const FontObfuscation algorithm = fonts.value(name, FontObfuscation::None);
            if (algorithm == FontObfuscation::None) return font;
            // Adobe's scheme takes its key from the urn:uuid: identifier. The package's unique
            // identifier serves for any other scheme, and for Adobe's when no such uuid was found.
            return Deobfuscated(
                std::move(font), algorithm,
                algorithm == FontObfuscation::Adobe && !package.uuid.isEmpty() ? package.uuid : package.identifier);
        });
    BookHtml book(archive, loader, package, context, document.defaultFont());
    book.SetPage(QSize(context.pageWidth, context.pageHeight));
    const QString html = book.Run();
    SetEditorHtml(document, html, book.Pictures());
    MarkDocumentLanguage(document, package.language);
}

}  // namespace app
