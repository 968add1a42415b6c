#include "DocumentImages.h"

#include <QBuffer>
#include <QImageReader>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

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

std::optional<QImage> DecodePicture(const QByteArray& bytes) {
    const bool png = bytes.startsWith("\x89PNG\r\n\x1A\n");
    const bool jpeg = bytes.startsWith("\xFF\xD8\xFF");
    if (!png && !jpeg) return std::nullopt;
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer, png ? "png" : "jpeg");
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty() || qint64(size.width()) * size.height() > kMaxPicturePixels)
        return std::nullopt;
    QImage image = reader.read();
    if (image.isNull()) return std::nullopt;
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

void ResolvePictures(QTextDocument& document, const PictureSource& source) {
    const std::vector<ImageSpan> images = ImagesOf(document);
    // From the end, so that removing one leaves the positions before it.
    for (auto it = images.rbegin(); it != images.rend(); ++it) {
        const QString name = it->format.name();
        const std::optional<QImage> image = name.isEmpty() ? std::nullopt : DecodePicture(source(name));
        if (!image) {
            QTextCursor cursor(&document);
            cursor.setPosition(it->position);
            cursor.setPosition(it->position + 1, QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
            continue;
        }
        document.addResource(QTextDocument::ImageResource, QUrl(name), *image);
        SetFormatAt(document, it->position, WithNaturalSize(it->format, AskedSize(it->format, image->size())));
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
