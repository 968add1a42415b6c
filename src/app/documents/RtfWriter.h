// The RTF writer: fonts, sizes, styles, colours, alignment and any Unicode
// text, readable by our reader and by word processors.
#pragma once

#include <QByteArray>
#include <QColor>
#include <optional>

class QTextDocument;

namespace app {

// The document as RTF; with a background colour, the document's background.
QByteArray WriteRtf(const QTextDocument& document, std::optional<QColor> background = std::nullopt);

}  // namespace app
