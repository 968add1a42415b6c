// The warnings the readers give: what of a book was left out or laid out
// differently, while the rest of it is read. Each is an identity with its
// subject (empty: the document as a whole), given to the sink; its text is a
// row of the message table (WarningMessage), made at the edge in the user's
// language. Without a sink it goes to standard error in English.
#pragma once

#include "shared/Messages.h"

#include <QString>

#include <functional>

namespace app {

enum class Warning {
    ResourceOutsideBook,    // a path out of the book's folder or archive, or another URL scheme
    ResourceMissing,        // nothing of that name in the book
    ResourceNotRegular,     // a device, FIFO, socket or folder
    ResourceTooLarge,       // above kMaxResourceBytes
    BookResourcesTooLarge,  // the book's resources together above kMaxBookResourceBytes
    BookPicturesTooLarge,   // the book's decoded pictures together above kMaxBookPicturePixels
    BookStylesTooLarge,     // the book's stylesheets together above kMaxBookStyleBytes
    ResourceUnreadable,     // the file system refused it
    ResourceChanged,        // its size or modification time changed while it was read
    PictureNotShown,        // not a PNG, JPEG, GIF, WebP or SVG picture, or damaged
    NoWebpReader,           // a WebP picture, and Qt's WebP reader is not installed
    PictureUndecodable,     // a picture by its header whose pixels could not be decoded (damaged, or no memory)
    PictureTooLarge,        // more pixels than kMaxDeclaredPicturePixels, in a form that cannot be decoded smaller
    StructureFlattened,     // nested deeper than the caps: the rest is laid out as plain paragraphs
    SpineItemNotShown,      // an EPUB spine item of a kind no member of its fallback chain can show
    FontNotUsable,          // a font of the book none of whose sources is a font Qt can use
};

// The warning as a message of the program's table: "warning: ..." with the
// warning's own message inside.
platform::TMessage WarningMessage(Warning warning, const QString& subject);

// Its text in English, without "warning: ".
QString WarningText(Warning warning, const QString& subject);

using WarningSink = std::function<void(Warning, const QString& subject)>;

// Gives the warning to the sink.
void Warn(Warning warning, const QString& subject);

// Replaces the sink (an empty one restores standard error); returns the old
// one, for a scope that captures warnings.
WarningSink SetWarningSink(WarningSink sink);

}  // namespace app
