// Pictures in a document: PNG, JPEG, GIF, WebP (where Qt reads it) and SVG
// are shown, decoded by their declared size first; each keeps the size its book asks for (its natural
// size), and can be narrowed to a page.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QSet>
#include <QSizeF>
#include <QString>
#include <QTextFormat>

#include "shared/DocumentMarks.h"

#include <functional>
#include <optional>
#include <vector>

class QTextCursor;
class QTextDocument;

namespace app {

// The size a picture asks for, in pixels, kept on its image format so that a
// page of any width can fit it again (FitImagesToWidth).
inline constexpr int kNaturalWidthProperty = marks::kNaturalWidth;
inline constexpr int kNaturalHeightProperty = marks::kNaturalHeight;

// A picture is decoded with at most this many pixels (64 MB at 4 bytes a
// pixel): one whose header declares more is decoded smaller where its form
// allows that (JPEG, by the decoder's own scaling), else left out, before
// its pixels are allocated. Its natural size stays the declared one.
inline constexpr qint64 kMaxDecodedPicturePixels = 16LL << 20;
// A header declaring more than this is refused at once: no decoder could
// bring it under Qt's allocation limit (kPictureAllocationLimitMb).
inline constexpr qint64 kMaxDeclaredPicturePixels = 1LL << 30;
// Qt's own image allocation limit, set to match: the largest picture a
// scaled JPEG decode passes through on its way down to the cap.
inline constexpr int kPictureAllocationLimitMb = 256;

// The pixels a book's pictures may hold decoded, all together (512 MB at 4
// bytes a pixel), each distinct picture counted once however many names and
// references it has. Pictures are decoded at their own size (at most
// kMaxDecodedPicturePixels) while the book's stay within half of it; past
// that, at the page's size (PictureRoom), so a book of many large pictures
// still shows them all; one that would take the book past the whole budget
// even so is left out with a warning naming it.
inline constexpr qint64 kMaxBookPicturePixels = 128LL << 20;
// A picture's shown size is capped to the page before layout, keeping its
// aspect (however large its width, height or CSS ask it to be); where the
// page is not known, to this on either side.
inline constexpr int kMaxPictureSide = 16384;

// What is left for one more picture: the pixels it may have at its own size
// and, when it would take more, fitted to the page (empty: kMaxPictureSide
// square); negative: no budget.
struct PictureRoom {
    qint64 whole = -1;
    qint64 pixels = -1;
    QSize page;
};

// A PNG, JPEG, GIF, WebP or SVG picture (told by its first bytes); nothing
// for anything else or for a picture that does not decode. An SVG drawing
// is drawn at its own size or larger (a page is often larger than what a
// drawing declares), naming nothing outside itself (SvgWithinBook). With a name, a picture left out
// gets a warning naming it. The size its header declares goes to
// `declared` (the image itself may be smaller).
// `room` is the book's budget (see PictureRoom).
std::optional<QImage> DecodePicture(const QByteArray& bytes, const QString& name = QString(), QSize* declared = nullptr,
                                    const PictureRoom& room = {});

// True when the bytes are an SVG drawing.
bool LooksLikeSvg(const QByteArray& bytes);

// The drawing with every reference it makes (an <image>'s href) but those
// to its own parts replaced by a data: URL of the picture `read` gives for
// it, or by nothing: Qt's SVG reader would load a file by its name.
QByteArray SvgWithinBook(const QByteArray& svg, const std::function<std::optional<QByteArray>(const QString&)>& read);

// Adds the picture as a document resource and inserts it at the cursor with
// the given size (its pixel size when empty).
void InsertPicture(QTextCursor& cursor, const QImage& image, QSizeF size = QSizeF());

// The pictures of one book, each decoded once under a resource name of the
// program's own ("pagelux-picture:N"): the only names its HTML holds. The
// same bytes under other names (a link, a copy, a path spelt otherwise)
// share the decoded picture; all of them hold at most kMaxBookPicturePixels.
class PictureSet {
public:
    // The page the book is read for (empty when not known): pictures past
    // the budget are decoded to fit it, and every shown size is capped to it.
    void SetPage(QSize page) { page_ = page; }
    QSize Page() const { return page_; }
    // The resource name for the picture a book names `key` (an archive path,
    // a binary's id, a file in the folder), made from its bytes; empty when
    // there are none or they are no picture that can be shown.
    QString Add(const QString& key, const std::optional<QByteArray>& bytes);
    // The same picture as a page of its own (marks::kFullPage): a cover, a
    // picture of the spine. A name of its own, the pixels shared.
    QString AddPage(const QString& key, const std::optional<QByteArray>& bytes);
    // A picture the reader drew itself (a fixed-layout page).
    QString AddImage(const QString& key, const QImage& image, QSize declared, bool page);
    bool FullPage(const QString& resource) const { return pages_.contains(resource); }
    // Where an SVG drawing's references go: (the drawing's key, the
    // reference) to the bytes of the book's picture. Without it a drawing
    // shows nothing it names.
    void SetReferenceReader(std::function<std::optional<QByteArray>(const QString& key, const QString& reference)> r) {
        reader_ = std::move(r);
    }
    std::optional<QImage> Image(const QString& resource) const;
    // The size its header declares.
    QSize DeclaredSize(const QString& resource) const { return declared_.value(resource); }
    const std::vector<QString>& Names() const { return order_; }

private:
    QHash<QString, QString> byKey_;
    QHash<QByteArray, QString> byContent_;  // the bytes to the resource
    qint64 pixels_ = 0;                     // decoded, all together
    QSize page_;
    QHash<QString, QImage> images_;
    QHash<QString, QSize> declared_;
    std::vector<QString> order_;
    QSet<QString> pages_;
    std::function<std::optional<QByteArray>(const QString&, const QString&)> reader_;
    // `shared`: the pixels are another resource's (a page of an inline picture).
    QString Keep(const QImage& image, QSize declared, bool page, bool shared = false);
};

// Replaces the document's content with the HTML, its pictures resources of
// the document before the HTML is read; every image is given its natural
// size (and the full-page mark of a page picture), every block the language
// EditorHtml gave it (DocumentLanguages.h), and any image the set does not hold is taken out, so nothing is
// ever fetched from elsewhere later. HTML longer than pieceChars is read in
// the pieces its cut marks (EditorHtml.h) make: Qt's reader holds about
// 1 KB per element until it is done.
inline constexpr qsizetype kWholeEditorHtmlChars = 1 << 20;
void SetEditorHtml(QTextDocument& document, const QString& html, const PictureSet& pictures,
                   qsizetype pieceChars = kWholeEditorHtmlChars);

// Pictures wider than the width are narrowed to it, keeping their aspect;
// the others get their natural size back.
void FitImagesToWidth(QTextDocument& document, qreal width);

}  // namespace app
