#include "Documents.h"

#include "FileIO.h"
#include "FileKind.h"
#include "RtfReader.h"
#include "RtfWriter.h"
#include "TextDecoding.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>


namespace app {

std::optional<QColor> LoadDocument(QTextDocument& document, const QString& fileName) {
    const QByteArray bytes = ReadFileBytes(fileName);
    CheckReadable(bytes, fileName);
    if (LooksLikeRtf(bytes)) return ReadRtf(bytes, document);
    document.setPlainText(DecodePlainText(bytes));
    return std::nullopt;
}

void SaveDocument(const QTextDocument& document, const QString& fileName, bool rtf,
                  std::optional<QColor> background) {
    // Plain text keeps the editor's line separators as line ends.
    QString plain = document.toPlainText();
    plain.replace(QChar::LineSeparator, '\n');
    WriteFileAtomically(fileName, rtf ? WriteRtf(document, background) : plain.toUtf8());
}

namespace {

// A font or size that is the document's own default counts as none.
bool CharacterFormatted(const QTextCharFormat& format, const QFont& standard) {
    if (format.hasProperty(QTextFormat::FontWeight) && format.fontWeight() != QFont::Normal) return true;
    if (format.fontItalic() || format.fontUnderline() || format.fontStrikeOut()) return true;
    const QFont font = format.font().resolve(standard);
    if (font.family() != standard.family() || font.pointSizeF() != standard.pointSizeF() ||
        font.pixelSize() != standard.pixelSize())
        return true;
    if (format.hasProperty(QTextFormat::ForegroundBrush) && format.foreground().color() != QColor(Qt::black))
        return true;
    return format.hasProperty(QTextFormat::BackgroundBrush);
}

}  // namespace

bool HasFormatting(const QTextDocument& document) {
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const Qt::Alignment alignment = block.blockFormat().alignment() & Qt::AlignHorizontal_Mask;
        if (alignment & (Qt::AlignRight | Qt::AlignHCenter | Qt::AlignJustify)) return true;
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (CharacterFormatted(it.fragment().charFormat(), document.defaultFont())) return true;
    }
    return false;
}

}  // namespace app
