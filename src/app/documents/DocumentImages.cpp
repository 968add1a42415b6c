#include "DocumentImages.h"

#include "DocumentLanguages.h"
#include "DocumentWarnings.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <vector>

namespace app {

namespace {

struct ImageSpan {
    int position;
    QTextImageFormat format;
};

std::vector<ImageSpan> ImagesOf(const QTextDocument& document) {
    std::vector<ImageSpan> images;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid() || !fragment.charFormat().isImageFormat()) continue;
            // One object character per image, even where several share a format.
            for (int i = 0; i < fragment.length(); ++i)
                images.push_back({fragment.position() + i, fragment.charFormat().toImageFormat()});
        }
    return images;
}

void SetFormatAt(QTextDocument& document, int position, const QTextImageFormat& format) {
    QTextCursor cursor(&document);
    cursor.setPosition(position);
    cursor.setPosition(position + 1, QTextCursor::KeepAnchor);
    cursor.setCharFormat(format);
}

QTextImageFormat WithNaturalSize(QTextImageFormat format, QSizeF size) {
    format.setWidth(size.width());
    format.setHeight(size.height());
    format.setProperty(kNaturalWidthProperty, size.width());
    format.setProperty(kNaturalHeightProperty, size.height());
    return format;
}

// The size the book asks for: both sides given, one side given (the other
// by the aspect), or the picture's own.
QSizeF AskedSize(const QTextImageFormat& format, QSize pixels) {
    const qreal w = format.width(), h = format.height();
    if (w > 0 && h > 0) return QSizeF(w, h);
    if (w > 0) return QSizeF(w, w * pixels.height() / qMax(1, pixels.width()));
    if (h > 0) return QSizeF(h * pixels.width() / qMax(1, pixels.height()), h);
    return QSizeF(pixels);
}

// The size within the page, keeping its aspect (kMaxPictureSide square
// where the page is not known): a width or height of millions asks for
// thousands of pages of nothing.
QSizeF CappedToPage(QSizeF size, QSize page) {
    const QSizeF box = page.isEmpty() ? QSizeF(kMaxPictureSide, kMaxPictureSide) : QSizeF(page);
    if (size.width() <= box.width() && size.height() <= box.height()) return size;
    const qreal scale = std::min(box.width() / size.width(), box.height() / size.height());
    return QSizeF(std::max<qreal>(1, size.width() * scale), std::max<qreal>(1, size.height() * scale));
}

}  // namespace

namespace {

// The picture's form by its first bytes: PNG, JPEG, GIF, WebP (where Qt
// has a reader for it) or SVG; empty for anything else.
QByteArray PictureFormat(const QByteArray& bytes) {
    if (bytes.startsWith("\x89PNG\r\n\x1A\n")) return "png";
    if (bytes.startsWith("\xFF\xD8\xFF")) return "jpeg";
    if (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a")) return "gif";
    if (bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP")
        return QImageReader::supportedImageFormats().contains("webp") ? "webp" : QByteArray();
    if (LooksLikeSvg(bytes)) return "svg";
    return QByteArray();
}

void LimitAllocations() {
    static const bool limited = [] {
        QImageReader::setAllocationLimit(kPictureAllocationLimitMb);
        return true;
    }();
    Q_UNUSED(limited);
}

// An SVG drawing at its own size, enlarged to kSvgPixels on its longer side
// (pages are often larger than a drawing's declared size), at most
// kMaxDecodedPicturePixels.
constexpr int kSvgPixels = 1600;

// The size to decode at within the book's room: as it is, else fitted to
// the page; empty when even that does not fit.
QSize InRoom(QSize pixels, const PictureRoom& room) {
    if (room.pixels < 0 || qint64(pixels.width()) * pixels.height() <= room.whole) return pixels;
    const QSize box = room.page.isEmpty() ? QSize(kMaxPictureSide, kMaxPictureSide) : room.page;
    const QSize fitted = pixels.width() > box.width() || pixels.height() > box.height()
                             ? pixels.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1))
                             : pixels;
    return qint64(fitted.width()) * fitted.height() > room.pixels ? QSize() : fitted;
}

std::optional<QImage> RenderSvg(const QByteArray& bytes, QSize* declared, const PictureRoom& room, bool& noRoom) {
    QSvgRenderer renderer(bytes);
    if (!renderer.isValid()) return std::nullopt;
    QSizeF size = renderer.defaultSize();
    if (size.isEmpty()) size = renderer.viewBoxF().size();
    if (size.isEmpty()) size = QSizeF(300, 150);  // what a browser gives a drawing of no size
    if (declared) *declared = size.toSize().expandedTo(QSize(1, 1));
    qreal scale = std::max<qreal>(1, kSvgPixels / std::max(size.width(), size.height()));
    scale = std::min(scale, std::sqrt(double(kMaxDecodedPicturePixels) / (size.width() * size.height())));
    const QSize pixels = InRoom((size * scale).toSize().expandedTo(QSize(1, 1)), room);
    if (pixels.isEmpty()) {
        noRoom = true;
        return std::nullopt;
    }
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return std::nullopt;
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(pixels)));
    return image;
}

}  // namespace

bool LooksLikeSvg(const QByteArray& bytes) {
    const QByteArray head = bytes.left(4096);
    const qsizetype svg = head.indexOf("<svg");
    if (svg < 0) return false;
    // Only markup before it: an XML declaration, comments, a doctype.
    const QByteArray before = head.left(svg).trimmed();
    return before.isEmpty() || before.startsWith("<?xml") || before.startsWith("<!") ||
           before.startsWith("\xEF\xBB\xBF");
}

QByteArray SvgWithinBook(const QByteArray& svg, const std::function<std::optional<QByteArray>(const QString&)>& read) {
    // Qt's SVG reader loads an <image> by its file name: every reference
    // but a fragment of the drawing itself becomes a data: URL of the
    // book's own picture, or nothing.
    static const QRegularExpression reference(QStringLiteral(R"(((?:xlink:)?href)\s*=\s*(["'])(.*?)\2)"),
                                              QRegularExpression::DotMatchesEverythingOption);
    const QString text = QString::fromUtf8(svg);
    QString out;
    qsizetype copied = 0;
    for (auto it = reference.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString target = m.captured(3).trimmed();
        if (target.startsWith('#') || target.startsWith(QLatin1String("data:"), Qt::CaseInsensitive)) continue;
        out += QStringView(text).mid(copied, m.capturedStart(0) - copied);
        QString replacement = QStringLiteral("#");
        if (const std::optional<QByteArray> bytes = read ? read(target) : std::nullopt) {
            const QByteArray form = PictureFormat(*bytes);
            if (!form.isEmpty() && form != "svg")
                replacement =
                    "data:image/" + QString::fromLatin1(form) + ";base64," + QString::fromLatin1(bytes->toBase64());
        }
        out += m.captured(1) + "=\"" + replacement + '"';
        copied = m.capturedEnd(0);
    }
    if (copied == 0) return svg;
    out += QStringView(text).mid(copied);
    return out.toUtf8();
}

std::optional<QImage> DecodePicture(const QByteArray& bytes, const QString& name, QSize* declared,
                                    const PictureRoom& room) {
    auto refuse = [&](Warning warning) -> std::optional<QImage> {
        if (!name.isEmpty()) Warn(warning, name);
        return std::nullopt;
    };
    const QByteArray form = PictureFormat(bytes);
    // An optional package would show it: say which.
    if (form.isEmpty() && bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP") return refuse(Warning::NoWebpReader);
    if (form.isEmpty()) return refuse(Warning::PictureNotShown);
    LimitAllocations();
    if (form == "svg") {
        bool noRoom = false;
        std::optional<QImage> image = RenderSvg(SvgWithinBook(bytes, {}), declared, room, noRoom);
        return image ? image : refuse(noRoom ? Warning::BookPicturesTooLarge : Warning::PictureNotShown);
    }
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer, form);
    // The header's size, before any pixel is allocated.
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty()) return refuse(Warning::PictureNotShown);
    if (declared) *declared = size;
    const qint64 pixels = qint64(size.width()) * size.height();
    if (pixels > kMaxDeclaredPicturePixels) return refuse(Warning::PictureTooLarge);
    QSize target = size;
    if (pixels > kMaxDecodedPicturePixels) {
        if (!reader.supportsOption(QImageIOHandler::ScaledSize)) return refuse(Warning::PictureTooLarge);
        const double scale = std::sqrt(double(kMaxDecodedPicturePixels) / double(pixels));
        target = QSize(qMax(1, int(size.width() * scale)), qMax(1, int(size.height() * scale)));
    }
    // Past the book's budget, at the page's size (a reader without scaled
    // decoding decodes whole, at most kMaxDecodedPicturePixels, and scales).
    target = InRoom(target, room);
    if (target.isEmpty()) return refuse(Warning::BookPicturesTooLarge);
    if (target != size) reader.setScaledSize(target);
    QImage image = reader.read();
    if (image.isNull()) return refuse(Warning::PictureUndecodable);
    return image;
}

void InsertPicture(QTextCursor& cursor, const QImage& image, QSizeF size) {
    QTextDocument* document = cursor.document();
    static int serial = 0;
    const QString name = QStringLiteral("pagelux-picture:%1").arg(++serial);
    document->addResource(QTextDocument::ImageResource, QUrl(name), image);
    QTextImageFormat format;
    format.setName(name);
    cursor.insertImage(WithNaturalSize(format, size.isEmpty() ? QSizeF(image.size()) : size));
}

QString PictureSet::Add(const QString& key, const std::optional<QByteArray>& bytes) {
    if (const auto it = byKey_.constFind(key); it != byKey_.constEnd()) return *it;
    QString resource;
    if (bytes) {
        QSize declared;
        // An SVG drawing may show the book's own pictures, and nothing else.
        const QByteArray own = reader_ && LooksLikeSvg(*bytes)
                                   ? SvgWithinBook(*bytes, [&](const QString& target) { return reader_(key, target); })
                                   : *bytes;
        // The same bytes under another name are the same picture (the key
        // shares the bytes the loader holds).
        if (const auto it = byContent_.constFind(own); it != byContent_.constEnd()) {
            resource = *it;
        } else {
            const std::optional<QImage> image =
                DecodePicture(own, key.left(200), &declared,
                              PictureRoom{kMaxBookPicturePixels / 2 - pixels_, kMaxBookPicturePixels - pixels_, page_});
            if (image) resource = Keep(*image, declared, false);
            byContent_.insert(own, resource);
        }
    }
    byKey_.insert(key, resource);
    return resource;
}

QString PictureSet::AddPage(const QString& key, const std::optional<QByteArray>& bytes) {
    const QString page = QStringLiteral("page:") + key;
    if (const auto it = byKey_.constFind(page); it != byKey_.constEnd()) return *it;
    const QString inline_ = Add(key, bytes);
    const QString resource =
        inline_.isEmpty() ? QString() : Keep(images_.value(inline_), declared_.value(inline_), true, true);
    byKey_.insert(page, resource);
    return resource;
}

QString PictureSet::AddImage(const QString& key, const QImage& image, QSize declared, bool page) {
    if (const auto it = byKey_.constFind(key); it != byKey_.constEnd()) return *it;
    QString resource;
    if (image.isNull())
        Warn(Warning::PictureNotShown, key.left(200));  // it could not be drawn (no memory for it)
    else if (qint64(image.width()) * image.height() > kMaxBookPicturePixels - pixels_)
        Warn(Warning::BookPicturesTooLarge, key.left(200));
    else
        resource = Keep(image, declared, page);
    byKey_.insert(key, resource);
    return resource;
}

QString PictureSet::Keep(const QImage& image, QSize declared, bool page, bool shared) {
    static int serial = 0;
    const QString resource = QStringLiteral("pagelux-picture:%1").arg(++serial);
    if (!shared) pixels_ += qint64(image.width()) * image.height();
    images_.insert(resource, image);
    declared_.insert(resource, declared);
    if (page) pages_.insert(resource);
    order_.push_back(resource);
    return resource;
}

std::optional<QImage> PictureSet::Image(const QString& resource) const {
    const auto it = images_.constFind(resource);
    if (it == images_.constEnd()) return std::nullopt;
    return *it;
}

void SetEditorHtml(QTextDocument& document, const QString& html, const PictureSet& pictures, qsizetype pieceChars) {
    for (const QString& name : pictures.Names())
        document.addResource(QTextDocument::ImageResource, QUrl(name), *pictures.Image(name));
    // Qt's HTML reader holds a large record per element until it is done:
    // a long document is read in pieces, each after the document so far.
    const QStringList pieces =
        html.size() > pieceChars ? html.split(QStringLiteral("<!--pagelux-cut-->")) : QStringList{html};
    document.setHtml(pieces.front());
    if (pieces.size() > 1) {
        const bool undo = document.isUndoRedoEnabled();
        document.setUndoRedoEnabled(false);
        QTextCursor cursor(&document);
        cursor.beginEditBlock();
        for (qsizetype i = 1; i < pieces.size(); ++i) {
            // A fragment's first block goes into the block at the cursor: a
            // stand-in paragraph of one character goes there (and is taken
            // out again), so the piece's own first block keeps its format.
            cursor.movePosition(QTextCursor::End);
            const int end = cursor.position();
            cursor.insertHtml(QStringLiteral("<p>\u2060</p>") + pieces[i]);
            cursor.setPosition(end);
            cursor.setPosition(end + 1, QTextCursor::KeepAnchor);
            if (cursor.selectedText() == QStringLiteral("\u2060")) cursor.removeSelectedText();
        }
        cursor.endEditBlock();
        document.setUndoRedoEnabled(undo);
    }
    const std::vector<ImageSpan> images = ImagesOf(document);
    // From the end, so that removing one leaves the positions before it.
    for (auto it = images.rbegin(); it != images.rend(); ++it) {
        const std::optional<QImage> image = pictures.Image(it->format.name());
        if (!image) {
            QTextCursor cursor(&document);
            cursor.setPosition(it->position);
            cursor.setPosition(it->position + 1, QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
            continue;
        }
        QTextImageFormat format = WithNaturalSize(
            it->format, CappedToPage(AskedSize(it->format, pictures.DeclaredSize(it->format.name())), pictures.Page()));
        if (pictures.FullPage(it->format.name())) format.setProperty(marks::kFullPage, true);
        SetFormatAt(document, it->position, format);
    }
    MarkLanguages(document);
}

void FitImagesToWidth(QTextDocument& document, qreal width) {
    for (const ImageSpan& image : ImagesOf(document)) {
        const qreal w = image.format.doubleProperty(kNaturalWidthProperty);
        const qreal h = image.format.doubleProperty(kNaturalHeightProperty);
        if (w <= 0 || h <= 0) continue;
        QTextImageFormat format = image.format;
        const qreal scale = width > 0 && w > width ? width / w : 1.0;
        format.setWidth(w * scale);
        format.setHeight(h * scale);
        if (format != image.format) SetFormatAt(document, image.position, format);
    }
}

}  // namespace app
