// Pictures in a document: only PNG and JPEG are shown; each keeps the size
// its book asks for (its natural size), and can be narrowed to a page.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QSizeF>
#include <QString>
#include <QTextFormat>

#include "shared/DocumentMarks.h"

#include <functional>
#include <optional>

class QTextCursor;
class QTextDocument;

namespace app {

// The size a picture asks for, in pixels, kept on its image format so that a
// page of any width can fit it again (FitImagesToWidth).
inline constexpr int kNaturalWidthProperty = marks::kNaturalWidth;
inline constexpr int kNaturalHeightProperty = marks::kNaturalHeight;

// At most this many pixels per picture: a crafted header cannot make us
// allocate gigabytes.
inline constexpr qint64 kMaxPicturePixels = 8192LL * 8192LL;

// A PNG or JPEG picture (told by its signature); nothing for anything else
// or for a picture that does not decode.
std::optional<QImage> DecodePicture(const QByteArray& bytes);

// Adds the picture as a document resource and inserts it at the cursor with
// the given size (its pixel size when empty).
void InsertPicture(QTextCursor& cursor, const QImage& image, QSizeF size = QSizeF());

// The bytes of a picture named in the document; empty when there is none.
using PictureSource = std::function<QByteArray(const QString& name)>;

// Gives every image of the document its picture from the source, as a
// resource, with its natural size; images the source cannot give as PNG or
// JPEG are taken out, so nothing is ever fetched from elsewhere later.
void ResolvePictures(QTextDocument& document, const PictureSource& source);

// Pictures wider than the width are narrowed to it, keeping their aspect;
// the others get their natural size back.
void FitImagesToWidth(QTextDocument& document, qreal width);

}  // namespace app
