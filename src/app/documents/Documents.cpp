#include "Documents.h"

#include "FileIO.h"
#include "RtfReader.h"
#include "RtfWriter.h"
#include "TextDecoding.h"

#include <QTextCursor>
#include <QTextDocument>


namespace app {

std::optional<QColor> LoadDocument(QTextDocument& document, const QString& fileName) {
    const QByteArray bytes = ReadFileBytes(fileName);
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

}  // namespace app
