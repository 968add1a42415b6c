#include "DocumentImages.h"

#include "DocumentWarnings.h"

#include <QBuffer>
#include <QImageReader>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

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

}  // namespace

std::optional<QImage> DecodePicture(const QByteArray& bytes, const QString& name, QSize* declared) {
    auto refuse = [&](Warning warning) -> std::optional<QImage> {
        if (!name.isEmpty()) Warn(warning, name);
        return std::nullopt;
    };
    const bool png = bytes.startsWith("\x89PNG\r\n\x1A\n");
    const bool jpeg = bytes.startsWith("\xFF\xD8\xFF");
    if (!png && !jpeg) return refuse(Warning::PictureNotShown);
    static const bool limited = [] {
        QImageReader::setAllocationLimit(kPictureAllocationLimitMb);
        return true;
    }();
    Q_UNUSED(limited);
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer, png ? "png" : "jpeg");
    // The header's size, before any pixel is allocated.
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty()) return refuse(Warning::PictureNotShown);
    if (declared) *declared = size;
    const qint64 pixels = qint64(size.width()) * size.height();
    if (pixels > kMaxDeclaredPicturePixels) return refuse(Warning::PictureTooLarge);
    if (pixels > kMaxDecodedPicturePixels) {
        if (!reader.supportsOption(QImageIOHandler::ScaledSize)) return refuse(Warning::PictureTooLarge);
        const double scale = std::sqrt(double(kMaxDecodedPicturePixels) / double(pixels));
        reader.setScaledSize(QSize(qMax(1, int(size.width() * scale)), qMax(1, int(size.height() * scale))));
    }
    QImage image = reader.read();
    if (image.isNull()) return refuse(Warning::PictureNotShown);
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
        if (const std::optional<QImage> image = DecodePicture(*bytes, key.left(200), &declared)) {
            static int serial = 0;
            resource = QStringLiteral("pagelux-picture:%1").arg(++serial);
            images_.insert(resource, *image);
            declared_.insert(resource, declared);
            order_.push_back(resource);
        }
    }
    byKey_.insert(key, resource);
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
        SetFormatAt(document, it->position,
                    WithNaturalSize(it->format, AskedSize(it->format, pictures.DeclaredSize(it->format.name()))));
    }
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
