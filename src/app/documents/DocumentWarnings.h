// The warnings the readers give: what of a book was left out or laid out
// differently, while the rest of it is read. Each is an identity with its
// subject; the text is made in one place (WarningText) and goes to the sink,
// standard error unless a test sets another.
#pragma once

#include <QString>

#include <functional>

namespace app {

enum class Warning {
    ResourceOutsideBook,    // a path out of the book's folder or archive, or another URL scheme
    ResourceMissing,        // nothing of that name in the book
    ResourceNotRegular,     // a device, FIFO, socket or folder
    ResourceTooLarge,       // above kMaxResourceBytes
    BookResourcesTooLarge,  // the book's resources together above kMaxBookResourceBytes
    ResourceUnreadable,     // the file system refused it
    PictureNotShown,        // not a PNG, JPEG, GIF, WebP or SVG picture, or damaged
    PictureTooLarge,        // more pixels than kMaxDeclaredPicturePixels, in a form that cannot be decoded smaller
    StructureFlattened,     // nested deeper than the caps: the rest is laid out as plain paragraphs
    SpineItemNotShown,      // an EPUB spine item of a kind no member of its fallback chain can show
};

// "pagelux: warning: " is the sink's; this is the rest, in English.
QString WarningText(Warning warning, const QString& subject);

using WarningSink = std::function<void(Warning, const QString& subject)>;

// Gives the warning to the sink.
void Warn(Warning warning, const QString& subject);

// Replaces the sink (an empty one restores standard error); returns the old
// one, for a scope that captures warnings.
WarningSink SetWarningSink(WarningSink sink);

}  // namespace app
