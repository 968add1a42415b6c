// An RTF reader of our own: RTF as word processors write it becomes the
// editor's rich text. Bad RTF never crashes or hangs; it reads what it can.
#pragma once

#include <QByteArray>
#include <QColor>
#include <optional>

class QTextDocument;

namespace app {

// True when the bytes begin like an RTF file ("{\rtf", after white space or
// a UTF-8 byte order mark).
bool LooksLikeRtf(const QByteArray& bytes);

// Replaces the document's content. Returns the document background colour
// when the file gives one.
std::optional<QColor> ReadRtf(const QByteArray& bytes, QTextDocument& document);

}  // namespace app
