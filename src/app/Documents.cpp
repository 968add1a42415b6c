/*
 * Loads a document from a file and saves it as RTF or UTF-8 plain text, on top of two byte-level
 * helpers that report failures as exceptions. Loading tells RTF by the file's bytes, not its name;
 * saving follows the caller's flag.
 */
#include "Documents.h"

#include "RtfReader.h"
#include "RtfWriter.h"
#include "TextDecoding.h"
#include "platform/Exceptions.h"

#include <QSaveFile>
#include <QTextCursor>
#include <QTextDocument>

#include <cerrno>
#include <cstdio>
#include <memory>

namespace app {

QByteArray ReadFileBytes(const QString& fileName) {
    const QByteArray name = fileName.toLocal8Bit();
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(name.constData(), "rb"), std::fclose);
    if (!file) throw platform::OpenFileError(fileName.toStdString(), errno);
    QByteArray bytes;
    char buffer[65536];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file.get())) > 0;) bytes.append(buffer, qsizetype(n));
    if (std::ferror(file.get())) throw platform::OpenFileError(fileName.toStdString(), errno);
    return bytes;
}

void WriteFileAtomically(const QString& fileName, const QByteArray& bytes) {
    QSaveFile file(fileName);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly)) throw platform::CreateFileError(fileName.toStdString(), errno ? errno : EACCES);
    // A short write skips commit(), and QSaveFile then drops its temporary file, so the old
    // document stays whole.
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw platform::CreateFileError(fileName.toStdString(), errno ? errno : EIO);
}

std::optional<QColor> LoadDocument(QTextDocument& document, const QString& fileName) {
    // Read before the document is touched: a file that cannot be read leaves its text as it was.
    const QByteArray bytes = ReadFileBytes(fileName);
    if (LooksLikeRtf(bytes)) return ReadRtf(bytes, document);
    document.setPlainText(DecodePlainText(bytes));
    // Plain text carries no background colour.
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
